// The controllers' text protocol alone: the device records and their timers are its own, the
// links, transfers and the come and go log are fakes that write down each call, and the client
// messages are read from a client link that is never started.

#include "service/core/service_texts.h"
#include "service/device_protocol.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using service::RInputs;
using service::RVeridane;

namespace {

// Texts take two steps through the protocol: receive() hands one in as the links would, which may
// queue it, and a call of tiCheckReceivedTextTimer() evaluates the queue. Calls to the links,
// transfers and sensor log land in calls, in order; what the clients are told lands in messages.
// Tests of the second step fill queue() directly and start there.
class DeviceProtocolTest : public ::testing::Test
{
protected:
    DeviceProtocolTest()
    {
        kept.setStoring(true);
        QObject::connect(&clientLink, &ServiceClientLink::clientMessage,
                         [this](const QString &text) { messages << text; });
    }

    // A loaded controller, linked, with input 1 "Temperatur" active; online unless told.
    static RVeridane controller(bool online = true)
    {
        // The version text is left empty, so a pass asks this controller for its firmware before
        // it evaluates a line. knownController() gives one that is past this question.
        RVeridane d;
        d.VeridaneID = 7;
        d.VeridaneName = QStringLiteral("Riff");
        d.State = online ? ServiceTexts::online() : ServiceTexts::offline();
        d.AlarmWarnung = QStringLiteral("OK");
        d.Active = true;
        d.SendTimeout = 150;
        // Limits of 999 and -999 lie far outside the values used, so no input raises an alarm by
        // itself. Input 1 then gets an upper limit of 30: 20.0 is in order, 30.5 is an alarm.
        for (RInputs &in : d.Inputs) {
            in.Status = QStringLiteral("x");
            in.Alarm = 0;
            in.Warnung = 0;
            in.HiHi = 999;
            in.Hi = 999;
            in.LoLo = -999;
            in.Lo = -999;
        }
        d.Inputs[0].Active = true;
        d.Inputs[0].Remark = QStringLiteral("Temperatur");
        d.Inputs[0].HiHi = 30;
        return d;
    }

    static RVeridane knownController(tComputerTyp type, int version)
    {
        RVeridane d = controller();
        // Any text here counts as an answered version query. After that, type and version number
        // decide whether the pass asks for the memory.
        d.VeridaneVersion = QStringLiteral("known");
        d.FW_Typ = type;
        d.FW_Version = version;
        return d;
    }

    // Adds a device as a load would, without a link. The record's ID is set to its position,
    // whatever the caller had in it.
    int add(RVeridane device)
    {
        const int position = int(devices.list.Count());
        device.ID = position;
        auto objects = std::make_unique<DeviceObjects>();
        service::RVeridaneComponents components;
        components.VeridaneID = device.VeridaneID;
        // Makes the three timers in one go: the objects own each timer, the component gets a plain
        // pointer to the same one. With an interval of a minute none of them fires during a test,
        // so a test sees just whether they run.
        for (auto [slot, component] :
             {std::pair{&objects->tiReconnect, &components.tiReconnect},
              std::pair{&objects->tiTimeoutUpload, &components.tiTimeoutUpload},
              std::pair{&objects->tiCheckReceivingData, &components.tiCheckReceivingData}}) {
            *slot = std::make_unique<QTimer>();
            (*slot)->setInterval(60000);
            *component = slot->get();
        }
        // Built after the loop because it takes a reference to the timer that the loop creates.
        objects->watchdog = std::make_unique<ReceiveWatchdog>(*objects->tiCheckReceivingData);
        devices.list.Add(device);
        devices.components.Add(components);
        devices.objects.push_back(std::move(objects));
        return position;
    }

