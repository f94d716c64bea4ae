// The settings transfers with fake neighbours: the links and the protocol write down what they
// are asked, the clients are heard through a client link that is not listening, and there is
// no database.

#include "fake_neighbours.h"
#include "memory_link_transport.h"
#include "qt_printing.h"
#include "service/core/client_text.h"
#include "service/core/service_texts.h"
#include "service/settings_transfers.h"

#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Differs from the controller's list position 0, so a mix-up of key and position shows up in the
// expected texts, such as "command 0 DR" against "Start Download: 7".
constexpr int key = 7;

// With these two sizes StartConfigUpload accepts the snapshot; the same image cut to 100 bytes is
// refused as not fitting.
const QByteArray image(12788, 'A');
const QByteArray sockets(238, 'C');

class SettingsTransfersTest : public ::testing::Test, protected FakeNeighbours
{
protected:
    // A controller on a serial link (or TCP), online and free.
    void addController(bool tcp = false)
    {
        service::RVeridane device;
        device.VeridaneID = key;
        device.State = ServiceTexts::online();
        device.FW_Typ = tComputerTyp::ctVeridaneI;
        device.FW_Version = 28;
        devices.list.Add(device);
        // Goes to the same position as the record just added, because the tests read the record
        // and its timer through the same index 0.
        auto objects = std::make_unique<DeviceObjects>();
        objects->tiTimeoutUpload = std::make_unique<QTimer>();
        if (tcp)
            objects->link = std::make_unique<MemoryLinkTransport>(LinkTransport::Transport::Tcp);
        devices.objects.push_back(std::move(objects));
    }

    // Each callback appends one line to calls with the position and the content, bytes in hex, so
    // a test can compare what was asked and in which order with a single list. The last callback
    // hands out no database, which is why stored settings can be neither read nor written here.
    SettingsTransferLinks links()
    {
        return {
            [this](int position, char first, char second) {
                return recordDeviceCommand(position, first, second);
            },
            [this](int position, const QByteArray &bytes) {
                calls << QStringLiteral("write %1 %2").arg(position).arg(bytes.toHex());
                // The answer comes from a switch, so that a test can play a link that fails to
                // send.
                return linkWrites;
            },
            [this](int position, const QByteArray &marker) {
                calls << QStringLiteral("marker %1 %2").arg(position).arg(marker.toHex());
            },
            [this](service::RVeridane &device, int position, bool lineFlag, const QString &text) {
                calls
                    << QStringLiteral("text %1 %2 [%3]").arg(position).arg(int(lineFlag)).arg(text);
                // Clearing the flag inside the callback plays a transfer that ends while its
                // received text is still being cut up. TakeTransferChunks has to notice this after
                // the call and leave the rest alone.
                if (endOnText)
                    device.UploadConfig = false;
            },
            [] { return nullptr; },
        };
    }

    // Looked up at each call and not kept, because some tests clear devices.objects and add a new
    // controller, which destroys the old timer.
    QTimer &transferTimer() { return *devices.Objects(0).tiTimeoutUpload; }

    bool linkWrites = true;
    bool endOnText = false;
    // links() captures just this and reads no switch while it is built, so a test can flip
    // linkWrites or endOnText later and the next callback sees the new value.
    SettingsTransfers transfers{devices, log, clientLink, links()};
};

// The messages expected for a refused request: first the error, then the end of the communication,
// so that a waiting client is released. Both go out under -1 and not under a device position.
QStringList refusal(const QString &text)
{
    return {QStringLiteral("-1,ShowMessageError,%1;").arg(clientSafe(text)),
            QStringLiteral("-1,FinishCommunication,;")};
}

