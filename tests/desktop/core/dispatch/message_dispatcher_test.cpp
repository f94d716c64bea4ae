/*
 * Feeds batches of text messages to the dispatcher and watches what it does to the device list and
 * which signals it sends. A message names a device position, or -1 for none, then a command and
 * its arguments. Device changes start a timer for the grid, and some words also refresh the list
 * view at once. Editor progress runs on its own timer, and the end of a transfer sends progress
 * that is still waiting first. Tests of timers have to let the event loop run, through qWait() or
 * a spy's wait().
 */
#include "desktop/core/dispatch/message_dispatcher.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// The members depend on their order: the dispatcher works on the device list and the spies attach
// to the dispatcher, so each is declared after what it needs and destroyed before it.
class MessageDispatcherTest : public ::testing::Test
{
protected:
    MessageDispatcherTest()
    {
        for (int position = 0; position < 3; ++position) {
            RVeridane device;
            device.ID = position;
            device.State = QStringLiteral("Online");
            devices.Add(device);
        }
        // Adding the devices is not a change under test, so the flag starts out cleared.
        devices.SetModified(false);
        dispatcher.SetDebugSink([this](const QString &line) { debug << line; });
    }

    TVeridanesList<RVeridane> devices;
    TMessageDispatcher dispatcher{devices};
    QStringList debug;
    QSignalSpy atOnce{&dispatcher, &TMessageDispatcher::RefreshListViewNow};
    QSignalSpy gridTimer{&dispatcher, &TMessageDispatcher::RefreshDataGrid};
};

TEST_F(MessageDispatcherTest, BatchOfValuesStartsOnlyTheGridTimer)
{
    // Field numbers of inputs count from 1 in a message, so "Value,1" lands in Inputs[0].
    dispatcher.ProcessServiceMessages({"0,Update,Value,1,1.5", "1,Update,Memory,4"});
    EXPECT_EQ(devices.GetVeridane(0).Inputs[0].Value, Variant(1.5));
    EXPECT_EQ(atOnce.size(), 0);
    EXPECT_TRUE(dispatcher.RefreshDataGridPending());
    EXPECT_EQ(debug.first(), "Receive: 0,Update,Value,1,1.5");
}

TEST_F(MessageDispatcherTest, WordsShownAtOnceRefreshTheListOncePerBatch)
{
    // Two of the three messages carry a word that is shown at once, yet a single signal is
    // expected for the batch.
    dispatcher.ProcessServiceMessages(
        {"0,Update,State,Fehler", "1,Update,AlarmWarnung,Alarm", "2,Update,Firmware,V28"});
    EXPECT_EQ(atOnce.size(), 1);
    EXPECT_TRUE(dispatcher.RefreshDataGridPending());
}

TEST_F(MessageDispatcherTest, BatchEndingInAShowMessageStillRefreshes)
{
    QSignalSpy info(&dispatcher, &TMessageDispatcher::ShowMessageQueued);
    // The last message changes no device. The refresh must follow from the batch as a whole, not
    // from its final message.
    dispatcher.ProcessServiceMessages({"0,Update,Value,2,3.0", "-1,ShowMessage,Fertig"});
    EXPECT_TRUE(dispatcher.RefreshDataGridPending());
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0][0].toString(), "Fertig");
}

TEST_F(MessageDispatcherTest, BatchWithoutDeviceChangeStartsNoRefresh)
{
    // None of these touches a device: an error text, position 7 in a list of three, a line without
    // fields and an empty line.
    dispatcher.ProcessServiceMessages(
        {"-1,ShowMessageError,Zeitüberschreitung", "7,Update,Memory,1", "garbage", ""});
    EXPECT_FALSE(dispatcher.RefreshDataGridPending());
    EXPECT_EQ(atOnce.size(), 0);
    EXPECT_FALSE(devices.Modified());
}

// A change every 20 ms, far more often than the refresh interval: the refresh must still come
// about one interval after the first change, while the stream goes on. A timer that every change
// restarted would wait until the stream ends, here not before the 10 s bound.
TEST_F(MessageDispatcherTest, StreamOfChangesCannotPutTheGridRefreshOff)
{
    constexpr int intervalMs = 1000;
    constexpr int streamBoundMs = 10000;
    dispatcher.SetRefreshDataGridInterval(intervalMs);
    QElapsedTimer stream;
    qint64 refreshedAtMs = -1;
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshDataGrid,
                     [&] { refreshedAtMs = stream.elapsed(); });
    stream.start();
    // The counter makes every message carry a new memory value, so each one is a real change. The
    // loop ends with the first refresh or at the time bound.
    for (int change = 1; refreshedAtMs < 0 && stream.elapsed() < streamBoundMs; ++change) {
        dispatcher.ProcessServiceMessages({QStringLiteral("0,Update,Memory,%1").arg(change)});
        // Besides spacing the changes, this runs the event loop, without which the timer could not
        // fire.
        QTest::qWait(20);
    }
    ASSERT_GE(refreshedAtMs, 0) << "no grid refresh during " << stream.elapsed()
                                << " ms of changes";
    // Coarse timers may fire up to 5 % early, and the clocks round to whole milliseconds.
    EXPECT_GE(refreshedAtMs, intervalMs * 90 / 100);
    // The loop stops at the first refresh, so a second signal would mean that the timer fired
    // twice within one interval.
    EXPECT_EQ(gridTimer.size(), 1);
}

