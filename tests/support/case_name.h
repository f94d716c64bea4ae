#pragma once

// Readable names for the cases of parameterised tests, so that each test name says its case and
// stays the same from build to build (test names allow only letters, digits and "_").
#include <QString>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ASCII letters and digits stay, other characters become words ("." dot, "@" at, "-" dash ...,
// other bytes "xHH"). "empty" for an empty text; a long text keeps its
// start and its length; a name of digits alone gets "text_" before it, so that it does not read
// as a case number.
inline std::string caseName(std::string_view text)
{
    constexpr std::size_t longest = 64;
    static constexpr std::string_view punctuation = ".,;:@-+/\\<>\"'=%&?!#*()[]{}_~^|$`\t\n\r";
    static const char *const words[] = {
        "dot",     "comma",     "semicolon", "colon",    "at",     "dash",       "plus",
        "slash",   "backslash", "lt",        "gt",       "quote",  "apostrophe", "eq",
        "percent", "amp",       "question",  "bang",     "hash",   "star",       "lparen",
        "rparen",  "lbracket",  "rbracket",  "lbrace",   "rbrace", "underscore", "tilde",
        "caret",   "bar",       "dollar",    "backtick", "tab",    "newline",    "cr"};
    static_assert(std::size(words) == punctuation.size());
    if (text.empty())
        return "empty";
    // Runs of letters and digits, words for the other characters and blanks, joined by "_"; a
    // single blank between two runs is that "_" alone.
    enum class Kind
    {
        Run,
        Word,
        Blank
    };
    std::vector<std::pair<Kind, std::string>> tokens;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            if (tokens.empty() || tokens.back().first != Kind::Run)
                tokens.emplace_back(Kind::Run, std::string());
            tokens.back().second += c;
        } else if (c == ' ') {
            tokens.emplace_back(Kind::Blank, std::string());
        } else if (const auto at = punctuation.find(c); at != std::string_view::npos) {
            tokens.emplace_back(Kind::Word, words[at]);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "x%02X", byte);
            tokens.emplace_back(Kind::Word, hex);
        }
    }
    std::string name;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool betweenRuns = tokens[i].first == Kind::Blank && i > 0 && i + 1 < tokens.size() &&
                                 tokens[i - 1].first == Kind::Run &&
                                 tokens[i + 1].first == Kind::Run;
        if (betweenRuns)
            continue;
        if (i > 0)
            name += '_';
        name += tokens[i].second;
    }
    if (name.size() > longest)
        name = name.substr(0, 48) + "_etc_" + std::to_string(text.size()) + "_bytes";
    if (name.find_first_not_of("0123456789") == std::string::npos)
        name = "text_" + name;
    return name;
}

inline std::string caseName(const QString &text)
{
    const std::string utf8 = text.toStdString();
    return caseName(std::string_view(utf8));
}