// Each case spoils one condition of a start. A refusal must leave no trace: the record stays as
// prepared, the link is asked nothing and the timer stays idle, or the device would look busy to
// the next request.
TEST_F(SettingsTransfersTest, ARequestThatCannotStartIsAnsweredToEveryClient)
{
    struct Case
    {
        const char *name;
        std::function<void(service::RVeridane &)> prepare;
        QString command;
        int key;
        QString snapshotTime;
        // A part of the log that must be there, while the answer below is the raw text that
        // refusal() wraps into messages.
        QString line;
        QString answer;
    };
    // The last two cases differ just in the snapshot time. "gestern" cannot be read as a time and
    // ends with snapshotNotFound, while the readable time gets one step further and fails at the
    // missing database.
    const Case cases[] = {
        {"unknown key",
         [](service::RVeridane &) {},
         QStringLiteral("DownloadConfig"),
         9,
         {},
         QStringLiteral("DownloadConfig: no loaded device has the key 9"),
         ServiceTexts::deviceNotOnline(9)},
        {"offline", [](service::RVeridane &d) { d.State = ServiceTexts::offline(); },
         QStringLiteral("UploadConfig"), key, QStringLiteral("01.02.2024 10:00:00.000"),
         QStringLiteral("Start Upload: Gerät ist Offline: 0"), ServiceTexts::deviceNotOnline(key)},
        {"busy",
         [](service::RVeridane &d) { d.Download = true; },
         QStringLiteral("DownloadConfig"),
         key,
         {},
         QStringLiteral("DownloadConfig: device 0 is busy"),
         ServiceTexts::deviceBusy(key)},
        {"no settings",
         [](service::RVeridane &d) { d.DeviceTyp = 1; },
         QStringLiteral("DownloadConfig"),
         key,
         {},
         QStringLiteral("DownloadConfig 7: %1").arg(ServiceTexts::noSettingsTransfer(key)),
         ServiceTexts::noSettingsTransfer(key)},
        {"no snapshot time", [](service::RVeridane &) {}, QStringLiteral("UploadConfig"), key,
         QStringLiteral("gestern"), ServiceTexts::snapshotNotFound(),
         ServiceTexts::snapshotNotFound()},
        {"no database", [](service::RVeridane &) {}, QStringLiteral("UploadConfig"), key,
         QStringLiteral("01.02.2024 10:00:00.000"),
         QStringLiteral("Lade Gerätekonfiguration: 7, 01.02.2024 10:00:00.000"),
         ServiceTexts::databaseUnavailable()},
    };
    addController();
    // Each case prepares its own copy of this record, so an offline state or a busy flag does not
    // leak into the next case.
    const service::RVeridane fresh = devices.list[0];
    for (const Case &c : cases) {
        service::RVeridane device = fresh;
        c.prepare(device);
        devices.list.SetVeridane(0, device);
        sent.clear();
        kept.clear();
        transfers.RequestSettingsTransfer(c.command, c.key, c.snapshotTime);
        EXPECT_EQ(sent, refusal(c.answer)) << c.name;
        EXPECT_TRUE(logged().contains(c.line)) << c.name;
        // Compared with the prepared record and not with the fresh one: the busy case keeps its
        // Download flag, and a transfer flag set before the refusal would be found here.
        EXPECT_EQ(devices.list[0], device) << c.name;
        EXPECT_TRUE(calls.isEmpty()) << c.name;
        EXPECT_FALSE(transferTimer().isActive()) << c.name;
    }
}

TEST_F(SettingsTransfersTest, ADownloadAsksTheDeviceArmsTheTimerAndTellsTheClients)
{
    struct Case
    {
        bool tcp;
        QStringList calls;
    };
    // The marker is set before the command, as the answer may follow the command at once. An empty
    // marker has no hex digits, so its line ends after the space.
    const Case cases[] = {
        {false, {QStringLiteral("command 0 DR")}},
        // Over TCP the download comes without line ends.
        {true, {QStringLiteral("marker 0 "), QStringLiteral("command 0 DR")}},
    };
    for (const Case &c : cases) {
        // Record and objects are cleared together, so that the new controller is at position 0 in
        // both.
        devices.list.Clear();
        devices.objects.clear();
        addController(c.tcp);
        calls.clear();
        sent.clear();
        transfers.RequestSettingsTransfer(QStringLiteral("DownloadConfig"), key, {});
        EXPECT_EQ(calls, c.calls) << c.tcp;
        EXPECT_EQ(sent,
                  QStringList{
                      QStringLiteral("0,Update,Action,%1,7;").arg(ServiceTexts::configReceiving())})
            << c.tcp;
        EXPECT_TRUE(devices.list[0].DownloadConfig);
        EXPECT_TRUE(transferTimer().isActive());
        EXPECT_EQ(transferTimer().interval(), settings_transfer::downloadChunkMs);
        EXPECT_TRUE(logged().contains(QStringLiteral("Start Download: 7")));
    }
}