    // The functions are matched to the members of DeviceProtocolLinks by their order. Each one
    // writes its call before it does anything else, so calls shows the sequence across all of
    // them.
    DeviceProtocolLinks recording()
    {
        return {
            [this](int position, char first, char second) {
                calls << QStringLiteral("command %1 %2%3")
                             .arg(position)
                             .arg(QLatin1Char(first))
                             .arg(QLatin1Char(second));
                // Thrown after the call was written down, so a refused command still appears in
                // calls.
                if (refusing.contains(position))
                    throw std::runtime_error("the link is closed");
                // False means that the same command is already in the queue, as the real links
                // report it.
                return !waiting.contains(position);
            },
            [this](int position, const QByteArray &bytes, int pauseAfterMs) {
                // The brackets make an empty array visible: a pause without bytes reads "send 0 []
                // 300".
                calls << QStringLiteral("send %1 [%2] %3")
                             .arg(position)
                             .arg(QString::fromLatin1(bytes))
                             .arg(pauseAfterMs);
            },
            [this](int position) { calls << QStringLiteral("watchdog %1").arg(position); },
            [this](RVeridane &device) {
                calls << QStringLiteral("online %1").arg(device.ID.toText());
                // The fake has to change the state itself, because the protocol leaves going
                // online to the links.
                device.State = ServiceTexts::online();
            },
            [this] { calls << QStringLiteral("resume"); },
            [this](RVeridane &, int position, bool lineFlag, const QString &text) {
                calls << QStringLiteral("transfer %1 %2 %3")
                             .arg(position)
                             .arg(int(lineFlag))
                             .arg(text);
            },
            [this](int position) {
                // A pass makes this call for each device before it looks at the device's lines, so
                // it serves the tests as the mark of a pass.
                calls << QStringLiteral("upload %1").arg(position);
                uploadsAt.push_back(std::chrono::steady_clock::now());
                // Blocks the thread and so stretches the pass by this time; the default of zero
                // adds nothing.
                std::this_thread::sleep_for(uploadTakes);
            },
            [this](int deviceKey, int input, bool come, int type) {
                calls << QStringLiteral("sensor %1 %2 %3 %4")
                             .arg(deviceKey)
                             .arg(input)
                             .arg(QLatin1String(come ? "come" : "go"))
                             .arg(type);
            },
        };
    }

    void receive(int position, const QString &text, bool lineFlag = true)
    {
        // Change() gives access to the record in the list, so what the protocol sets on it is
        // there for the checks that follow.
        protocol.HandleReceivedText(devices.list.Change(position), position, lineFlag, text);
    }

    // A reference to the protocol's own queue. Lines put in here skip HandleReceivedText(), so
    // they start no watchdog, answer no query and are not counted against the line limit.
    QStringList &queue(int position) { return devices.components.Change(position).ReceivedText; }

    // Each result begins at the fragment. Whatever the log puts in front of it is cut off, so
    // whole lines can be compared for equality.
    QStringList logged(const QString &fragment) const
    {
        QStringList out;
        for (const QString &line : kept.lines())
            if (line.contains(fragment))
                out << line.mid(line.indexOf(fragment));
        return out;
    }

    QStringList calls;
    QStringList messages;
    QSet<int> refusing; // the command throws
    QSet<int> waiting;  // the same command waits already
    // When each pass asked for a pending upload, and how long that takes.
    std::vector<std::chrono::steady_clock::time_point> uploadsAt;
    std::chrono::milliseconds uploadTakes{0};

    ServiceOptions options;
    KeptMessages kept;
    SecretMask mask;
    DebugLog log{kept, mask};
    ServiceDevices devices;
    QTemporaryDir exceptionFolder;
    ServiceClientLink clientLink{devices.list, log, kept, exceptionFolder.path(), {}};
    ServiceMailing mails{options, devices.list, QString()};
    // Built last, since recording() captures this object and its functions write into the members
    // above; it is also the first to be destroyed.
    DeviceProtocol protocol{devices, log, clientLink, mails, options, recording()};
};

} // namespace

TEST_F(DeviceProtocolTest, TimersAreSetUpAndOnlyTheHourlyOneRunsAtOnce)
{
    EXPECT_TRUE(protocol.tiHours().isActive());
    // One hour in milliseconds: 60 * 60 * 1000.
    EXPECT_EQ(protocol.tiHours().interval(), 3600000);
    // The timer of the passes waits for a start(). A pass called directly also leaves it running,
    // as later tests check.
    EXPECT_FALSE(protocol.tiCheckReceivedText().isActive());
    EXPECT_EQ(protocol.tiCheckReceivedText().interval(), 250);
    // Qt's default coarse timer may be off by about 5 percent, some 12 ms at 250; the precise type
    // keeps the rhythm to about a millisecond.
    EXPECT_EQ(protocol.tiCheckReceivedText().timerType(), Qt::PreciseTimer);
}