TEST_F(MessageDispatcherTest, GridTimerFiresOnceAfterAStream)
{
    dispatcher.SetRefreshDataGridInterval(100);
    dispatcher.ProcessServiceMessages({"0,Update,Memory,1"});
    EXPECT_TRUE(gridTimer.wait(5000));
    // Two and a half further intervals, in which a repeating timer would fire again.
    QTest::qWait(250);
    EXPECT_EQ(gridTimer.size(), 1);
}

// Counts that arrive before the timer fires replace one another: 100 and 200 give one signal with
// 200, and 300 comes with the next one.
TEST_F(MessageDispatcherTest, EditorProgressCarriesTheLatestCount)
{
    QSignalSpy progress(&dispatcher, &TMessageDispatcher::RefreshProgressPropertyEditor);
    QSignalSpy reload(&dispatcher, &TMessageDispatcher::RefreshPropertyEditor);
    QSignalSpy finish(&dispatcher, &TMessageDispatcher::FinishCommunication);
    dispatcher.ProcessServiceMessages(
        {"0,RefreshProgressPropertyEditor,100", "0,RefreshProgressPropertyEditor,200"});
    EXPECT_EQ(progress.size(), 0); // on its timer
    EXPECT_TRUE(progress.wait(5000));
    dispatcher.ProcessServiceMessages(
        {"0,RefreshProgressPropertyEditor,300", "-1,RefreshPropertyEditor,"});
    EXPECT_TRUE(progress.wait(5000));
    // The reload may arrive before the wait for progress returns. Its count is checked first,
    // because wait() would then sit waiting for another signal.
    EXPECT_TRUE(reload.size() == 1 || reload.wait(5000));
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[0][0].toInt(), 200);
    EXPECT_EQ(progress[1][0].toInt(), 300);
    EXPECT_EQ(finish.size(), 0);
}

TEST_F(MessageDispatcherTest, TheEndOfATransferComesAfterItsLastProgressAndNoProgressFollows)
{
    // Both in one batch, as when the window thread was busy while the last characters went out.
    QStringList order;
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshProgressPropertyEditor,
                     [&order](int count) { order << QString::number(count); });
    QObject::connect(&dispatcher, &TMessageDispatcher::FinishCommunication,
                     [&order] { order << QStringLiteral("finish"); });
    dispatcher.ProcessServiceMessages({"0,RefreshProgressPropertyEditor,6100",
                                       "0,RefreshProgressPropertyEditor,6200",
                                       "-1,FinishCommunication,"});
    EXPECT_EQ(order, (QStringList{"6200", "finish"})); // at once, in this order
    // Three intervals are enough for a progress timer that was left running to show itself behind
    // the end.
    QTest::qWait(3 * TMessageDispatcher::RefreshProgressPropertyEditorMs);
    EXPECT_EQ(order, (QStringList{"6200", "finish"}));

    // An end with no progress waiting brings none.
    order.clear();
    dispatcher.ProcessServiceMessages({"-1,FinishCommunication,"});
    QTest::qWait(3 * TMessageDispatcher::RefreshProgressPropertyEditorMs);
    EXPECT_EQ(order, QStringList{"finish"});
}

TEST_F(MessageDispatcherTest, DownloadBookkeeping)
{
    QSignalSpy menus(&dispatcher, &TMessageDispatcher::DownloadMenusEnabled);
    dispatcher.StartDownloadRequest(true);
    EXPECT_TRUE(dispatcher.DownloadAll());
    // Two of three devices have finished, so a download of all devices is not yet complete and the
    // menus stay disabled.
    dispatcher.ProcessServiceMessages({"0,Update,DownloadFinished,", "1,Update,DownloadFinished,"});
    EXPECT_EQ(menus.size(), 0);
    EXPECT_EQ(dispatcher.FertigCount(), 2);
    dispatcher.ProcessServiceMessages({"2,Update,DownloadFinished,"});
    EXPECT_EQ(menus.size(), 1);
    // A new request starts the count at zero. For a single device one finished message is enough
    // to enable the menus.
    dispatcher.StartDownloadRequest(false);
    EXPECT_EQ(dispatcher.FertigCount(), 0);
    dispatcher.ProcessServiceMessages({"1,Update,DownloadFinished,"});
    EXPECT_EQ(menus.size(), 2);
}

TEST_F(MessageDispatcherTest, RefusedOpenFileEnablesTheMenusAndReportsTheError)
{
    QSignalSpy menus(&dispatcher, &TMessageDispatcher::DownloadMenusEnabled);
    QSignalSpy open(&dispatcher, &TMessageDispatcher::OpenFile);
    QSignalSpy failed(&dispatcher, &TMessageDispatcher::OpenFileFailed);
    // The path does not exist, so the failure signal takes the place of OpenFile, and the menus
    // are enabled all the same.
    dispatcher.ProcessServiceMessages({"-1,OpenFile,/nonexistent/x.xlsx"});
    EXPECT_EQ(menus.size(), 1);
    EXPECT_EQ(open.size(), 0);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), OpenFileErrorText("/nonexistent/x.xlsx"));
}

} // namespace