// A failed command does not end the download at once: it is logged, DownloadConfig stays set and
// the timer stays armed. The time-out is then the one place that cleans up and tells the clients.
TEST_F(SettingsTransfersTest, ACommandTheLinkCannotTakeIsLoggedAndTheTimerEndsTheTransfer)
{
    addController();
    commandError = QStringLiteral("the queue is full");
    transfers.RequestSettingsTransfer(QStringLiteral("DownloadConfig"), key, {});
    EXPECT_TRUE(logged().contains(QStringLiteral("ID:0, DR: the queue is full")));
    EXPECT_TRUE(transferTimer().isActive());

    sent.clear();
    // Called directly instead of waiting for the timer. The same method serves both directions:
    // with DownloadConfig set it logs "TimeoutDownload" and sends the download's error text.
    transfers.TimeoutUpload(0);
    EXPECT_FALSE(devices.list[0].DownloadConfig);
    EXPECT_FALSE(transferTimer().isActive());
    // The order matters to the comparison: error and end of communication under -1, then the
    // device's own lines under 0, where the action is emptied and its key goes from 7 back to 0.
    EXPECT_EQ(sent,
              (QStringList{
                  QStringLiteral("-1,ShowMessageError,%1;").arg(ServiceTexts::downloadFailed(key)),
                  QStringLiteral("-1,FinishCommunication,;"),
                  QStringLiteral("0,Update,ActionLine,;"), QStringLiteral("0,Update,Action,,0;")}));
    EXPECT_TRUE(logged().contains(QStringLiteral("TimeoutDownload ID:7")));

    // A timer of a device that went away does nothing.
    sent.clear();
    transfers.TimeoutUpload(1);
    EXPECT_TRUE(sent.isEmpty());
}

// The device's text arrives complete in one call, so the download ends normally and fails just at
// the storing. The clients must still see the editor refreshed and the transfer closed, plus the
// error.
TEST_F(SettingsTransfersTest, ADownloadWithoutDatabaseTellsTheEditorItWasNotStored)
{
    addController();
    transfers.RequestSettingsTransfer(QStringLiteral("DownloadConfig"), key, {});
    // Drops the "DR" of the request, so the empty list checked below means that the received text
    // itself asked nothing more of the device.
    calls.clear();
    sent.clear();
    const QString text = QStringLiteral("DATA RAM\r\n0A1B\r\nEND RAM\r\nSOCKET DATA\r\nFF\r\n"
                                        "SOCKET END\r\n");
    transfers.HandleTransferText(devices.list.Change(0), 0, false, text);

    EXPECT_EQ(calls, QStringList{});
    EXPECT_TRUE(
        logged().contains(QStringLiteral("GERAETE_EINSTELLUNGEN 7: not written: no database")));
    // Progress is counted in characters, line ends included: 10 + 6 + 9 + 13 + 4 + 12 = 54 for
    // this text.
    const QString count = QString::number(text.size());
    // Progress goes up to the count and back to 0 before the editor is refreshed. The error
    // follows the refresh, and the emptied action lines close the sequence as they do after a
    // time-out.
    EXPECT_EQ(
        sent,
        (QStringList{
            QStringLiteral("0,Update,ActionLine,%1;").arg(count),
            QStringLiteral("0,RefreshProgressPropertyEditor,%1;").arg(count),
            QStringLiteral("0,RefreshProgressPropertyEditor,0;"),
            QStringLiteral("-1,RefreshPropertyEditor,;"),
            QStringLiteral("-1,ShowMessageError,%1;").arg(ServiceTexts::settingsNotStored(key)),
            QStringLiteral("-1,FinishCommunication,;"),
            QStringLiteral("0,Update,ActionLine,;"),
            QStringLiteral("0,Update,Action,,0;"),
        }));
    EXPECT_FALSE(devices.list[0].DownloadConfig);
    EXPECT_FALSE(transferTimer().isActive());
}

