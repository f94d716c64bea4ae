/*
 * Checks the user's language choice on its way between the settings, the running program and the
 * service. readStored takes the code from the settings at the start; LocalizerLangSwitch takes a
 * new one, stores it and returns the message for the service. The language folder stays empty
 * throughout, so codes and numbers are checked without translation files.
 */
#include "desktop/core/app/desktop_settings.h"
#include "desktop/core/app/language_choice.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LanguageChoiceTest : public ::testing::Test
{
protected:
    QString settingsFile() const { return folder.filePath(QStringLiteral("veridane.conf")); }

    QTemporaryDir folder;
    QTemporaryDir emptyLanguageFolder;
};

TEST_F(LanguageChoiceTest, TheStoredChoiceIsReadAtTheStart)
{
    {
        desktop::TDesktopSettings settings(settingsFile());
        desktop::TLanguageChoice choice(emptyLanguageFolder.path(), settings);
        // This call also creates the entry in the settings file, which storeLanguage needs before
        // it has any effect.
        choice.readStored(); // nothing stored yet: German
        EXPECT_EQ(choice.code(), "DE");
        EXPECT_EQ(choice.LanguageID(), 1);
        settings.storeLanguage(QStringLiteral("EN"));
        settings.sync();
    }
    // A second pair of objects on the same file stands for the next start of the program.
    desktop::TDesktopSettings settings(settingsFile());
    desktop::TLanguageChoice choice(emptyLanguageFolder.path(), settings);
    choice.readStored();
    EXPECT_EQ(choice.code(), "EN");
    EXPECT_EQ(choice.LanguageID(), 2);
}

// The user's switch is kept and told to the service; any code but English means German.
TEST_F(LanguageChoiceTest, ASwitchIsStoredAndBecomesTheServicesMessage)
{
    const struct
    {
        QString chosen;
        QString code;
        int id;
        QString message;
    } cases[] = {
        {"EN", "EN", 2, "-1,SwitchLanguage,EN;"},
        {"DE", "DE", 1, "-1,SwitchLanguage,DE;"},
        {"FR", "DE", 1, "-1,SwitchLanguage,DE;"},
    };
    // The rounds share one settings file, so the second starts from the stored "EN" and the third
    // from "DE".
    for (const auto &c : cases) {
        desktop::TDesktopSettings settings(settingsFile());
        desktop::TLanguageChoice choice(emptyLanguageFolder.path(), settings);
        choice.readStored();
        // The message carries the code that was stored, not the one chosen: "FR" gives
        // "-1,SwitchLanguage,DE;".
        EXPECT_EQ(choice.LocalizerLangSwitch(c.chosen), c.message) << c.chosen.toStdString();
        EXPECT_EQ(choice.code(), c.code);
        EXPECT_EQ(choice.LanguageID(), c.id);
        settings.sync();
        EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat)
                      .value(QStringLiteral("property/Language"))
                      .toString(),
                  c.code);
    }
}

TEST_F(LanguageChoiceTest, GermanNeedsNoTranslationFileOtherLanguagesDo)
{
    desktop::TDesktopSettings settings(settingsFile());
    desktop::TLanguageChoice choice(emptyLanguageFolder.path(), settings);
    // The folder holds no file for English, so this fails. German is the language of the source
    // texts and needs none.
    EXPECT_FALSE(choice.install(QStringLiteral("EN")));
    EXPECT_TRUE(choice.install(QStringLiteral("DE")));
    EXPECT_EQ(choice.language().current(), "DE");
}

} // namespace
