// The database worker against the real server, through a proxy that can make the link silent.

#include "pausable_tcp_proxy.h"
#include "platform/firebird/transaction.h"
#include "service/come_go_log.h"
#include "service/core/come_go_event.h"
#include "service/database_worker.h"
#include "service/logging_row.h"
#include "service/value_recorder.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::PausableTcpProxy;
using testing_support::TestDatabase;
using namespace std::chrono_literals;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 5, 2), QTime(8, 0, 0));

class DatabaseWorkerTest : public ::testing::Test
{
protected:
    DatabaseWorkerTest()
        : proxy(quint16(db.settings().database.port))
    {
        EXPECT_TRUE(proxy.start());
        fb::Transaction tr = db.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT) VALUES (1, TRUE, 'Riff', 0, '', 0)"));
        tr.commit();
    }

    ~DatabaseWorkerTest() override
    {
        worker.reset();
        proxy.resume(); // lets the server see the proxy's connections end
    }

    // Short times, so that an outage is found and outlived quickly.
    void makeWorker(DatabaseWorker::Settings settings = quick())
    {
        fb::ConnectionParams params = db.params();
        params.server = QStringLiteral("127.0.0.1");
        params.port = proxy.port();
        worker = std::make_unique<DatabaseWorker>(params, settings);
        listen();
    }

    // Both kinds of line in order; the warnings (for the journal) also apart.
    void listen()
    {
        QObject::connect(worker.get(), &DatabaseWorker::debugLine,
                         [this](const QString &line) { lines << line; });
        QObject::connect(worker.get(), &DatabaseWorker::warningLine, [this](const QString &line) {
            lines << line;
            warnings << line;
        });
    }

    static DatabaseWorker::Settings quick()
    {
        DatabaseWorker::Settings s;
        s.silence = 1000ms;
        s.retry = 300ms;
        s.readTimeout = 4000ms;
        return s;
    }

    // For tests of lock waits: a lock is waited on for 1 s, and a loaded machine gets a second
    // more before a wait passes for a silent database.
    static DatabaseWorker::Settings lockWaits()
    {
        DatabaseWorker::Settings s = quick();
        s.silence = 2000ms;
        return s;
    }

    // For tests that mean no outage: a loaded machine must not pass for a silent database.
    static DatabaseWorker::Settings patient()
    {
        DatabaseWorker::Settings s = quick();
        s.silence = 30000ms;
        return s;
    }

    void postLogging(const QString &text, const QDateTime &at = t0)
    {
        const LoggingRow row = LoggingRow::make(QStringLiteral("testhost"), at, text);
        worker->post({text, [row](fb::Transaction &tr, bool again) {
                          writeLoggingRow(tr, row, again);
                      }});
    }

    void postComeGo(const ComeGoRow &row)
    {
        worker->post({QStringLiteral("come/go"), [row](fb::Transaction &tr, bool) {
                          ComeGoLog::write(tr, row);
                      }});
    }

    bool waitForAllWritten(int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return worker->queued() == 0; }, timeoutMs);
    }

    bool waitForLine(const QString &fragment, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return linesWith(fragment) > 0; }, timeoutMs);
    }

    int linesWith(const QString &fragment) const { return int(lines.filter(fragment).size()); }

    QStringList loggingTexts()
    {
        fb::Transaction tr = db.database().begin();
        QStringList out;
        for (const fb::Row &r : tr.query(QStringLiteral("SELECT MELDUNG FROM LOGGING ORDER BY ID")))
            out << r[0].toString();
        return out;
    }

    struct CountRead
    {
        std::optional<int> count;
        QString error;
        bool answered = false;
    };

    // Counts the devices on the worker; `read` holds the answer once it is back.
    void readCount(CountRead &read)
    {
        read.answered = false;
        worker->read<int>(
            QStringLiteral("count"),
            [](fb::Transaction &tr) {
                return tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM VERIDANE")).toInt();
            },
            [&read](std::optional<int> result, const QString &e) {
                read.count = result;
                read.error = e;
                read.answered = true;
            });
    }

    // Opens the worker's link before the proxy goes silent, so that the silence hits a call.
    // On a loaded machine the first write can outlast the short silence; the outage it makes
    // is over once the row is written, and its lines must not be taken for the test's own.
    void openTheLink()
    {
        postLogging(QStringLiteral("open"));
        ASSERT_TRUE(waitForAllWritten());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !worker->inOutage(); }, 20000));
        lines.clear();
    }

    TestDatabase db;
    PausableTcpProxy proxy;
    std::unique_ptr<DatabaseWorker> worker;
    QStringList lines;
    QStringList warnings;
};

} // namespace