// Follows an upload through its stages: StartConfigUpload sends "DG" and arms the timer,
// StartPendingUpload writes the first data once SendData is set, and TimeoutUpload ends it when no
// acknowledgement comes.
TEST_F(SettingsTransfersTest, AnUploadWaitsForTheDeviceThenSendsAndFailsWhenItFallsSilent)
{
    addController();
    // The size is checked before the device is asked. The refusal comes back as a text, while
    // std::nullopt further down means that the upload has started.
    EXPECT_EQ(transfers.StartConfigUpload(0, image.left(100), sockets),
              ServiceTexts::snapshotDoesNotFit(key));
    EXPECT_TRUE(calls.isEmpty());

    EXPECT_EQ(transfers.StartConfigUpload(0, image, sockets), std::nullopt);
    EXPECT_EQ(calls, QStringList{QStringLiteral("command 0 DG")});
    EXPECT_EQ(transferTimer().interval(), settings_transfer::uploadAcknowledgeMs);

    // Until the device said "RECEIVE START" the line pass starts nothing.
    calls.clear();
    transfers.StartPendingUpload(0);
    EXPECT_TRUE(calls.isEmpty());

    // Stands for the device's "RECEIVE START", which the test does not send as text.
    devices.list.Change(0).SendData = true;
    linkWrites = false;
    sent.clear();
    transfers.StartPendingUpload(0);
    // The write is tried once and fails. The failure is logged and not passed on to the caller.
    EXPECT_EQ(calls, QStringList{QStringLiteral("write 0 00")});
    EXPECT_EQ(sent, QStringList{QStringLiteral("0,Update,ActionLine,;")});
    // SendData is cleared although the write failed, so the next line pass does not start the
    // upload again. SendingData stays filled, and the armed timer is left to end the transfer.
    EXPECT_FALSE(devices.list[0].SendData);
    EXPECT_FALSE(devices.list[0].SendingData.isEmpty());
    EXPECT_TRUE(logged().contains(QStringLiteral("ID:0, HandleReceivedText Exception")));
    EXPECT_TRUE(logged().contains(QStringLiteral("Sende #0 zu Gerät über ComPort: 7")));

    sent.clear();
    transfers.TimeoutUpload(0);
    EXPECT_FALSE(devices.list[0].UploadConfig);
    EXPECT_FALSE(transferTimer().isActive());
    // value(0) gives an empty string for an empty list, so a missing message fails the comparison
    // instead of stopping the program. Unlike the download's error, this one goes out under the
    // device position 0.
    EXPECT_EQ(sent.value(0),
              QStringLiteral("0,ShowMessageError,%1;").arg(ServiceTexts::uploadFailed(key)));
    EXPECT_TRUE(logged().contains(QStringLiteral("TimeoutUpload ID:7")));
}