TEST_F(DeviceProtocolTest, AnOfflineDeviceGoesOnlineWithItsFirstLineWhichIsQueuedWithoutLineEnds)
{
    const int p = add(controller(false));
    DeviceObjects &objects = devices.Objects(p);
    // Both timers run beforehand, so the checks below show that the first line stopped them.
    objects.tiReconnect->start();
    objects.tiTimeoutUpload->start();

    receive(p, QStringLiteral("E1 (Te )   20.0\r\n"));
    // The order counts: the watchdog is started before the device is put online.
    EXPECT_EQ(calls, (QStringList{"watchdog 0", "online 0"}));
    EXPECT_EQ(messages, QStringList{"0,Update,State,Online;"});
    EXPECT_EQ(queue(p), QStringList{"E1 (Te )   20.0"});
    EXPECT_FALSE(objects.tiReconnect->isActive());
    EXPECT_FALSE(objects.tiTimeoutUpload->isActive());

    // A running watchdog only notes the text; an online device stays as it is.
    calls.clear();
    objects.tiCheckReceivingData->start();
    receive(p, QStringLiteral("E1 (Te )   20.1"));
    EXPECT_TRUE(calls.isEmpty()) << calls.join('|').toStdString();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(queue(p).size(), 2);
}

TEST_F(DeviceProtocolTest, WhereATextGoesDependsOnTheDevice)
{
    struct Case
    {
        const char *name;
        std::function<void(RVeridane &)> prepare;
        bool lineFlag;
        QString text;
        QStringList calls;
        QStringList queued;
        bool online;
    };
    const Case cases[] = {
        {"no control keeps an offline device offline",
         [](RVeridane &d) { d.State = QString(); },
         true,
         QStringLiteral(" NO CONTROL "),
         {"watchdog 0"},
         {" NO CONTROL "},
         false},
        {"a piece of a line is not queued",
         [](RVeridane &) {},
         false,
         QStringLiteral("E1 (Te"),
         {"watchdog 0"},
         {},
         true},
        {"a download of the settings takes every text",
         [](RVeridane &d) { d.DownloadConfig = true; },
         false,
         QStringLiteral(":1000"),
         {"watchdog 0", "transfer 0 0 :1000"},
         {},
         true},
        {"an upload takes whole lines too",
         [](RVeridane &d) { d.UploadConfig = true; },
         true,
         QStringLiteral("OK"),
         {"watchdog 0", "transfer 0 1 OK"},
         {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in place, so the device of each case gets position 0 again, as the expected
        // calls say.
        devices = {};
        calls.clear();
        RVeridane device = controller();
        c.prepare(device);
        const int p = add(device);
        receive(p, c.text, c.lineFlag);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(queue(p), c.queued);
        // Comparing the two truth values covers both directions: a device that must be online and
        // one that must not.
        EXPECT_EQ(devices.list.At(p).State.text() == ServiceTexts::online(), c.online);
    }
}

TEST_F(DeviceProtocolTest, TheVersionQueryTakesTheFirmwareAnswerOrGivesUpAfterFiveOtherLines)
{
    const int p = add(controller());
    devices.list.Change(p).CheckVersion = true;
    for (int n = 1; n <= 5; ++n)
        receive(p, QStringLiteral("E1 (Te )   20.0"));
    // Five lines that are no answer are counted and leave the query open; the sixth ends it. None
    // of the six reaches the queue, so lines received during a query are used up and not
    // evaluated.
    EXPECT_TRUE(devices.list.At(p).CheckVersion);
    EXPECT_EQ(devices.list.At(p).ErrorCoundCheckVersion, 5);
    receive(p, QStringLiteral("E1 (Te )   20.0"));
    EXPECT_FALSE(devices.list.At(p).CheckVersion);
    EXPECT_TRUE(queue(p).isEmpty());

    devices.list.Change(p).CheckVersion = true;
    receive(p, QStringLiteral("veridaneI V28 DE"));
    const RVeridane &d = devices.list.At(p);
    EXPECT_FALSE(d.CheckVersion);
    // The answer is kept as text and also taken apart: "veridaneI" gives the type, V28 the version
    // 28 and DE the language German. The pass later decides by the type and the number.
    EXPECT_EQ(d.VeridaneVersion.toText(), QStringLiteral("veridaneI V28 DE"));
    EXPECT_EQ(d.FW_Typ, tComputerTyp::ctVeridaneI);
    EXPECT_EQ(d.FW_Language, tFirmwareLanguage::flGerman);
    EXPECT_EQ(d.FW_Version, 28);
    EXPECT_EQ(messages, QStringList{"0,Update,Firmware,veridaneI V28 DE;"});
    EXPECT_EQ(logged(QStringLiteral("ID:0, CheckFirmware=")),
              QStringList{"ID:0, CheckFirmware=veridaneI V28 DE"});
    EXPECT_TRUE(queue(p).isEmpty());
    // The next line counts afresh.
    receive(p, QStringLiteral("E1 (Te )   20.0"));
    EXPECT_EQ(devices.list.At(p).ErrorCoundCheckVersion, 0);
    EXPECT_EQ(queue(p).size(), 1);
}

TEST_F(DeviceProtocolTest, TheMemoryQueryReportsTheUsedShareOrGivesUp)
{
    const int p = add(controller());
    devices.list.Change(p).CheckMemory = true;
    receive(p, QStringLiteral("300 1200 END"));
    EXPECT_FALSE(devices.list.At(p).CheckMemory);
    // The first number is what is free of the second: (1200 - 300) / 1200 is 0.75, reported as 75
    // percent used.
    EXPECT_EQ(messages, QStringList{"0,Update,Memory,75;"});

    // An unreadable answer reports what was known; six other lines end the query.
    devices.list.Change(p).CheckMemory = true;
    receive(p, QStringLiteral("x 1200 END"));
    // The first number can't be read, so the 75 from before is sent again. The message count of 2
    // at the end includes this repeat.
    EXPECT_EQ(messages.last(), QStringLiteral("0,Update,Memory,75;"));
    devices.list.Change(p).CheckMemory = true;
    for (int n = 1; n <= 6; ++n)
        receive(p, QStringLiteral("E1 (Te )   20.0"));
    EXPECT_FALSE(devices.list.At(p).CheckMemory);
    // Giving up tells the clients nothing, unlike the unreadable answer above.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(queue(p).isEmpty());
}

TEST_F(DeviceProtocolTest, AMemoryAnswerBehindADisplayBlockOnItsWayIsStillTaken)
{
    // Nine lines, three more than it takes to end an open query, so the real answer arrives when
    // the query is already closed.
    const QStringList block{"E12:36    Fr, 18.12.", "E1 (Te )   20.0", "E2 (Te )   21.0",
                            "E3 (Te )   22.0",      "E4 (Te )   23.0", "E5 (Te )   24.0",
                            "E6 (Te )   25.0",      "E7 (Te )   26.0", "E8 (Te )   27.0"};
    const struct
    {
        const char *name;
        bool asked; // the pass opened the query; else it was answered long ago
        bool reported;
    } cases[] = {
        {"query given up on the block", true, true},
        {"no query waits", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        devices = {};
        messages.clear();
        RVeridane d = knownController(tComputerTyp::ctVeridaneI, 28);
        // A controller whose memory was read is not asked again. This makes the second case start
        // without a query although the rest of the device is the same.
        d.ReadMemory = !c.asked;
        const int p = add(d);
        // One line is enough to make the pass open the query; an empty queue would give it no
        // reason to.
        queue(p) << block.first();
        protocol.tiCheckReceivedTextTimer();
        ASSERT_EQ(devices.list.At(p).CheckMemory, c.asked);
        // Printed before the question reached the device: it uses up the query.
        for (const QString &line : block)
            receive(p, line);
        EXPECT_FALSE(devices.list.At(p).CheckMemory);
        // Lines past the end of the query were queued as usual: the last three of the block in the
        // first case, all nine in the second. They go, so that the next check sees the answer
        // alone.
        queue(p).clear();
        receive(p, QStringLiteral("300 1200 END"));
        EXPECT_EQ(messages.contains("0,Update,Memory,75;"), c.reported);
        // In the first case the late answer is taken and leaves the queue empty. In the second
        // nobody had asked, so the same text is queued as an ordinary line.
        EXPECT_EQ(queue(p).isEmpty(), c.reported);
        // Taken once: a second such line is a line like any other.
        queue(p).clear();
        receive(p, QStringLiteral("300 1200 END"));
        EXPECT_EQ(queue(p).size(), 1);
    }
}

TEST_F(DeviceProtocolTest, ThePassAsksForTheVersionAndTheMemoryBeforeItEvaluates)
{
    struct Case
    {
        const char *name;
        RVeridane device;
        QString command; // the query the first line sets off, or none
        bool evaluated;  // the line's value reached the clients
    };
    // Version 28 of this type would be asked for its memory; the flag says that this has been
    // done, so its line is evaluated at once.
    RVeridane reading = knownController(tComputerTyp::ctVeridaneI, 28);
    reading.ReadMemory = true;
    const Case cases[] = {
        {"unknown firmware", controller(), QStringLiteral("command 0 DV"), false},
        {"version 28 asks for its memory", knownController(tComputerTyp::ctVeridaneI, 28),
         QStringLiteral("command 0 DI"), false},
        {"version 27 has none to ask for",
         knownController(tComputerTyp::ctVeridaneI, 27),
         {},
         true},
        {"another family neither", knownController(tComputerTyp::ctUnknown, 28), {}, true},
        {"the memory was read", reading, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        devices = {};
        calls.clear();
        messages.clear();
        kept.clear();
        const int p = add(c.device);
        queue(p) << QStringLiteral("E1 (Te )   20.0");
        protocol.tiCheckReceivedTextTimer();
        // The pass goes through pending upload, then the query if one is due, then the resumed
        // reads. The resume comes last, after the device's lines are done with.
        QStringList expected{"upload 0"};
        if (!c.command.isEmpty())
            expected << c.command;
        expected << "resume";
        EXPECT_EQ(calls, expected);
        // A value is sent with three decimals. In the two query cases the line that set off the
        // query is used up without being evaluated.
        EXPECT_EQ(messages.contains("0,Update,Value,1,20.000;"), c.evaluated);
        const RVeridane &d = devices.list.At(p);
        EXPECT_EQ(d.CheckVersion, c.command.endsWith("DV"));
        EXPECT_EQ(d.CheckMemory, c.command.endsWith("DI"));
        EXPECT_EQ(logged(QStringLiteral("ID:0, CheckReceivedText, Send ")),
                  c.command.isEmpty()
                      ? QStringList()
                      : QStringList{"ID:0, CheckReceivedText, Send " + c.command.right(2)});
        EXPECT_TRUE(queue(p).isEmpty());
        // The flag that holds back reads during a pass must be down again at its end, or the links
        // would keep received bytes unread.
        EXPECT_FALSE(devices.CheckingText);
        EXPECT_TRUE(protocol.tiCheckReceivedText().isActive());
        EXPECT_EQ(protocol.tiCheckReceivedText().interval(), 250);
    }
}

TEST_F(DeviceProtocolTest, ASensorUnitsLinesAreEvaluatedAndTheirEventsLogged)
{
    RVeridane unit = controller();
    unit.DeviceTyp = 1;
    const int p = add(unit);
    queue(p) << QStringLiteral("E1 (Te )   20.0") << QStringLiteral("E1 (Te )   30.5");
    protocol.tiCheckReceivedTextTimer();
    // No DV appears although the version is unknown: with a device type other than 0 the pass goes
    // straight to the values. 30.5 is above the limit of 30, so the second line brings the come
    // row for key 7, input 1.
    EXPECT_EQ(calls, (QStringList{"upload 0", "sensor 7 1 come 1", "resume"}));
    EXPECT_TRUE(messages.contains("0,Update,Value,1,30.500;"));
    EXPECT_TRUE(messages.contains("0,Update,AlarmWarnung,Alarm;"));
    EXPECT_EQ(logged(QStringLiteral("ID:0, SetVeridaneValues E1")).size(), 2);
}

// The last input is evaluated as the first: its value, its alarm and its come row.
TEST_F(DeviceProtocolTest, TheEighthInputIsEvaluatedLikeTheFirst)
{
    // Version 27 is known and has no memory query, so the very first line is evaluated.
    RVeridane d = knownController(tComputerTyp::ctVeridaneI, 27);
    d.Inputs[7].Active = true;
    d.Inputs[7].Remark = QStringLiteral("Sauerstoff");
    d.Inputs[7].HiHi = 30;
    const int p = add(d);
    queue(p) << QStringLiteral("E8 (O2 )   20.0") << QStringLiteral("E8 (O2 )   30.5");
    protocol.tiCheckReceivedTextTimer();
    EXPECT_TRUE(messages.contains("0,Update,Value,8,20.000;"));
    EXPECT_TRUE(messages.contains("0,Update,Value,8,30.500;"));
    // Index 7 in the record is input 8 in the line, in the message to the clients and in the
    // sensor row.
    EXPECT_TRUE(calls.contains("sensor 7 8 come 1")) << calls.join('|').toStdString();
}

TEST_F(DeviceProtocolTest, AFailedQueryLosesOnlyThatDevicesLinesOfThePass)
{
    const int first = add(controller());
    const int second = add(controller());
    refusing << first;
    queue(first) << QStringLiteral("E1 (Te )   20.0") << QStringLiteral("E1 (Te )   20.1");
    queue(second) << QStringLiteral("E1 (Te )   20.0");
    protocol.tiCheckReceivedTextTimer();
    // The exception ends the work on the first device only: the second is still asked, and the
    // reads are resumed at the end as usual.
    EXPECT_EQ(calls,
              (QStringList{"upload 0", "command 0 DV", "upload 1", "command 1 DV", "resume"}));
    EXPECT_EQ(logged(QStringLiteral("CheckReceivedText Exception")),
              QStringList{"CheckReceivedText Exception the link is closed"});
    // The query did not go out, so it must not count as open; otherwise the next lines would be
    // swallowed as answers to it. The next pass can ask again.
    EXPECT_FALSE(devices.list.At(first).CheckVersion);
    EXPECT_TRUE(devices.list.At(second).CheckVersion);
    EXPECT_TRUE(queue(first).isEmpty());
}

TEST_F(DeviceProtocolTest, APassTakesAShareOfTheLinesAndTheNextFollowsAtOnce)
{
    RVeridane unit = controller();
    unit.DeviceTyp = 1;
    const int p = add(unit);
    // A pass takes 100 lines of a device, so of 150 the last 50 remain, beginning with number 100.
    for (int n = 0; n < 150; ++n)
        queue(p) << QStringLiteral("ignored %1").arg(n);
    protocol.tiCheckReceivedTextTimer();
    EXPECT_EQ(queue(p).size(), 50);
    EXPECT_EQ(queue(p).first(), QStringLiteral("ignored 100"));
    // With lines left over, the timer is set to 0 and the event loop gets its turn between two
    // shares. The second pass empties the queue and goes back to 250.
    EXPECT_EQ(protocol.tiCheckReceivedText().interval(), 0);
    protocol.tiCheckReceivedTextTimer();
    EXPECT_TRUE(queue(p).isEmpty());
    EXPECT_EQ(protocol.tiCheckReceivedText().interval(), 250);
}

TEST_F(DeviceProtocolTest, APassStartsEvery250MsHoweverLongTheLastTook)
{
    using namespace std::chrono_literals;
    // Type and version lead to no query and no line is queued, so the time of a pass is just that
    // of the slow upload call.
    add(knownController(tComputerTyp::ctVeridane, 27));
    uploadTakes = 150ms;
    protocol.tiCheckReceivedText().start();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Runs the event loop until six passes have started, which gives five gaps to measure, or
    // until the deadline on a slow machine.
    while (uploadsAt.size() < 6 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    protocol.tiCheckReceivedText().stop();
    ASSERT_GE(uploadsAt.size(), 6u);
    // A pass that waited for the end of the last would start 400 ms or more after it.
    std::vector<std::chrono::steady_clock::duration> gaps;
    for (size_t i = 1; i < uploadsAt.size(); ++i)
        gaps.push_back(uploadsAt[i] - uploadsAt[i - 1]);
    // Passes 250 ms apart pass this limit, while waiting for the end of the last would take 250 +
    // 150 = 400 ms. The smallest gap is judged, since a busy machine can stretch single ones.
    EXPECT_LT(*std::min_element(gaps.begin(), gaps.end()), 330ms);
    EXPECT_EQ(protocol.tiCheckReceivedText().interval(), 250);
}

TEST_F(DeviceProtocolTest, NoPassWhileAReceiveHandlerRunsAndNoLinesDuringAnUpload)
{
    const int p = add(controller());
    queue(p) << QStringLiteral("E1 (Te )   20.0");
    // The pass gives up before its first step, without even the upload call. It leaves the line
    // where it is and keeps the timer running, so the next pass gets another chance.
    devices.Receiveing = true;
    protocol.tiCheckReceivedTextTimer();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(queue(p).size(), 1);
    EXPECT_TRUE(protocol.tiCheckReceivedText().isActive());

    devices.Receiveing = false;
    devices.list.Change(p).UploadConfig = true;
    protocol.tiCheckReceivedTextTimer();
    EXPECT_EQ(calls, (QStringList{"upload 0", "resume"}));
    // During an upload the queued lines are thrown away: none is evaluated and none sets off the
    // version query.
    EXPECT_TRUE(queue(p).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DeviceProtocolTest, DroppedLinesAreReportedByThePass)
{
    const int p = add(controller());
    // Replaces the limit with one of two lines. The third text is the one dropped, so the older
    // two survive, and the pass reports 3 - 2 = 1.
    devices.Objects(p).steps.lineLimit = ReceivedLineLimit(2);
    for (int n = 0; n < 3; ++n)
        receive(p, QStringLiteral("x%1").arg(n));
    EXPECT_EQ(queue(p), (QStringList{"x0", "x1"}));
    protocol.tiCheckReceivedTextTimer();
    EXPECT_EQ(logged(QStringLiteral("ID:0, 1 received lines dropped")).size(), 1);
}

TEST_F(DeviceProtocolTest, ClearMemoryClearsEachFreeControllerOnceWithAPause)
{
    const int plain = add(controller());
    RVeridane busy = controller();
    busy.Download = true;
    add(busy);
    RVeridane inactive = controller();
    inactive.Active = false;
    add(inactive);
    RVeridane unit = controller();
    unit.DeviceTyp = 2;
    add(unit);
    const int queued = add(controller());
    const int closed = add(controller());
    waiting << queued;
    refusing << closed;
    // The flag is set on every device, so each one that is cleared afterwards can be put down to
    // ClearMemory().
    for (int i = 0; i < devices.list.Count(); ++i)
        devices.list.Change(i).ReadMemory = true;

    protocol.ClearMemory(-1);
    // With -1 every device is looked at, but just those at 0, 4 and 5 get the command: 1 has a
    // transfer, 2 is inactive and 3 is another device type. The empty send with its 300 ms follows
    // only where DL was newly queued, so a waiting DL does not get a second pause.
    EXPECT_EQ(calls,
              (QStringList{"command 0 DL", "send 0 [] 300", "command 4 DL", "command 5 DL"}));
    EXPECT_EQ(logged(QStringLiteral("ClearMemory ID:-1")).size(), 6);
    EXPECT_EQ(logged(QStringLiteral("refused while a transfer runs")),
              QStringList{"refused while a transfer runs"});
    EXPECT_EQ(logged(QStringLiteral("ClearMemory ID:1:")),
              QStringList{"ClearMemory ID:1: refused while a transfer runs"});
    EXPECT_EQ(logged(QStringLiteral("the link is closed")).size(), 1);
    // The memory is to be asked for again where DL is on its way, newly queued or waiting already.
    // Where the command threw, the flag stays, as it does for the devices that were passed over.
    for (int i = 0; i < devices.list.Count(); ++i)
        EXPECT_EQ(devices.list.At(i).ReadMemory, i != plain && i != queued) << i;

    calls.clear();
    protocol.ClearMemory(closed);
    EXPECT_EQ(calls, QStringList{"command 5 DL"});
    EXPECT_EQ(logged(QStringLiteral("ClearMemory ID:5")).size(), 1);
    protocol.ClearMemory(9); // no such device
    EXPECT_EQ(calls.size(), 1);
    EXPECT_TRUE(logged(QStringLiteral("ClearMemory ID:9")).isEmpty());
}

TEST_F(DeviceProtocolTest, TheHourlyTimerLetsOnlyVeridaneIFrom28AskAgain)
{
    struct Case
    {
        tComputerTyp type;
        int version;
        bool askAgain;
    };
    // The devices are added in this order, so the index of a case is also the position of its
    // device in the checks below.
    const Case cases[] = {{tComputerTyp::ctVeridaneI, 28, true},
                          {tComputerTyp::ctVeridaneI, 27, false},
                          {tComputerTyp::ctUnknown, 28, false}};
    for (const Case &c : cases) {
        RVeridane d = knownController(c.type, c.version);
        d.ReadMemory = true;
        add(d);
    }
    protocol.tiHoursTimer();
    // Clearing the flag is all the hourly step does; the query itself is left to the next pass
    // that has a line, and so calls stays empty.
    for (int i = 0; i < devices.list.Count(); ++i)
        EXPECT_EQ(devices.list.At(i).ReadMemory, !cases[i].askAgain) << i;
    EXPECT_TRUE(calls.isEmpty());
}
