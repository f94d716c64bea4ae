/*
 * Checks the settings file of the desktop program: language, last version, window layout and
 * database choice. Where a value has to reach the file, the test syncs or destroys the first
 * object and reads with another handle. Calls on the language depend on their order: reading it
 * creates the entry, and storing one has no effect before that.
 */
#include "desktop/core/app/desktop_settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DesktopSettingsTest : public ::testing::Test
{
protected:
    QString file() const { return dir.filePath(QStringLiteral("veridane.conf")); }
    QTemporaryDir dir;
};

TEST_F(DesktopSettingsTest, LanguageIsCreatedAsGermanOnTheFirstStart)
{
    desktop::TDesktopSettings settings(file());
    // This read is what creates the entry; the checks below find the same "DE" in the file.
    EXPECT_EQ(settings.language(), QStringLiteral("DE"));
    settings.sync();
    EXPECT_EQ(QSettings(file(), QSettings::IniFormat).value("property/Language").toString(),
              QStringLiteral("DE"));
}

TEST_F(DesktopSettingsTest, StoredLanguageIsReadAsItIs)
{
    // Reading accepts codes that storing would not keep: "FR" comes back unchanged here, while
    // storeLanguage would turn it into "DE".
    QSettings(file(), QSettings::IniFormat).setValue("property/Language", "FR");
    desktop::TDesktopSettings settings(file());
    EXPECT_EQ(settings.language(), QStringLiteral("FR"));
}

TEST_F(DesktopSettingsTest, StoringALanguageWritesEnglishOrGerman)
{
    desktop::TDesktopSettings settings(file());
    // Called for its side effect: it creates the group, without which the next storeLanguage would
    // do nothing.
    settings.language();
    settings.storeLanguage(QStringLiteral("EN"));
    EXPECT_EQ(settings.language(), QStringLiteral("EN"));
    settings.storeLanguage(QStringLiteral("FR"));
    EXPECT_EQ(settings.language(), QStringLiteral("DE"));
}

TEST_F(DesktopSettingsTest, StoringALanguageNeedsTheGroupToExist)
{
    {
        // language() is left out on purpose, so the group is missing. The scope ends this object
        // before the file is looked at.
        desktop::TDesktopSettings settings(file());
        settings.storeLanguage(QStringLiteral("EN"));
    }
    EXPECT_FALSE(QSettings(file(), QSettings::IniFormat).contains("property/Language"));
}

TEST_F(DesktopSettingsTest, VersionExchangeReturnsThePreviousVersion)
{
    desktop::TDesktopSettings settings(file());
    // Each call stores the new version and returns the one before it: nothing at first, then Build
    // 1, and then Build 2 although the version stayed the same.
    EXPECT_EQ(settings.exchangeVersion(QStringLiteral("1.0.0 Build 1")), QString());
    EXPECT_EQ(settings.exchangeVersion(QStringLiteral("1.0.0 Build 2")),
              QStringLiteral("1.0.0 Build 1"));
    EXPECT_EQ(settings.exchangeVersion(QStringLiteral("1.0.0 Build 2")),
              QStringLiteral("1.0.0 Build 2"));
}

TEST_F(DesktopSettingsTest, WindowLayoutRoundTrips)
{
    desktop::TDesktopSettings settings(file());
    EXPECT_FALSE(settings.windowLayout().has_value());
    desktop::WindowLayout layout;
    // The length 10 counts two control bytes and eight letters. Bytes that are not plain text have
    // to survive the ini format too.
    layout.geometry = QByteArray("\x01\x02geometry", 10);
    layout.maximized = true;
    layout.cardWidth = 420;
    layout.overviewCardWidth = 250;
    layout.zoom = 103;
    settings.storeWindowLayout(layout);
    settings.sync();
    EXPECT_EQ(desktop::TDesktopSettings(file()).windowLayout(), layout);
}

} // namespace

namespace {

TEST_F(DesktopSettingsTest, DatabaseChoiceIsRemembered)
{
    desktop::TDesktopSettings settings(file());
    // The optional keeps "never chosen" apart from index 0, which is a real choice.
    EXPECT_FALSE(settings.databaseChoice().has_value());
    settings.storeDatabaseChoice(2);
    settings.sync();
    EXPECT_EQ(desktop::TDesktopSettings(file()).databaseChoice(), 2);
}

} // namespace