// TakeTransferChunks takes pieces from the front of ComRecStr. An acknowledgement is handed on
// with line flag 1 and an empty text, a complete text with flag 0, and an unfinished text stays in
// the buffer for the next pass. In the third case CR LF, #06 and "RECEIVE START" become "text 0 1
// []" and "text 0 0 [RECEIVE START]", and the line ends are dropped.
TEST_F(SettingsTransfersTest, SerialTextIsHandedOnAsAcknowledgementsAndCompleteTexts)
{
    struct Case
    {
        const char *name;
        QString buffer;
        bool endOnText;
        QStringList calls;
        QString left;
    };
    const QString ack(QChar(0x06));
    // Must stay whole in the buffer, because the acknowledgement before it ends the transfer.
    const QString longText(301, QLatin1Char('X'));
    const Case cases[] = {
        {"partial text waits", QStringLiteral("RECEIVE"), false, {}, QStringLiteral("RECEIVE")},
        {"acknowledgements, then a partial text",
         ack + ack + QStringLiteral("AB"),
         false,
         {QStringLiteral("text 0 1 []")},
         QStringLiteral("AB")},
        {"line ends before an acknowledgement, then the answer",
         QStringLiteral("\r\n") + ack + QStringLiteral("RECEIVE START"),
         false,
         {QStringLiteral("text 0 1 []"), QStringLiteral("text 0 0 [RECEIVE START]")},
         {}},
        {"a transfer that ends stops the cutting",
         ack + longText,
         true,
         {QStringLiteral("text 0 1 []")},
         longText},
    };
    addController();
    for (const Case &c : cases) {
        service::RVeridane &device = devices.list.Change(0);
        // Text is taken just while a transfer runs, and the callback may clear this flag, so it is
        // set again for each case.
        device.UploadConfig = true;
        device.ComRecStr = c.buffer;
        endOnText = c.endOnText;
        calls.clear();
        transfers.TakeTransferChunks(0, device);
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(device.ComRecStr, c.left) << c.name;
    }
    // The acknowledgement is a control character and is logged by its code, which keeps the log
    // readable.
    EXPECT_TRUE(logged().contains(QStringLiteral("ID:0, ApdComPortTriggerAvail 3: #06")));
    EXPECT_TRUE(logged().contains(QStringLiteral("ID:0, ApdComPortTriggerAvail 4: RECEIVE START")));

    // Outside a transfer the text is not the transfer's.
    service::RVeridane &device = devices.list.Change(0);
    device.UploadConfig = false;
    device.ComRecStr = ack;
    calls.clear();
    transfers.TakeTransferChunks(0, device);
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace

// The acknowledgement time-out against a device that answers late. The previous character goes
// out at a chosen point of the clock's second, where a coarse timer would round its three
// seconds to the half second: over 115 ms early from 615 ms, over 125 ms late from 360 ms. The late
// answer comes from a timer of the same thread, so on a loaded machine the two still fire in the
// order of their times.
TEST_F(SettingsTransfersTest, TheAcknowledgementTimeOutIsThreeSecondsToTheMillisecond)
{
    struct Case
    {
        const char *name;
        int sentAtMsOfSecond;
        int lateMs;
        bool uploadGoesOn;
    };
    // Both cases fail with a timer rounded to the half second. Sent at 615 ms, the time-out is due
    // at 3615 and would fire at 3500, after 2885 ms and before the answer at 2900. Sent at 360 ms,
    // it is due at 3360 and would also fire at 3500, after 3140 ms, when the answer at 3100 has
    // already come.
    const Case cases[] = {{"late by 2.9 s", 615, 2900, true}, {"late by 3.1 s", 360, 3100, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        devices.list.Clear();
        devices.objects.clear();
        addController();
        // The fixture creates a bare timer, so the test connects it to the time-out itself, and
        // does so again for each case because the controller is new.
        QObject::connect(&transferTimer(), &QTimer::timeout,
                         [this] { transfers.TimeoutUpload(0); });
        ASSERT_EQ(transfers.StartConfigUpload(0, image, sockets), std::nullopt);
        devices.list.Change(0).SendData = true;
        transfers.StartPendingUpload(0);
        using namespace std::chrono;
        // Qt's timers run on the monotonic clock; a sleep may overshoot a little.
        const auto msOfSecond = [] {
            return int(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() %
                       1000);
        };
        // Waits for a window of 10 ms, at most about a second away. The short sleep keeps the
        // steps well below the window's width, so it is not easily missed.
        while (msOfSecond() < c.sentAtMsOfSecond || msOfSecond() > c.sentAtMsOfSecond + 10)
            std::this_thread::sleep_for(microseconds(200));
        // An acknowledgement in the form TakeTransferChunks hands on: flag true, no text. It moves
        // SendIndex from 0 to 1 and starts the three seconds that are measured here.
        transfers.HandleTransferText(devices.list.Change(0), 0, true, QString());
        ASSERT_EQ(devices.list[0].SendIndex, 1);
        sent.clear();
        bool answered = false;
        // The answer needs a precise timer too, since a rounded one would blur the 100 ms that
        // separate it from the time-out.
        QTimer::singleShot(c.lateMs, Qt::PreciseTimer, [&] {
            answered = true;
            // After a time-out the upload is over, so a late answer is noted but not handed on.
            if (devices.list[0].UploadConfig)
                transfers.HandleTransferText(devices.list.Change(0), 0, true, QString());
        });
        // Runs the event loop, without which neither timer would fire. The extra five seconds are
        // reserve for a loaded machine.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, c.lateMs + 5000));
        EXPECT_EQ(devices.list[0].UploadConfig, c.uploadGoesOn);
        // The index tells the outcomes apart: 2 when the late acknowledgement was taken, 1 when
        // the time-out came first.
        EXPECT_EQ(devices.list[0].SendIndex, c.uploadGoesOn ? 2 : 1);
        EXPECT_EQ(
            sent.contains(
                QStringLiteral("0,ShowMessageError,%1;").arg(ServiceTexts::uploadFailed(key))),
            !c.uploadGoesOn)
            << sent.join('\n').toStdString();
        transferTimer().stop();
    }
}
