/*
 * Checks how the program settles on its database file and then starts to use it. The fixture gives
 * selectDesktopDatabase a callback that stands in for the user: it records the files and the
 * remembered index it was handed and returns the answer fixed by the test. The choice is kept in
 * the settings as an index into the offered files, so a later selection with the same settings
 * object gets it as a suggestion.
 */
#include "desktop/core/app/database_selection.h"
#include "desktop/core/app/desktop_settings.h"
#include "desktop/core/app/main_state.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DatabaseSelectionTest : public ::testing::Test
{
protected:
    void addFiles(const QStringList &names)
    {
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // The answer is an index into the offered files, or nullopt for a user who gives up. Each
    // question adds one entry to asked, so its size tells how often the user was asked.
    desktop::DatabaseSelection select(std::optional<int> answer)
    {
        return desktop::selectDesktopDatabase(
            folder.path(), QStringLiteral("VeriDane"), settings,
            [this, answer](const QStringList &files, std::optional<int> remembered) {
                asked << files;
                offered = remembered;
                return answer;
            });
    }

    QTemporaryDir folder;
    QTemporaryDir userFolder;
    // Has to stand after userFolder, because members are built in the order of their declaration
    // and this one needs that folder's path.
    desktop::TDesktopSettings settings{userFolder.filePath(QStringLiteral("veridane.conf"))};
    QList<QStringList> asked;
    std::optional<int> offered;
};

TEST_F(DatabaseSelectionTest, TheFoldersOwnFileIsTakenWithoutAsking)
{
    addFiles({QStringLiteral("Veridane.FDB")});
    // The answer 0 would be used if the callback ran; the empty asked list shows that it did not.
    const desktop::DatabaseSelection selection = select(0);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(selection.cancelled);
    EXPECT_EQ(selection.file, folder.filePath(QStringLiteral("Veridane.FDB")));
}

// Among several files the user chooses; the next start offers that choice again.
TEST_F(DatabaseSelectionTest, TheUsersChoiceAmongSeveralIsRememberedForTheNextStart)
{
    addFiles({QStringLiteral("a.fdb"), QStringLiteral("b.fdb")});
    desktop::DatabaseSelection selection = select(1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].size(), 2);
    EXPECT_FALSE(offered.has_value());
    EXPECT_EQ(selection.file, asked[0].at(1));
    EXPECT_EQ(settings.databaseChoice(), 1);

    // The remembered 1 is only a suggestion: it is offered again, but the new answer 0 decides.
    selection = select(0);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(selection.file, asked[1].at(0));
}

TEST_F(DatabaseSelectionTest, NoChoiceEndsTheProgramAndKeepsTheRememberedOne)
{
    addFiles({QStringLiteral("a.fdb"), QStringLiteral("b.fdb")});
    settings.storeDatabaseChoice(1);
    const desktop::DatabaseSelection selection = select(std::nullopt);
    EXPECT_TRUE(selection.cancelled);
    EXPECT_TRUE(selection.file.isEmpty());
    EXPECT_EQ(settings.databaseChoice(), 1);
}

// The trace shows the connection without the password.
TEST_F(DatabaseSelectionTest, TheStateWorksOnTheFileWithTheIniLogin)
{
    VeridaneSettings ini;
    ini.database.password = QStringLiteral("geheim");
    desktop::TMainState state(folder.path(), ini);
    // Recording has to be on before useDesktopDatabase runs, since the trace keeps no lines while
    // it is off.
    state.trace().setStoreMsgToMemo(true);
    const QString file = folder.filePath(QStringLiteral("Veridane.FDB"));
    desktop::useDesktopDatabase(state, file);
    ASSERT_TRUE(state.database().has_value());
    EXPECT_EQ(state.database()->database, file);
    EXPECT_EQ(state.database()->password, "geheim");
    const QString trace = state.trace().meMsg().join(u'\n');
    EXPECT_TRUE(trace.contains(QStringLiteral("Config FireDAC")));
    EXPECT_TRUE(trace.contains(QStringLiteral("oParams: ")));
    EXPECT_FALSE(trace.contains(QStringLiteral("geheim")));
}

} // namespace