TEST_F(DatabaseWorkerTest, WritesRowsInTheOrderPostedAcrossBatches)
{
    makeWorker(patient());
    QStringList expected;
    for (int i = 1; i <= 450; ++i) {
        expected << QStringLiteral("row %1").arg(i);
        postLogging(expected.last());
    }
    ASSERT_TRUE(waitForAllWritten());
    EXPECT_EQ(loggingTexts(), expected);
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

TEST_F(DatabaseWorkerTest, RowsWaitOutASilentDatabaseAndLandWithTheirOwnTimes)
{
    makeWorker();
    openTheLink();
    proxy.pause();
    QElapsedTimer silent;
    silent.start();
    ComeGoLog log;
    const ComeGoRow come = log.stamp(1, 1, true, come_go::highAlarm, t0);
    const ComeGoRow go = log.stamp(1, 1, false, come_go::highAlarm, t0.addMSecs(2000));
    postComeGo(come);
    postLogging(QStringLiteral("during"), t0.addMSecs(1000));
    postComeGo(go);

    // The caller's thread goes on meanwhile: a timer of 50 ms keeps firing.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    ASSERT_TRUE(waitForLine(QStringLiteral("Database: not answering")));
    QTest::qWait(3000); // several more attempts on the silent link
    ticker.stop();
    EXPECT_GT(ticks, int(silent.elapsed() / 50 / 2));
    EXPECT_EQ(linesWith(QStringLiteral("Database: not answering")), 1);
    EXPECT_TRUE(worker->inOutage());
    EXPECT_EQ(worker->queued(), 3);

    proxy.resume();
    ASSERT_TRUE(waitForAllWritten());
    ASSERT_TRUE(waitForLine(QStringLiteral("Database: answering again")));
    EXPECT_FALSE(worker->inOutage());
    EXPECT_EQ(loggingTexts(), (QStringList{"open", "during"}));
    fb::Transaction tr = db.database().begin();
    const fb::Rows rows =
        tr.query(QStringLiteral("SELECT KOMMT, GEHT FROM LOGGING_SENSOR WHERE VERIDANE_ID = 1"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toDateTime(), t0);
    EXPECT_EQ(rows[0][1].toDateTime(), t0.addMSecs(2000));
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT DATUM_ZEIT FROM LOGGING WHERE MELDUNG = "
                                           "'during'"))
                  .toDateTime(),
              t0.addMSecs(1000));
}

TEST_F(DatabaseWorkerTest, ARowTheDatabaseRefusesIsGivenUpAloneAndLogged)
{
    makeWorker(patient());
    ComeGoLog log;
    postLogging(QStringLiteral("before"));
    postComeGo(log.stamp(99, 1, true, come_go::highAlarm, t0)); // no such device
    postLogging(QStringLiteral("after"));
    ASSERT_TRUE(waitForAllWritten());
    EXPECT_EQ(loggingTexts(), (QStringList{"before", "after"}));
    EXPECT_EQ(linesWith(QStringLiteral("Database: given up after 3 attempts: come/go: ")), 1);
    EXPECT_EQ(linesWith(QStringLiteral("not answering")), 0); // the database did answer
}

TEST_F(DatabaseWorkerTest, ReadsAnswerOrFailWithoutHoldingUpTheCaller)
{
    makeWorker();
    CountRead read;
    readCount(read);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.answered; }, 10000));
    EXPECT_EQ(read.count, 1);
    EXPECT_TRUE(read.error.isEmpty());

    proxy.pause();
    QElapsedTimer waited;
    waited.start();
    readCount(read);
    EXPECT_FALSE(read.answered); // never answered on the spot
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.answered; }, 15000));
    EXPECT_FALSE(read.count.has_value());
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_LE(waited.elapsed(), 10000);

    proxy.resume();
    readCount(read);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.answered; }, 15000));
    EXPECT_EQ(read.count, 1);
}

// A server restart or a network cut between two reads: the next read attaches again, as a
// row's write does, instead of failing with the old link.
TEST_F(DatabaseWorkerTest, AReadAfterTheLinksWereDroppedReconnects)
{
    makeWorker(patient());
    CountRead read;
    readCount(read);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.answered; }, 10000));
    ASSERT_EQ(read.count, 1);

    // Dropped and back before the read.
    proxy.down();
    QTest::qWait(500); // the proxy has closed every link
    proxy.up();
    readCount(read);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.answered; }, 10000));
    EXPECT_EQ(read.count, 1);
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A link that goes silent under a read: the read is cut and tried again, and answers once the
// database does, within its time-out.
TEST_F(DatabaseWorkerTest, AReadWaitsOutASilentLinkWithinItsTimeOut)
{
    makeWorker();
    ASSERT_NO_FATAL_FAILURE(openTheLink());
    proxy.pause();
    CountRead read;
    readCount(read);
    // Past the silence that cuts the first try.
    ASSERT_TRUE(waitForLine(QStringLiteral("Database: not answering"), 3000));
    EXPECT_FALSE(read.answered) << read.error.toStdString();
    proxy.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.answered; }, 10000));
    EXPECT_EQ(read.count, 1);
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
}

TEST_F(DatabaseWorkerTest, StopWritesWhatIsQueuedWhileTheDatabaseAnswers)
{
    makeWorker(patient());
    for (int i = 1; i <= 50; ++i)
        postLogging(QStringLiteral("row %1").arg(i));
    EXPECT_EQ(worker->stop(5000ms), 0);
    EXPECT_EQ(loggingTexts().size(), 50);
    EXPECT_EQ(linesWith(QStringLiteral("Database: stopped, every row written")), 1);
    postLogging(QStringLiteral("late")); // dropped, said so
    EXPECT_EQ(linesWith(QStringLiteral("Database: stopped, late not written")), 1);
}

TEST_F(DatabaseWorkerTest, StopDuringAnOutageEndsAtOnceAndNamesTheRowsLeft)
{
    makeWorker();
    openTheLink();
    proxy.pause();
    for (int i = 1; i <= 3; ++i)
        postLogging(QStringLiteral("row %1").arg(i));
    ASSERT_TRUE(waitForLine(QStringLiteral("Database: not answering")));
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_EQ(worker->stop(5000ms), 3);
    EXPECT_LT(stopping.elapsed(), 4000) << lines.join('\n').toStdString();
    EXPECT_EQ(linesWith(QStringLiteral("Database: stopped with 3 rows not written")), 1);
}

// Whoever waits for a row hears its fate: written, left at the stop, pushed out for room, or
// posted after the stop.
TEST_F(DatabaseWorkerTest, EveryRowThatWaitsForItsCommitHearsWhetherItWasWritten)
{
    DatabaseWorker::Settings settings = quick();
    settings.capacity = 3;
    makeWorker(settings);
    QMap<QString, bool> heard;
    const auto post = [&](const QString &text) {
        const LoggingRow row = LoggingRow::make(QStringLiteral("testhost"), t0, text);
        worker->post({text,
                      [row](fb::Transaction &tr, bool again) { writeLoggingRow(tr, row, again); },
                      [&heard, text](bool stored) {
                          heard.insert(text, stored);
                      }});
    };
    post(QStringLiteral("written"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.contains(QStringLiteral("written")); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker->inOutage(); }, 20000));

    proxy.pause();
    for (const char *text : {"pushed out", "left 1", "left 2", "left 3"})
        post(QString::fromLatin1(text));
    ASSERT_TRUE(waitForLine(QStringLiteral("Database: not answering")));
    EXPECT_EQ(worker->stop(5000ms), 3);
    post(QStringLiteral("late"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 6; }, 5000)) << heard.size();
    EXPECT_TRUE(heard.value(QStringLiteral("written")));
    for (const char *text : {"pushed out", "left 1", "left 2", "left 3", "late"})
        EXPECT_FALSE(heard.value(QString::fromLatin1(text), true)) << text;
}

TEST_F(DatabaseWorkerTest, StopWhileACallHangsCutsItWithinTheGrace)
{
    makeWorker(DatabaseWorker::Settings{}); // the silence of the service: not found yet
    openTheLink();
    proxy.pause();
    postLogging(QStringLiteral("row"));
    QTest::qWait(500);
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_EQ(worker->stop(1000ms), 1);
    EXPECT_LT(stopping.elapsed(), 4000);
}

TEST_F(DatabaseWorkerTest, AFullOutboxDropsTheOldestRowsAndCountsThem)
{
    DatabaseWorker::Settings settings = quick();
    settings.capacity = 5;
    makeWorker(settings);
    openTheLink();
    proxy.pause();
    for (int i = 1; i <= 9; ++i)
        postLogging(QStringLiteral("row %1").arg(i));
    EXPECT_EQ(worker->queued(), 5);
    EXPECT_EQ(linesWith(QStringLiteral("the oldest are dropped")), 1);
    ASSERT_TRUE(waitForLine(QStringLiteral("Database: not answering")));
    proxy.resume();
    ASSERT_TRUE(waitForAllWritten());
    ASSERT_TRUE(waitForLine(QStringLiteral("Database: answering again")));
    EXPECT_EQ(loggingTexts(), (QStringList{"open", "row 5", "row 6", "row 7", "row 8", "row 9"}));
    EXPECT_EQ(linesWith(QStringLiteral("4 dropped for room")), 1) << lines.join('\n').toStdString();
}

TEST_F(DatabaseWorkerTest, AnUnreachableServerIsAnOutageToo)
{
    DatabaseWorker::Settings settings = quick();
    fb::ConnectionParams params = db.params();
    params.server = QStringLiteral("127.0.0.1");
    params.port = testing_support::freeStorablePort(); // nobody listens
    worker = std::make_unique<DatabaseWorker>(params, settings);
    listen();
    postLogging(QStringLiteral("lost"));
    ASSERT_TRUE(waitForLine(QStringLiteral("Database: not answering (cannot connect")));
    EXPECT_EQ(warnings.filter(QStringLiteral("Database: not answering")).size(), 1);
    QTest::qWait(1500);
    EXPECT_EQ(linesWith(QStringLiteral("Database: not answering")), 1);
    EXPECT_EQ(worker->queued(), 1);
    EXPECT_FALSE(worker->isOpen());
}

TEST_F(DatabaseWorkerTest, ALoggingRowWrittenAgainIsStoredOnce)
{
    const LoggingRow row = LoggingRow::make(QStringLiteral("a-computer-name-longer-than-20"), t0,
                                            QString(120, QLatin1Char('m')));
    EXPECT_EQ(row.computer.size(), 20);
    EXPECT_EQ(row.message.size(), 100);
    for (const bool again : {false, true, true}) {
        fb::Transaction tr = db.database().begin();
        writeLoggingRow(tr, row, again);
        tr.commit();
    }
    // Written "again" without an earlier row: it is written.
    const LoggingRow other = LoggingRow::make(QStringLiteral("pc"), t0, QStringLiteral("x"));
    fb::Transaction tr = db.database().begin();
    writeLoggingRow(tr, other, true);
    tr.commit();
    EXPECT_EQ(loggingTexts(), (QStringList{row.message, "x"}));
}

TEST_F(DatabaseWorkerTest, AWriteOfManyAnsweredCallsOutlastingTheSilenceIsNoOutage)
{
    makeWorker(lockWaits());
    fb::Database editorLink = db.connectAgain();
    fb::Transaction editor = editorLink.begin();
    editor.execute(
        QStringLiteral("UPDATE VERIDANE SET BEZEICHNUNG = 'Teich' WHERE VERIDANE_ID = 1"));
    // Three refusals after a lock wait each: three seconds of calls, each of them answered.
    auto refusals = std::make_shared<std::atomic<int>>(0);
    worker->post({QStringLiteral("locked"), [refusals](fb::Transaction &tr, bool) {
                      for (int i = 0; i < 3; ++i) {
                          try {
                              tr.execute(QStringLiteral("UPDATE VERIDANE SET BEZEICHNUNG = 'See' "
                                                        "WHERE VERIDANE_ID = 1"));
                          } catch (const fb::Error &e) {
                              if (e.connectionLost())
                                  throw;
                              ++*refusals;
                          }
                      }
                      writeLoggingRow(tr,
                                      LoggingRow::make(QStringLiteral("testhost"), t0,
                                                       QStringLiteral("after the locks")),
                                      false);
                  }});
    ASSERT_TRUE(waitForAllWritten(30000));
    EXPECT_EQ(refusals->load(), 3);
    EXPECT_EQ(loggingTexts(), QStringList{"after the locks"});
    EXPECT_EQ(linesWith(QStringLiteral("not answering")), 0) << lines.join('\n').toStdString();
    editor.rollback();
}

TEST_F(DatabaseWorkerTest, ARecordingRowAnEditorHoldsIsGivenUpAfterTheLockTimeOutAndTheEditorWins)
{
    makeWorker(lockWaits());
    {
        fb::Transaction tr = db.database().begin();
        tr.execute(
            QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1) "
                           "VALUES (1, ?, 1)"),
            {t0});
        tr.commit();
    }
    // The values editor: its own attachment, a changed row not yet saved.
    fb::Database editorLink = db.connectAgain();
    fb::Transaction editor = editorLink.begin();
    editor.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET INPUT1 = 55 WHERE VERIDANE_ID = 1 "
                                  "AND DATUM_ZEIT = ?"),
                   {t0});

    ValueRecorder recorder([this](DatabaseWrite write) { worker->post(std::move(write)); },
                           [](const QString &) {});
    service::RVeridane device;
    device.VeridaneID = 1;
    device.State = QStringLiteral("Online");
    device.Inputs[0].Active = true;
    device.Inputs[0].Value = 7.25;
    recorder.tiDataSaveTimer(0, device, true, QStringLiteral("Online"), t0);
    postLogging(QStringLiteral("behind the row"));

    // Given up while the editor still holds the row; what was behind it is written.
    ASSERT_TRUE(waitForLine(QStringLiteral("given up after 3 attempts: tiDataSaveTimer"), 30000))
        << lines.join('\n').toStdString();
    ASSERT_TRUE(waitForAllWritten());
    EXPECT_EQ(linesWith(QStringLiteral("conflict")), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(linesWith(QStringLiteral("not answering")), 0);
    EXPECT_EQ(loggingTexts(), QStringList{"behind the row"});

    editor.commit();
    fb::Transaction tr = db.database().begin();
    EXPECT_DOUBLE_EQ(tr.queryValue(QStringLiteral("SELECT INPUT1 FROM KURVENAUFZEICHNUNG WHERE "
                                                  "VERIDANE_ID = 1 AND DATUM_ZEIT = ?"),
                                   {t0})
                         .toDouble(),
                     55.0);
}
