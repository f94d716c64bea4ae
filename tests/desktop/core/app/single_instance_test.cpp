/*
 * Plays several program starts within one process by creating instances on the same temporary
 * folder. The first to start takes the role First and listens on a local socket; a later one
 * becomes Second and makes the first emit activateRequested. The remaining tests cover the
 * socket's permissions, leftovers of an ended run, foreign input and a folder that cannot be used.
 */
#include "desktop/core/app/single_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using desktop::TSingleInstance;

class SingleInstanceTest : public ::testing::Test
{
protected:
    // New for each test, so instances compete only within their own test, never with another test
    // or a running desktop.
    QTemporaryDir folder;
};

TEST_F(SingleInstanceTest, FirstStartRunsAndASecondHandsActivateToIt)
{
    TSingleInstance first(folder.path());
    ASSERT_EQ(first.start(), TSingleInstance::Role::First) << first.errorString().toStdString();
    // Has to be connected before the second start, or the signal could pass unrecorded.
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);

    TSingleInstance second(folder.path());
    EXPECT_EQ(second.start(), TSingleInstance::Role::Second);
    // wait() runs the event loop, which the first instance needs to read from its socket, as both
    // live in this thread.
    EXPECT_TRUE(activated.wait(5000));
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(SingleInstanceTest, TheActivationSocketIsTheUsersAlone)
{
    TSingleInstance first(folder.path());
    ASSERT_EQ(first.start(), TSingleInstance::Role::First);
    const QFile::Permissions permissions = QFileInfo(first.serverName()).permissions();
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
}

TEST_F(SingleInstanceTest, AnEndedInstanceLeavesTheWayFree)
{
    {
        // The inner scope ends the instance through its destructor, which has to release the
        // folder.
        TSingleInstance first(folder.path());
        ASSERT_EQ(first.start(), TSingleInstance::Role::First);
    }
    TSingleInstance next(folder.path());
    EXPECT_EQ(next.start(), TSingleInstance::Role::First);
}

TEST_F(SingleInstanceTest, ALeftOverSocketFileDoesNotStopTheFirstStart)
{
    // Never started; it only supplies the socket's path, which is the same for every instance on
    // this folder.
    TSingleInstance probe(folder.path());
    QFile leftOver(probe.serverName());
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();

    TSingleInstance first(folder.path());
    ASSERT_EQ(first.start(), TSingleInstance::Role::First) << first.errorString().toStdString();
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);
    // Role First alone would not prove that the stale file was replaced by a working socket; the
    // activation does.
    TSingleInstance second(folder.path());
    EXPECT_EQ(second.start(), TSingleInstance::Role::Second);
    EXPECT_TRUE(activated.wait(5000));
}

TEST_F(SingleInstanceTest, OtherWordsOnTheSocketAreIgnored)
{
    TSingleInstance first(folder.path());
    ASSERT_EQ(first.start(), TSingleInstance::Role::First);
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);
    QLocalSocket socket;
    socket.connectToServer(first.serverName());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // One complete unknown line, then 200 bytes with no line end.
    socket.write("hello\n" + QByteArray(200, 'x'));
    socket.waitForBytesWritten(1000);
    // The passing case waits the full half second, since silence can only be shown by a timeout.
    EXPECT_FALSE(activated.wait(500));
}

TEST_F(SingleInstanceTest, AFolderThatCannotHoldTheLockRunsUnguarded)
{
    // A plain file stands where a folder is needed, so "file/below" cannot be created whatever the
    // user's rights.
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TSingleInstance instance(folder.filePath(QStringLiteral("file/below")));
    // A failed lock must not be mistaken for another running instance.
    EXPECT_EQ(instance.start(), TSingleInstance::Role::Unguarded);
    EXPECT_FALSE(instance.errorString().isEmpty());
}

} // namespace
