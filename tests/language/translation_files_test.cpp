/*
 * Holds the shipped Linguist files to a complete English translation, and checks the checker
 * itself. The parameterised test loads each named file from the source tree and expects
 * translationProblems to return an empty list. The table test feeds the same function small
 * documents built by tsWith and compares the exact problem lines. Only the first needs files,
 * found through the environment variable VERIDANE_SOURCE_DIR.
 */
#include "ts_check.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, and the caller's
// assertion stops on both.
QByteArray languageFile(const QString &name)
{
    QFile file(QDir(qEnvironmentVariable("VERIDANE_SOURCE_DIR")).filePath("language/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message is inserted unescaped, so it has to be well-formed XML. The context is named C,
// which is why the expected problems begin with "C / ".
QByteArray tsWith(const char *message)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE TS>"
                      "<TS version=\"2.1\" language=\"en_GB\"><context><name>C</name>") +
           message + "</context></TS>";
}

class LanguageFiles : public ::testing::TestWithParam<const char *>
{};

// Every text of the programs has its English form: a missing one would show German in the
// middle of English dialogs.
TEST_P(LanguageFiles, EveryTextIsTranslated)
{
    const QByteArray text = languageFile(QString::fromLatin1(GetParam()));
    ASSERT_FALSE(text.isEmpty()) << GetParam();
    const QStringList problems = translationProblems(text);
    EXPECT_TRUE(problems.isEmpty())
        << problems.size() << " problems, run scripts/update-translations "
        << "and translate:\n"
        << problems.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, LanguageFiles,
                         ::testing::Values("veridane_desktop_en.ts", "veridane_service_en.ts"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // "veridane_desktop_en.ts" is named "desktop_en"
                             const std::string file(info.param);
                             // Cuts the 9 characters of "veridane_" and the 3 of ".ts": of 22
                             // characters, the 10 from index 9 remain. The dot has to go because
                             // GoogleTest allows only letters, digits and underscores in these
                             // names.
                             return file.substr(9, file.size() - 9 - 3);
                         });

TEST(TranslationProblems, NamesWhatAUserWouldSeeUntranslated)
{
    const struct
    {
        const char *message;
        const char *problem; // empty: none
    } cases[] = {
        {"<message><source>Fertig</source><translation>Finished</translation></message>", ""},
        {"<message><source>Fertig</source><translation type=\"unfinished\"></translation>"
         "</message>",
         "C / \"Fertig\": unfinished"},
        {"<message><source>Fertig</source><translation type=\"unfinished\">Finished"
         "</translation></message>",
         "C / \"Fertig\": unfinished"},
        {"<message><source>Alt</source><translation type=\"vanished\">Old</translation>"
         "</message>",
         "C / \"Alt\": vanished"},
        {"<message><source>Fertig</source><translation> </translation></message>",
         "C / \"Fertig\": empty translation"},
        {"<message><source>Datei %1: %2</source><translation>File %1</translation></message>",
         "C / \"Datei %1: %2\": placeholders differ in \"File %1\""},
        {"<message numerus=\"yes\"><source>%n Zeilen</source><translation><numerusform>%n row"
         "</numerusform><numerusform>%n rows</numerusform></translation></message>",
         ""},
        {"<message numerus=\"yes\"><source>%n Zeilen</source><translation><numerusform>%n row"
         "</numerusform><numerusform></numerusform></translation></message>",
         "C / \"%n Zeilen\": empty translation"},
    };
    for (const auto &c : cases) {
        const QStringList problems = translationProblems(tsWith(c.message));
        // No problem means an empty list, which differs from a list holding one empty string, so
        // this case needs its own comparison.
        if (*c.problem == '\0')
            EXPECT_TRUE(problems.isEmpty())
                << c.message << ": " << problems.join('\n').toStdString();
        else
            EXPECT_EQ(problems, QStringList{QString::fromUtf8(c.problem)}) << c.message;
    }
    // The input breaks off inside a tag. The text after the colon is Qt's own parser message, so
    // this line depends on Qt's wording.
    EXPECT_EQ(translationProblems("<TS><context"),
              QStringList{"not readable: Premature end of document."});
    // Well-formed and with a context, but without a single message element.
    EXPECT_EQ(translationProblems(tsWith("")), QStringList{"no messages"});
}

} // namespace
