/*
 * Checks how translations are put in and taken out at run time, for the program's own texts and
 * for Qt's. A TLanguage works on a folder of translation files and changes what translate returns
 * in the whole process until it is destroyed. Two helpers ask for one fixed text each and so show
 * which language is in force. The last tests cover the deletion of a translation file that is
 * older than the program.
 */
#include "desktop/core/app/language.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString buildLanguageFolder()
{
    // The tests that need real translations depend on this environment variable; without it the
    // path would be relative to the working directory.
    return QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("Language"));
}

QString allDevices()
{
    // The source text is German, so it comes back unchanged when no translation is in place.
    return QCoreApplication::translate("DeviceTexts", "Alle Geräte");
}

QString qtCancel()
{
    // Qt's source text is English, the reverse of the program's own: "Cancel" comes back without a
    // translation and "Abbrechen" with the German one.
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// File dialogs, print preview and standard buttons speak the program's language too.
TEST(LanguageTest, QtsOwnTextsFollowTheLanguage)
{
    desktop::TLanguage language(buildLanguageFolder());
    ASSERT_TRUE(language.switchTo(QStringLiteral("DE")));
    EXPECT_EQ(qtCancel(), QStringLiteral("Abbrechen"));
    ASSERT_TRUE(language.switchTo(QStringLiteral("EN")));
    EXPECT_EQ(qtCancel(), QStringLiteral("Cancel"));
    // The way back is checked as well, since the switch to English has taken Qt's German texts
    // out.
    ASSERT_TRUE(language.switchTo(QStringLiteral("DE")));
    EXPECT_EQ(qtCancel(), QStringLiteral("Abbrechen"));
}

TEST(LanguageTest, WithoutQtsTranslationQtsTextsStayEnglish)
{
    QTemporaryDir empty;
    // The second folder is where Qt's own translations are looked for. With none there the switch
    // still succeeds, and only Qt's texts stay in English.
    desktop::TLanguage language(buildLanguageFolder(), empty.path());
    ASSERT_TRUE(language.switchTo(QStringLiteral("DE")));
    EXPECT_EQ(qtCancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(allDevices(), QStringLiteral("Alle Geräte"));
}

TEST(LanguageTest, LanguageIds)
{
    // The codes are compared with their case, so "en" is as unknown as "FR" and gives 0.
    EXPECT_EQ(desktop::TLanguage::languageId(QStringLiteral("DE")), 1);
    EXPECT_EQ(desktop::TLanguage::languageId(QStringLiteral("EN")), 2);
    EXPECT_EQ(desktop::TLanguage::languageId(QStringLiteral("FR")), 0);
    EXPECT_EQ(desktop::TLanguage::languageId(QStringLiteral("en")), 0);
}

TEST(LanguageTest, WithoutItsFileALanguageKeepsTheGermanTexts)
{
    QTemporaryDir empty;
    desktop::TLanguage language(empty.path());
    EXPECT_TRUE(language.folderExists());
    // The switch reports failure but still makes "EN" the current code; only the texts remain
    // German.
    EXPECT_FALSE(language.switchTo(QStringLiteral("EN")));
    EXPECT_EQ(language.current(), QStringLiteral("EN"));
    EXPECT_EQ(allDevices(), QStringLiteral("Alle Geräte"));
    // The code becomes part of a file name, so one that holds a path must not succeed either.
    EXPECT_FALSE(language.switchTo(QStringLiteral("../x")));
}

TEST(LanguageTest, EnglishIsSwitchedOnAndOffAtRunTime)
{
    desktop::TLanguage language(buildLanguageFolder());
    ASSERT_TRUE(language.switchTo(QStringLiteral("EN"))) << buildLanguageFolder().toStdString();
    EXPECT_EQ(allDevices(), QStringLiteral("All devices"));
    EXPECT_TRUE(language.switchTo(QStringLiteral("DE")));
    EXPECT_EQ(allDevices(), QStringLiteral("Alle Geräte"));
    // Switching on a second time shows that English can be put in again after it was taken out.
    ASSERT_TRUE(language.switchTo(QStringLiteral("EN")));
    EXPECT_EQ(allDevices(), QStringLiteral("All devices"));
}

TEST(LanguageTest, TheTranslationEndsWithItsOwner)
{
    {
        // The scope destroys the object, which has to take its translation out again; otherwise
        // the English texts would carry over into whatever runs next.
        desktop::TLanguage language(buildLanguageFolder());
        ASSERT_TRUE(language.switchTo(QStringLiteral("EN")));
    }
    EXPECT_EQ(allDevices(), QStringLiteral("Alle Geräte"));
    {
        // Qt's texts are checked with German, because in English they read the same with and
        // without a translation.
        desktop::TLanguage language(buildLanguageFolder());
        ASSERT_TRUE(language.switchTo(QStringLiteral("DE")));
        ASSERT_EQ(qtCancel(), QStringLiteral("Abbrechen"));
    }
    EXPECT_EQ(qtCancel(), QStringLiteral("Cancel"));
}

struct StaleCase
{
    // Used as the test's name, so it has to be unique among the rows and made of letters, digits
    // or underscores.
    const char *name;
    // Modification time given to the translation file; the program's is fixed at 1 May 2024,
    // 12:00.
    QDateTime fileTime;
    bool deleted;
};

class StaleLanguageFileTest : public ::testing::TestWithParam<StaleCase>
{};

TEST_P(StaleLanguageFileTest, OnlyAFileOlderThanTheProgramIsDeleted)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("VeriDane"));
    const QString file = folder.filePath(QStringLiteral("veridane_desktop_en.qm"));
    for (const QString &name : {program, file}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDateTime programTime(QDate(2024, 5, 1), QTime(12, 0));
    {
        // The times are set once both files exist, and the handles are closed at the end of this
        // scope, before deleteStaleFile compares them.
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(programTime, QFileDevice::FileModificationTime));
        QFile l(file);
        ASSERT_TRUE(l.open(QIODevice::ReadWrite));
        ASSERT_TRUE(l.setFileTime(GetParam().fileTime, QFileDevice::FileModificationTime));
    }
    desktop::TLanguage language(folder.path());
    EXPECT_EQ(language.deleteStaleFile(program), GetParam().deleted);
    EXPECT_EQ(QFile::exists(file), !GetParam().deleted);
}

// The comparison is strict: a file with the program's exact time is kept, and only an earlier one
// goes.
INSTANTIATE_TEST_SUITE_P(
    Times, StaleLanguageFileTest,
    ::testing::Values(StaleCase{"Older", QDateTime(QDate(2020, 1, 1), QTime(0, 0)), true},
                      StaleCase{"SameTime", QDateTime(QDate(2024, 5, 1), QTime(12, 0)), false},
                      StaleCase{"Newer", QDateTime(QDate(2024, 6, 1), QTime(0, 0)), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StaleLanguageFile, WithoutTheProgramFileNothingIsDeleted)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("veridane_desktop_en.qm"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    desktop::TLanguage language(folder.path());
    // Without the program's time there is nothing to compare with, so the file is kept and the
    // call returns false.
    EXPECT_FALSE(language.deleteStaleFile(folder.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace
