// The pieces that keep the device input cheap under load: the bound of a device's line queue,
// the receive watchdog as a time stamp, the client outbox and the debug lines made on demand.

#include "platform/logging/logger.h"
#include "qt_printing.h"
#include "service/client_outbox.h"
#include "service/debug_log.h"
#include "service/line_framer.h"
#include "service/receive_watchdog.h"
#include "service/received_line_limit.h"
#include "service/translated_text.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ReceivedLineLimit, KeepsTheQueueWithinItsLinesAndCharacters)
{
    struct Case
    {
        const char *name;
        qsizetype maxLines;
        qsizetype maxChars;
        QStringList offered;
        qsizetype kept;
    };
    const QStringList tenChars{"0123456789", "abcdefghij", "ABCDEFGHIJ", "9876543210"};
    const Case cases[] = {
        {"within both", 10, 100, tenChars, 4},
        {"line bound", 3, 100, tenChars, 3},
        {"character bound", 10, 25, tenChars, 2},
        {"exactly on the bound", 10, 40, tenChars, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReceivedLineLimit limit(c.maxLines, c.maxChars);
        QStringList queue;
        for (const QString &line : c.offered)
            limit.append(queue, line);
        EXPECT_EQ(queue, c.offered.mid(0, c.kept));
        const auto report = limit.takeDropReport(Clock::now());
        EXPECT_EQ(report.value_or(0), c.offered.size() - c.kept);
    }
}

TEST(ReceivedLineLimit, TakingLinesMakesRoomAgain)
{
    ReceivedLineLimit limit(10, 20);
    QStringList queue;
    EXPECT_TRUE(limit.append(queue, QStringLiteral("0123456789")));
    EXPECT_TRUE(limit.append(queue, QStringLiteral("abcdefghij")));
    EXPECT_TRUE(limit.isFull(queue));
    EXPECT_FALSE(limit.append(queue, QStringLiteral("x")));
    EXPECT_EQ(limit.takeFirst(queue, 1), QStringList{"0123456789"});
    EXPECT_TRUE(limit.append(queue, QStringLiteral("ABCDEFGHIJ")));
    EXPECT_EQ(limit.takeFirst(queue, 5), (QStringList{"abcdefghij", "ABCDEFGHIJ"}));
    EXPECT_TRUE(queue.isEmpty());
    // A queue emptied elsewhere (a link that closed) counts as empty.
    EXPECT_TRUE(limit.append(queue, QStringLiteral("0123456789")));
    queue.clear();
    EXPECT_TRUE(limit.append(queue, QStringLiteral("0123456789")));
    EXPECT_TRUE(limit.append(queue, QStringLiteral("abcdefghij")));
}

// A pass usually takes the whole queue: its characters leave the count with it, so a queue that
// was full takes lines again.
TEST(ReceivedLineLimit, TakingTheWholeQueueEmptiesItsCharacterCount)
{
    for (const qsizetype asked : {qsizetype(2), qsizetype(100)}) {
        SCOPED_TRACE(asked);
        ReceivedLineLimit limit(10, 20);
        QStringList queue;
        EXPECT_TRUE(limit.append(queue, QStringLiteral("0123456789")));
        EXPECT_TRUE(limit.append(queue, QStringLiteral("abcdefghij")));
        ASSERT_TRUE(limit.isFull(queue));
        EXPECT_EQ(limit.takeFirst(queue, asked).size(), 2);
        EXPECT_FALSE(limit.isFull(queue));
        EXPECT_TRUE(limit.append(queue, QStringLiteral("ABCDEFGHIJ")));
        EXPECT_FALSE(limit.isFull(queue));
        EXPECT_TRUE(limit.append(queue, QStringLiteral("9876543210")));
        EXPECT_TRUE(limit.isFull(queue));
    }
}

// Lines the pass took lend their storage to later lines, but only once the pass has let them go,
// and never a line that someone still holds.
TEST(ReceivedLineLimit, ALineTakenIsReusedOnlyOnceNobodyHoldsItAnyMore)
{
    LineFramer framer;
    ReceivedLineLimit limit;
    QStringList queue;
    const auto receive = [&](const QByteArray &bytes) {
        framer.append(bytes);
        while (const auto piece =
                   framer.takePiece([&](qsizetype size) { return limit.spareLine(size); }))
            limit.append(queue, piece->text);
    };
    receive("E1 (pH ) 7.20pH\r\nE2 (T  ) 25.1C\r\n");
    QStringList taken = limit.takeFirst(queue, 100);
    const QString held = taken.at(0);
    const QChar *secondStorage = taken.at(1).constData();

    // While the pass holds what it took, every line gets storage of its own.
    receive("E3 (pH ) 7.30pH\r\n");
    EXPECT_EQ(taken, (QStringList{"E1 (pH ) 7.20pH", "E2 (T  ) 25.1C"}));

    taken = QStringList();
    receive("E4 (T  ) 25.2C\r\nE5 (pH ) 7.40pH\r\nE6 a line longer than any line taken\r\n");
    EXPECT_EQ(queue, (QStringList{"E3 (pH ) 7.30pH", "E4 (T  ) 25.2C", "E5 (pH ) 7.40pH",
                                  "E6 a line longer than any line taken"}));
    EXPECT_EQ(queue.at(1).constData(), secondStorage);
    EXPECT_EQ(held, "E1 (pH ) 7.20pH");
    EXPECT_NE(queue.at(2).constData(), held.constData());
    EXPECT_EQ(limit.spareLine(1), QString());
}

TEST(ReceivedLineLimit, ReportsDropsAtOnceThenAtMostEveryTenSeconds)
{
    ReceivedLineLimit limit(1, 100);
    QStringList queue{};
    const auto start = Clock::now();
    limit.append(queue, QStringLiteral("kept"));
    EXPECT_FALSE(limit.takeDropReport(start));
    limit.append(queue, QStringLiteral("dropped"));
    limit.append(queue, QStringLiteral("dropped"));
    EXPECT_EQ(limit.takeDropReport(start), 2);
    limit.append(queue, QStringLiteral("dropped"));
    EXPECT_FALSE(limit.takeDropReport(start + 9s));
    limit.append(queue, QStringLiteral("dropped"));
    EXPECT_EQ(limit.takeDropReport(start + 10s), 2);
    EXPECT_FALSE(limit.takeDropReport(start + 30s)); // nothing dropped since
}

// Translates one word, as a language file would.
class OneWordTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return qstrcmp(context, "TranslatedTextTest") == 0 && qstrcmp(sourceText, "Online") == 0
                   ? QStringLiteral("Connected")
                   : QString();
    }
    bool isEmpty() const override { return false; }
};

// A text looked up once follows the language: installing or removing a translator is seen at
// the next use.
TEST(TranslatedText, FollowsTheTranslatorsInstalled)
{
    TranslatedText online(
        [] { return QCoreApplication::translate("TranslatedTextTest", "Online"); });
    EXPECT_EQ(online.text(), "Online");
    OneWordTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(online.text(), "Connected");
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(online.text(), "Online");
}

class ReceiveWatchdogTest : public ::testing::Test
{
protected:
    ReceiveWatchdogTest() { timer.setInterval(120000); }

    std::chrono::milliseconds armedFor() const
    {
        return std::chrono::milliseconds(timer.interval());
    }

    QTimer timer;
    ReceiveWatchdog watchdog{timer};
    const Clock::time_point start = Clock::now();
};

TEST_F(ReceiveWatchdogTest, ATextOnlyNotesItsTimeAndTheRestIsWaitedFor)
{
    watchdog.restart(start);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(armedFor(), 120s);
    watchdog.noteText(start + 50s);
    // Fires after its period, but the device spoke 70 s ago: wait for the other 50 s.
    EXPECT_FALSE(watchdog.expired(start + 120s));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(armedFor(), 50s);
    // Silent for the whole period now: it fires and stays armed for the next one.
    EXPECT_TRUE(watchdog.expired(start + 170s));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(armedFor(), 120s);
    EXPECT_FALSE(watchdog.expired(start + 200s));
    EXPECT_TRUE(watchdog.expired(start + 290s));
}

TEST_F(ReceiveWatchdogTest, StoppingOrRestartingWhileWaitingForTheRestKeepsThePeriod)
{
    watchdog.restart(start);
    watchdog.noteText(start + 100s);
    EXPECT_FALSE(watchdog.expired(start + 120s));
    EXPECT_EQ(armedFor(), 100s);
    watchdog.stop();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(armedFor(), 120s);

    watchdog.restart(start + 200s);
    watchdog.noteText(start + 300s);
    EXPECT_FALSE(watchdog.expired(start + 320s));
    watchdog.restart(start + 330s);
    EXPECT_EQ(armedFor(), 120s);
    EXPECT_TRUE(watchdog.expired(start + 450s));
}

TEST_F(ReceiveWatchdogTest, ItsOwnerSetsThePeriodThroughTheTimer)
{
    timer.setInterval(400);
    timer.start();
    watchdog.noteText(start);
    EXPECT_FALSE(watchdog.expired(start + 300ms));
    EXPECT_EQ(armedFor(), 100ms);
    EXPECT_TRUE(watchdog.expired(start + 400ms));
    EXPECT_EQ(armedFor(), 400ms);
}

TEST(ClientOutbox, HandsOnWhatAHandlerSentInOneGoAndInOrder)
{
    QList<QStringList> delivered;
    ClientOutbox outbox([&](const QStringList &messages) { delivered << messages; });
    outbox.post(QStringLiteral("0,Update,Value,1,20.000;"));
    outbox.post(QStringLiteral("1,Update,Value,1,21.000;"));
    EXPECT_TRUE(delivered.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0], (QStringList{"0,Update,Value,1,20.000;", "1,Update,Value,1,21.000;"}));

    // The stop hands on at once; nothing is handed on twice.
    outbox.post(QStringLiteral("0,Update,IPPortDisconnect;"));
    outbox.flush();
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[1], QStringList{"0,Update,IPPortDisconnect;"});
}

TEST(ClientOutbox, WhatIsPostedWhileHandingOnFollowsInTheNextGo)
{
    QList<QStringList> delivered;
    ClientOutbox *self = nullptr;
    ClientOutbox outbox([&](const QStringList &messages) {
        delivered << messages;
        // A failed send that is reported to the clients posts from inside the delivery.
        if (delivered.size() == 1)
            self->post(QStringLiteral("0,Update,State,Offline;"));
    });
    self = &outbox;
    for (int round = 0; round < 3; ++round)
        outbox.post(QStringLiteral("0,Update,Value,1,%1;").arg(round));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[0].size(), 3);
    EXPECT_EQ(delivered[1], QStringList{"0,Update,State,Offline;"});

    // The kept lists carry nothing over from earlier rounds.
    outbox.post(QStringLiteral("1,Update,Value,2,5.000;"));
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 3);
    EXPECT_EQ(delivered[2], QStringList{"1,Update,Value,2,5.000;"});
}

TEST(DebugLog, MakesALineOnlyWhenSomeoneReceivesIt)
{
    KeptMessages kept;
    SecretMask mask;
    mask.add(QStringLiteral("geheim123"));
    DebugLog log(kept, mask);
    int made = 0;
    const auto line = [&] {
        ++made;
        return QStringLiteral("Passwort geheim123");
    };
    // Nothing listens: no stderr debug, no viewer, no kept list.
    ASSERT_TRUE(logging::setupLogger({.stderrDebug = false}));
    ASSERT_FALSE(log.wanted());
    log.write(line);
    EXPECT_EQ(made, 0);

    kept.setStoring(true);
    EXPECT_TRUE(log.wanted());
    log.write(line);
    EXPECT_EQ(made, 1);
    ASSERT_EQ(kept.count(), 1);
    EXPECT_TRUE(kept.lines().first().endsWith(QStringLiteral(", Veridane-Dienst: Passwort ") +
                                              SecretMask::mask()))
        << kept.lines().first().toStdString();

    // A report is kept and written whoever listens.
    kept.setStoring(false);
    log.report(QStringLiteral("ID:0, 5 received lines dropped"));
    kept.setStoring(true);
    log.report(QStringLiteral("ID:0, 7 received lines dropped"));
    EXPECT_EQ(kept.count(), 2);
    logging::shutdownLogger();
}

} // namespace
