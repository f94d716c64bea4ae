/*
 * Checks switching the debug recording on and off, clearing it and saving it, here and by message
 * in the service. The tests call the free functions on a TMainState and read the result back from
 * its trace. No link is connected, but messages to the service are still traced as "Send to
 * Service" lines while recording is on, and the tests look for those.
 */
#include "desktop/core/app/debug_recording.h"
#include "desktop/core/app/main_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DebugRecordingTest : public ::testing::Test
{
protected:
    DebugRecordingTest()
        : state(QStringLiteral("/nonexistent"), VeridaneSettings{})
    {}

    // Searches the whole recording as one text, so the fragment may stand in any line.
    bool traced(const QString &fragment)
    {
        return state.trace().meMsg().join(u'\n').contains(fragment);
    }

    desktop::TMainState state;
    QTemporaryDir folder;
};

TEST_F(DebugRecordingTest, RecordingOnAndOffAndClearedHereAndInTheService)
{
    desktop::storeDebugMessages(state, true);
    EXPECT_TRUE(state.trace().storeMsgToMemo());
    desktop::clearDebugMessages(state);
    // Nothing may remain after clearing, not even a line about the clearing itself.
    EXPECT_TRUE(state.trace().meMsg().isEmpty());
    state.AddDebugMessage(QStringLiteral("Zeile"));
    // The message for the service has to be traced before the local recording stops; in the other
    // order its line would be missing from the memo.
    desktop::storeDebugMessages(state, false);
    EXPECT_FALSE(state.trace().storeMsgToMemo());
    EXPECT_TRUE(traced(QStringLiteral("Send to Service, -1,StoreMsgToMemo,0;")));
}

// The service saves under the chosen name, this program beside it under "Veridane_" and the
// name; only a saved recording is cleared.
TEST_F(DebugRecordingTest, ASavedRecordingLiesBesideTheServicesAndIsCleared)
{
    desktop::storeDebugMessages(state, true);
    state.AddDebugMessage(QStringLiteral("Zeile eins"));
    const QString chosen = folder.filePath(QStringLiteral("trace.txt"));
    const desktop::DebugMessagesSave saved = desktop::saveDebugMessages(state, chosen);
    EXPECT_EQ(saved.outcome, desktop::DebugMessagesSave::Saved);
    EXPECT_EQ(saved.file, folder.filePath(QStringLiteral("Veridane_trace.txt")));
    QFile file(saved.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Zeile eins")));
    // The saved text already holds the message with the chosen path, so that message is traced
    // before the file is written.
    EXPECT_TRUE(text.contains(QStringLiteral("Send to Service, -1,SaveMemo,") + chosen));
    EXPECT_TRUE(state.trace().meMsg().isEmpty());
}

TEST_F(DebugRecordingTest, AFailedSaveKeepsTheRecordingAndARefusedNameSendsNothing)
{
    desktop::storeDebugMessages(state, true);
    state.AddDebugMessage(QStringLiteral("Zeile eins"));
    // A file where the folder should be: no folder can be made there, not even by root.
    const QString notAFolder = folder.filePath(QStringLiteral("Datei"));
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const desktop::DebugMessagesSave failed =
        desktop::saveDebugMessages(state, notAFolder + QStringLiteral("/trace.txt"));
    EXPECT_EQ(failed.outcome, desktop::DebugMessagesSave::WriteFailed);
    EXPECT_EQ(failed.file, notAFolder + QStringLiteral("/Veridane_trace.txt"));
    EXPECT_FALSE(failed.error.isEmpty());
    // The lines are cleared only after a successful write, so a failed save loses nothing and can
    // be repeated under another name.
    EXPECT_TRUE(traced(QStringLiteral("Zeile eins")));

    // The count shows two things at once: a sent message would add a line, and clearing would
    // remove them.
    const qsizetype lines = state.trace().meMsg().size();
    // Messages to the service end in a semicolon, so a name with one inside would cut the message
    // short. It is refused before any other step.
    const desktop::DebugMessagesSave refused =
        desktop::saveDebugMessages(state, folder.filePath(QStringLiteral("a;b.txt")));
    EXPECT_EQ(refused.outcome, desktop::DebugMessagesSave::NameRefused);
    EXPECT_EQ(state.trace().meMsg().size(), lines) << "nothing sent, nothing written";
    EXPECT_FALSE(QDir(folder.path()).exists(QStringLiteral("Veridane_a;b.txt")));
}

} // namespace
