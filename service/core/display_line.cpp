/*
 * Sorts a display line by the characters at fixed positions and picks its numbers out. Checks of
 * single positions go through hasAt, so a line that is too short fails the check instead of being
 * read past its end; code that indexes directly tests the length first. The start tests and
 * classifyDisplayLine are separate rules and do not accept quite the same lines.
 */
#include "service/core/display_line.h"

#include <algorithm>

namespace {

bool hasAt(const QString &line, qsizetype index, QChar c)
{
    return index < line.size() && line.at(index) == c;
}

} // namespace

bool isInputLineStart(const QString &line)
{
    return line.size() >= 3 && hasAt(line, 0, u'E') && line.at(1) >= u'0' && line.at(1) <= u'9' &&
           hasAt(line, 2, u' ');
}

bool isDateLineStart(const QString &line)
{
    return line.size() > 12 && hasAt(line, 0, u'E') && hasAt(line, 3, u':') && hasAt(line, 6, u' ');
}

bool isNoControlLine(const QString &line)
{
    return line.contains(QLatin1String("NO CONTROL"), Qt::CaseInsensitive);
}

DisplayLineKind classifyDisplayLine(const QString &line)
{
    // A blank at index 2 settles the line here, so "E1 NO CONTROL" is Ignored and never reaches
    // the later tests. "E1 (Te ) 21.5" is Input; the input digit itself is not checked.
    if (hasAt(line, 0, u'E') && hasAt(line, 2, u' '))
        return hasAt(line, 3, u'(') && hasAt(line, 7, u')') ? DisplayLineKind::Input
                                                            : DisplayLineKind::Ignored;
    // Looser than isDateLineStart: "E12:" alone is already a Date, and only readDisplayClock finds
    // that its fields are missing.
    if (line.size() > 3 && hasAt(line, 0, u'E') && hasAt(line, 3, u':'))
        return DisplayLineKind::Date;
    if (isNoControlLine(line))
        return DisplayLineKind::NoControl;
    return DisplayLineKind::Ignored;
}

namespace {

// The two-digit number at the index, or -1.
int twoDigits(const QString &line, qsizetype at)
{
    const QChar tens = line.at(at);
    const QChar ones = line.at(at + 1);
    if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9')
        return -1;
    return (tens.unicode() - u'0') * 10 + (ones.unicode() - u'0');
}

} // namespace

std::optional<DisplayClock> readDisplayClock(const QString &line)
{
    // Index 19 is the last one read, so 20 characters cover each access below, those in twoDigits
    // included. "E12:34    Mi, 05.06." gives 12, 34, 5 and 6.
    if (line.size() < 20 || line.at(3) != u':' || line.at(16) != u'.' || line.at(19) != u'.')
        return std::nullopt;
    const DisplayClock clock{twoDigits(line, 1), twoDigits(line, 4), twoDigits(line, 14),
                             twoDigits(line, 17)};
    if (clock.hour < 0 || clock.minute < 0 || clock.day < 0 || clock.month < 0)
        return std::nullopt;
    return clock;
}

namespace {

bool isNumberCharacter(QChar c)
{
    return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

} // namespace

QString ExtractNumber(const QString &text)
{
    QString number;
    for (const QChar c : text)
        if (isNumberCharacter(c))
            number += c;
    return number;
}

FieldNumber::FieldNumber(QStringView field)
{
    // The field is cut to valueWidth before filtering, so size_ cannot run past the array.
    for (const QChar c : field.first(std::min(field.size(), input_line::valueWidth)))
        if (isNumberCharacter(c))
            characters_[size_t(size_++)] = c;
}
