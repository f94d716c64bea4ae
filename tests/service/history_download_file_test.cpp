// A history download to file, with the service around it replaced: the file is written off the
// main thread, and the clients hear of it only once it is complete, before "Fertig".

#include "service/history_download.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Replaces the surroundings of HistoryDownload by recorded lists and a file writer that the test
// holds back. The writer runs on a pool thread and meets the main thread through `mutex` and
// `changed`: it reports its start, then waits for release().
class HistoryDownloadFile : public ::testing::Test
{
protected:
    HistoryDownloadFile()
    {
        service::RVeridane device;
        device.Active = true;
        // The ID differs from the position 0 in the list, so that the messages show which of the
        // two they use.
        device.VeridaneID = 4;
        devices.Add(device);
    }

    // The writer uses the mutex and the fields of this fixture, so it must have ended before they
    // are destroyed. Releasing it comes first, or waitForDone() would wait forever for a writer
    // that waits itself.
    ~HistoryDownloadFile() override
    {
        release(); // a writer left waiting by a failed check
        QThreadPool::globalInstance()->waitForDone();
    }

    HistoryDownload::Shell shell()
    {
        HistoryDownload::Shell s;
        s.send = [this](int device, const QString &command, const QString &data) {
            messages << QStringLiteral("%1,%2,%3").arg(device).arg(command, data);
        };
        s.log = [this](const QString &line) {
            log << line;
        };
        s.warn = s.log;
        s.sendDs = [] {
        };
        s.abortTransfer = [] {
        };
        s.post = [](DatabaseWrite) {
            ADD_FAILURE() << "a download to file writes no rows";
        };
        s.exportPath = [](const QString &name, QString *) {
            return std::optional<QString>(QStringLiteral("/export/") + name);
        };
        // Blocks until the test lets it go, and says on which thread it ran.
        s.writeFile = [this](const QString &path, const std::vector<HistoryRecord> &records) {
            // A unique_lock, because the wait below has to give the mutex up while it sleeps;
            // otherwise writerStarted() and release() would block.
            std::unique_lock lock(mutex);
            writerThread = QThread::currentThread();
            writtenPath = path;
            writtenRows = records.size();
            // Set after the fields above and under the same lock: once writerStarted() returns
            // true, the main thread can read them.
            writing = true;
            changed.notify_all();
            // The condition also covers a release that came before the wait, as in the failure
            // test, which sets `released` at the start: the writer then goes straight on.
            changed.wait(lock, [this] { return released; });
            return error;
        };
        return s;
    }

    // Runs the download of `lines` up to the start of the file write.
    void downloadToFile(HistoryDownload &history, const QStringList &lines)
    {
        // The download works on a copy of the record, which is put back into the list at the end.
        service::RVeridane device = devices[0];
        history.StartDownload(device, QStringLiteral("Verlauf.xlsx"), true);
        for (const QString &line : lines)
            history.HistoryStep(device, line);
        // "END" closes the download, and the file write starts from here.
        history.HistoryStep(device, QStringLiteral("END"));
        devices.SetVeridane(0, device);
    }

    bool writerStarted()
    {
        const std::lock_guard lock(mutex);
        return writing;
    }

    void release()
    {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }

    TVeridanesList<service::RVeridane> devices;
    QTimer timeout;
    QStringList messages;
    QStringList log;

    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false;
    bool released = false;
    QString error;
    QThread *writerThread = nullptr;
    QString writtenPath;
    size_t writtenRows = 0;
};

// A heading line and then `count` rows, so 250 rows make 251 lines. Row 249 becomes "26.03. 04:09"
// with 7.9: the day is 1 + 249 % 28, the time 249 minutes after midnight, the last digit 249 % 10.
// The day stays within 1 to 28.
QStringList historyLines(int count)
{
    QStringList lines{QStringLiteral("Datum\tZeit")};
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1.03. %2:%3\t7.%4\t1\tx\tx\tx\tx\tx\tx")
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 10);
    return lines;
}

TEST_F(HistoryDownloadFile, TheFileIsWrittenOffTheMainThreadAndAnnouncedWhenComplete)
{
    HistoryDownload history(0, devices, timeout, shell());
    downloadToFile(history, historyLines(250));
    ASSERT_TRUE(QTest::qWaitFor([&] { return writerStarted(); }, 30000));

    // The main thread goes on while the file is written; nobody hears of the file yet.
    bool turned = false;
    // This shot needs a turn of the event loop, so it fires only if the main thread is not held up
    // by the waiting writer.
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 30000));
    EXPECT_NE(writerThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(writtenPath, QStringLiteral("/export/Verlauf.xlsx"));
    // The heading line is not a record.
    EXPECT_EQ(writtenRows, 250u);
    EXPECT_TRUE(history.storing());
    EXPECT_FALSE(messages.join('\n').contains(QLatin1String("OpenFile")));
    EXPECT_FALSE(messages.contains(QStringLiteral("0,Update,DownloadFinished")));

    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.storing(); }, 30000));
    const qsizetype open = messages.indexOf(QStringLiteral("-1,OpenFile,/export/Verlauf.xlsx"));
    ASSERT_GE(open, 0);
    // The list runs to the last message, so both the order and any additional message are checked:
    // the file is announced before "Fertig".
    EXPECT_EQ(messages.mid(open), (QStringList{QStringLiteral("-1,OpenFile,/export/Verlauf.xlsx"),
                                               QStringLiteral("0,Update,Action,Fertig,6"),
                                               QStringLiteral("0,Update,DownloadFinished"),
                                               QStringLiteral("0,Update,ActionLine,")}));
}

TEST_F(HistoryDownloadFile, AFileThatFailsIsAnErrorToTheClientsNotFertig)
{
    // Both fields are set before the download starts, while no writer thread exists yet, so they
    // need no lock.
    error = QStringLiteral("/export/Verlauf.xlsx: disk full");
    released = true;
    HistoryDownload history(0, devices, timeout, shell());
    downloadToFile(history, historyLines(3));
    // storing() alone could be false without a write having run, so the start of the writer is
    // asked for too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writerStarted() && !history.storing(); }, 30000));
    EXPECT_FALSE(messages.join('\n').contains(QLatin1String("OpenFile")));
    EXPECT_FALSE(messages.contains(QStringLiteral("0,Update,Action,Fertig,6")));
    const qsizetype failed = messages.indexOf(QStringLiteral("0,Update,Action,Fehler,3"));
    ASSERT_GE(failed, 0) << messages.join('\n').toStdString();
    // The clients still get "DownloadFinished" after the error. The message to them names the file
    // and the ID 4, while the cause goes to the log.
    EXPECT_EQ(messages.mid(failed),
              (QStringList{QStringLiteral("0,Update,Action,Fehler,3"),
                           QStringLiteral("0,Update,DownloadFinished"),
                           QStringLiteral("-1,ShowMessageError,Die Datei /export/Verlauf.xlsx "
                                          "konnte nicht geschrieben werden! Veridane-ID: 4")}));
    EXPECT_TRUE(log.join('\n').contains(QLatin1String("disk full")));
    EXPECT_FALSE(history.storing());
}

} // namespace
