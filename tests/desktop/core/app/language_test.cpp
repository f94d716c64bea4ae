#include "desktop/core/app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString buildLanguageFolder()
{
    return QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("Language"));
}

QString allDevices()
{
    return QCoreApplication::translate("DeviceTexts", "Alle Geräte");
}

TEST(LanguageTest, LanguageIds)
{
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
    EXPECT_FALSE(language.switchTo(QStringLiteral("EN")));
    EXPECT_EQ(language.current(), QStringLiteral("EN"));
    EXPECT_EQ(allDevices(), QStringLiteral("Alle Geräte"));
    EXPECT_FALSE(language.switchTo(QStringLiteral("../x")));
}

TEST(LanguageTest, EnglishIsSwitchedOnAndOffAtRunTime)
{
    desktop::TLanguage language(buildLanguageFolder());
    ASSERT_TRUE(language.switchTo(QStringLiteral("EN"))) << buildLanguageFolder().toStdString();
    EXPECT_EQ(allDevices(), QStringLiteral("All devices"));
    EXPECT_TRUE(language.switchTo(QStringLiteral("DE")));
    EXPECT_EQ(allDevices(), QStringLiteral("Alle Geräte"));
    ASSERT_TRUE(language.switchTo(QStringLiteral("EN")));
    EXPECT_EQ(allDevices(), QStringLiteral("All devices"));
}

TEST(LanguageTest, TheTranslationEndsWithItsOwner)
{
    {
        desktop::TLanguage language(buildLanguageFolder());
        ASSERT_TRUE(language.switchTo(QStringLiteral("EN")));
    }
    EXPECT_EQ(allDevices(), QStringLiteral("Alle Geräte"));
}

} // namespace
