/*
 * Checks that PidFile lets one holder at a time own a service's pid file, and that the lock, not
 * the file's presence or text, says whether an instance runs. The tests follow a file through its
 * life: taken, refused to a second taker, moved, released, left behind by a killed process and
 * taken over. Each test works in its own temporary folder. One test uses a second process as the
 * holder, the others lock from the test process itself.
 */
#include "platform/service_host/pid_file.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A file that is missing and one that is empty both give an empty array; tests that care about the
// difference ask QFile::exists.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

const qint64 ownPid = ::getpid();

class PidFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir_;
    // Built from dir_, which therefore has to be declared before it.
    const QString path_ = PidFile::pathFor(dir_.path(), QStringLiteral("VeriDane_Srv"));
};

TEST_F(PidFileTest, PathIsTheServiceNameInTheFolder)
{
    EXPECT_EQ(PidFile::pathFor(QStringLiteral("/opt/veridane"), QStringLiteral("VeriDane_Srv")),
              QStringLiteral("/opt/veridane/VeriDane_Srv.pid"));
}

TEST_F(PidFileTest, SecondInstanceFailsWhileTheFirstLivesAndStartsAfterIt)
{
    EXPECT_FALSE(PidFile::runningPid(path_));
    {
        // The inner block limits how long the lock is held: it is released when the objects in it
        // are destroyed, and the checks after the block rely on that.
        Result<PidFile> first = PidFile::acquire(path_);
        ASSERT_TRUE(first) << first.error().toStdString();
        EXPECT_EQ(fileText(path_), QByteArray::number(ownPid) + '\n');
        EXPECT_EQ(PidFile::runningPid(path_), ownPid);

        // The second attempt comes from the same process, so the lock must also conflict within
        // one process. A lock owned by the process as a whole would let this attempt through.
        const Result<PidFile> second = PidFile::acquire(path_);
        ASSERT_FALSE(second);
        EXPECT_TRUE(second.error().contains(QStringLiteral("Another instance is running")));
        EXPECT_TRUE(second.error().contains(QString::number(ownPid)));
        EXPECT_EQ(PidFile::runningPid(path_), ownPid) << "a failed start leaves the file alone";

        // The emptied first object lives to the end of the block, so its destructor runs too,
        // after that of the moved one.
        PidFile moved = std::move(first).value();
        EXPECT_EQ(PidFile::runningPid(path_), ownPid) << "the lock moves with the object";
    }
    // A released pid file is removed and not just unlocked.
    EXPECT_FALSE(QFile::exists(path_));
    EXPECT_FALSE(PidFile::runningPid(path_));

    const Result<PidFile> again = PidFile::acquire(path_);
    ASSERT_TRUE(again) << again.error().toStdString();
    EXPECT_EQ(PidFile::runningPid(path_), ownPid);
}

TEST_F(PidFileTest, StaleFileWithoutLockIsTakenOver)
{
    writeFile(path_, "999999\n");
    EXPECT_FALSE(PidFile::runningPid(path_));

    const Result<PidFile> pidFile = PidFile::acquire(path_);
    ASSERT_TRUE(pidFile) << pidFile.error().toStdString();
    // The old text is longer than most pids, so the file must be truncated: with pid 4242, writing
    // over "999999" and its line break would leave a stray 9 on a second line.
    EXPECT_EQ(fileText(path_), QByteArray::number(ownPid) + '\n');
}

TEST_F(PidFileTest, LockHeldByAnotherProcessIsReportedWithItsPid)
{
    // flock(1) without forking: the locked file's holder is the process QProcess started.
    QProcess holder;
    // The shell gets path_ as $0, the first argument after the script, and writes its own pid
    // there. Then exec turns it into sleep, which keeps both the pid and the locked descriptor.
    holder.start(QStringLiteral("/usr/bin/flock"),
                 {QStringLiteral("--no-fork"), QStringLiteral("--exclusive"), path_,
                  QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                  QStringLiteral("echo $$ > \"$0\"; exec sleep 60"), path_});
    ASSERT_TRUE(holder.waitForStarted());
    const QDeadlineTimer deadline(10000);
    // waitForStarted only says that the process exists; taking the lock and writing the pid come
    // later. Hence the polling, for ten seconds at most.
    while (!PidFile::runningPid(path_) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(PidFile::runningPid(path_), holder.processId());

    const Result<PidFile> blocked = PidFile::acquire(path_);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().contains(QString::number(holder.processId())));

    // A killed process cannot tidy up, so the file stays with the old pid in it, while the kernel
    // drops the lock.
    holder.kill();
    holder.waitForFinished();
    EXPECT_FALSE(PidFile::runningPid(path_)) << "a killed holder leaves a stale file";
    const Result<PidFile> taken = PidFile::acquire(path_);
    ASSERT_TRUE(taken) << taken.error().toStdString();
    EXPECT_EQ(PidFile::runningPid(path_), ownPid);
}

TEST_F(PidFileTest, UnusablePathsFailWithTheirName)
{
    const QString missingFolder = dir_.filePath(QStringLiteral("missing/VeriDane_Srv.pid"));
    const Result<PidFile> noFolder = PidFile::acquire(missingFolder);
    ASSERT_FALSE(noFolder);
    EXPECT_TRUE(noFolder.error().contains(missingFolder));

    // A link in the pid file's place is not followed (the target would be truncated).
    const QString target = dir_.filePath(QStringLiteral("target"));
    // The target has text in it, so opening it for truncation through the link would show in the
    // last check.
    writeFile(target, "keep");
    ASSERT_TRUE(QFile::link(target, path_));
    const Result<PidFile> link = PidFile::acquire(path_);
    ASSERT_FALSE(link);
    EXPECT_TRUE(link.error().contains(path_));
    EXPECT_EQ(fileText(target), "keep");
}

} // namespace
