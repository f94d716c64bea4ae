/*
 * Checks how ServiceLanguage loads a language, falls back to German and stores the code a client
 * sends. The effect is read from three places: the current code, the texts ServiceTexts returns
 * and the lines sent through the debugLine signal. The fixture points the user settings at a
 * temporary folder, so that the tests do not mix with those of the user running them. The program
 * folder starts without language files; a test that needs them links them in first.
 */
#include "service/core/service_texts.h"
#include "service/service_language.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder with or without the built language files, and user settings of its own.
class ServiceLanguageTest : public ::testing::Test
{
protected:
    ServiceLanguageTest()
    {
        // setPath does not affect QSettings objects that already exist, so it runs before a test
        // makes its first one.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    }
    ~ServiceLanguageTest() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, {});
    }

    // Returns void because the ASSERT_ macros leave the function with a plain return. That ends
    // this helper only; the calling test goes on with the failure recorded.
    void linkLanguageFolder() const
    {
        // The environment variable has to name the folder that holds Language; without it the
        // helper fails before linking.
        const QString bin = qEnvironmentVariable("VERIDANE_BIN_DIR");
        ASSERT_FALSE(bin.isEmpty());
        ASSERT_TRUE(QFile::link(QDir(bin).filePath(QStringLiteral("Language")),
                                QDir(programDir.path()).filePath(QStringLiteral("Language"))));
    }

    static void storeInUserSettings(const QString &code)
    {
        // The temporary object writes its value back when it is destroyed at the end of the
        // statement, so a ServiceLanguage used afterwards can read it.
        QSettings(QStringLiteral("nomvex"), QStringLiteral("veridane"))
            .setValue(QStringLiteral("property/Language"), code);
    }

    static QStringList lines(const QSignalSpy &spy)
    {
        QStringList out;
        for (const QList<QVariant> &signal : spy)
            out << signal.at(0).toString();
        return out;
    }

    QTemporaryDir programDir;
    QTemporaryDir settingsDir;
};

} // namespace

TEST_F(ServiceLanguageTest, StartSwitchesToTheStoredLanguageOnlyWithALanguageFolder)
{
    // EN is stored for both halves. The first has no Language folder, so the code stays empty and
    // the texts German; its scope ends that object before the folder appears.
    storeInUserSettings(QStringLiteral("EN"));
    {
        ServiceLanguage language(programDir.path());
        QSignalSpy debug(&language, &ServiceLanguage::debugLine);
        language.LoadStoredLanguage();
        EXPECT_EQ(lines(debug), QStringList{QStringLiteral("Sprachumschaltung: False")});
        EXPECT_EQ(language.CurrentLanguage(), QString());
        EXPECT_EQ(ServiceTexts::warning(), QStringLiteral("Warnung"));
    }
    linkLanguageFolder();
    ServiceLanguage language(programDir.path());
    QSignalSpy debug(&language, &ServiceLanguage::debugLine);
    language.LoadStoredLanguage();
    EXPECT_EQ(lines(debug), (QStringList{QStringLiteral("Sprachumschaltung: True"),
                                         QStringLiteral("Sprache: EN")}));
    EXPECT_EQ(language.CurrentLanguage(), QStringLiteral("EN"));
    EXPECT_EQ(ServiceTexts::warning(), QStringLiteral("Warning"));
    language.SwitchLanguage(QStringLiteral("DE"));
    EXPECT_EQ(ServiceTexts::warning(), QStringLiteral("Warnung"));
}

TEST_F(ServiceLanguageTest, ACodeWithoutItsFileKeepsGermanAndSaysSo)
{
    linkLanguageFolder();
    ServiceLanguage language(programDir.path());
    // English is loaded first, so German texts after the failed switch cannot simply be left over
    // from the start.
    language.SwitchLanguage(QStringLiteral("EN"));
    // Attached after the switch to EN, so the one line counted belongs to FR.
    QSignalSpy debug(&language, &ServiceLanguage::debugLine);
    language.SwitchLanguage(QStringLiteral("FR"));
    EXPECT_EQ(language.CurrentLanguage(), QStringLiteral("FR"));
    EXPECT_EQ(ServiceTexts::warning(), QStringLiteral("Warnung"));
    ASSERT_EQ(debug.size(), 1);
    EXPECT_TRUE(lines(debug).constFirst().startsWith(
        QStringLiteral("Sprache: no language file for FR in ")));
}

TEST_F(ServiceLanguageTest, StoredCodeIsTheClientsFirstThenEnglishOrGerman)
{
    ServiceLanguage language(programDir.path());
    // The settings folder is still empty here, so this is the default.
    EXPECT_EQ(ServiceLanguage::StoredLanguage(), QStringLiteral("DE"));
    struct Case
    {
        const char *sent;
        const char *stored;
    };
    // Without the user's "property" group the code is kept as sent; after that only EN stays.
    for (const Case &c : {Case{"FR", "FR"}, Case{"IT", "DE"}, Case{"EN", "EN"}}) {
        // The cases build on one another: storing FR creates the group, so IT then becomes DE.
        // With IT first, IT itself would be kept.
        SCOPED_TRACE(c.sent);
        language.StoreLanguage(QString::fromLatin1(c.sent));
        EXPECT_EQ(ServiceLanguage::StoredLanguage(), QString::fromLatin1(c.stored));
    }
}
