// The service module with its device links against real peers: the controller simulator over
// loopback TCP and over a socat pseudo-terminal pair, the real Firebird database for the come
// and go rows. Client messages are read from the module's signal.

#include "controller_sim.h"
#include "program_folder_fixture.h"
#include "serial_line_pair.h"
#include "service/core/sensor_unit_lines.h"
#include "service/veridane_srv.h"
#include "service_module_start.h"
#include "streaming_http_peer.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testing_support::ControllerSim;
using testing_support::ProgramFolderFixture;

namespace {

// Stored as option 2 in the fixture's constructor and built into every expected mail line, so the
// module's setting and the log checks cannot drift apart.
const QString recipient = QStringLiteral("wart@example.org");

// One LOGGING_SENSOR row without its times, which differ on every run. Whether GEHT is set
// survives as open, so a whole table compares with a literal list: {0, 0, true} is an offline row
// not yet ended, {0, 0, false} the same row after the device came back.
struct SensorRow
{
    int input;
    int type;
    bool open;
    bool operator==(const SensorRow &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SensorRow. Without it a failed comparison prints raw bytes instead of, say, {1,3,open}.
std::ostream &operator<<(std::ostream &os, const SensorRow &r)
{
    return os << "{" << r.input << "," << r.type << "," << (r.open ? "open" : "closed") << "}";
}

// Each test fills the folder's database and settings first, then calls startModule, then drives
// the simulator and watches three things: client messages, the module's log and the sensor rows.
// Devices added after startModule are not part of the tests' start sequence. The asserts inside
// the void helpers only leave the helper; the test itself runs on with the failure recorded.
class DeviceLinkTest : public ::testing::Test
{
protected:
    DeviceLinkTest()
    {
        // Written before any test body runs, so the options are in the folder by the time
        // startModule creates the module.
        folder.setOption(1, QStringLiteral("True"));
        folder.setOption(2, recipient);
    }

    ~DeviceLinkTest() override
    {
        // The shutdown runs in the destructor body while messages still exists: the clientMessage
        // handler appends to it, and as the last declared member it is destroyed before module.
        // The pointer is null when a test never started a module or has reset it.
        if (module)
            module->ServiceShutdown();
    }

    // A controller with input 1 "Temperatur" active, reached at the simulator.
    void addController(int key, const QString &name, int comPort, quint16 port)
    {
        // A port of 0 also leaves the address empty, so the device is reached by its com port
        // alone; the TCP tests pass comPort 0 and a real port.
        folder.addDevice(key, name, comPort, port ? QStringLiteral("127.0.0.1") : QString(), port);
        folder.setInput(key, 1, true, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"));
    }

    // A high alarm and a high warning with their hystereses; the low limits out of reach.
    void setHighLimits(int key, int input, double hiHi, double hysteresis, double hi,
                       double warningHysteresis)
    {
        // Updates the row of an input that must exist already, so addController comes first. With
        // 25.0, 0.5, 24.0 and 1.0 the alarm starts above 25 and has its hysteresis down to 24.5,
        // the warning starts above 24 and has its hysteresis down to 23.
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET ALARM_HL = ?, HYSTERESE = ?, "
                                  "WARNUNG_HL = ?, WARNUNG_HYST = ?, ALARM_LL = -999, "
                                  "WARNUNG_LL = -999 WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
                   {hiHi, hysteresis, hi, warningHysteresis, key, input});
        // Firebird shows uncommitted changes to no other transaction, so the limits have to be
        // committed before the module reads them.
        tr.commit();
    }

    // Two lines every 400 ms: few enough that a query is answered within its six lines.
    std::unique_ptr<ControllerSim> startSim(const QStringList &arguments)
    {
        // The caller's arguments are appended to the common ones and choose the link: "--tcp 0"
        // lets the simulator pick a port, which tcpPort() then tells, while "--serial" names a
        // terminal.
        auto sim = std::make_unique<ControllerSim>(
            QStringList{"--interval", "400", "--input", "1:20.0:\u00b0C:Te"} + arguments);
        // An EXPECT, because the fatal ASSERT macros can only be used in functions that return
        // void.
        EXPECT_TRUE(sim->isReady()) << sim->failure().toStdString();
        return sim;
    }

    // The start sequence without its five-second wait, and without the mail window, so that
    // the state mails of the first seconds go out.
    void startModule(bool offline = false)
    {
        module = makeServiceModule(folder.path(), offline);
        // Connected before the start sequence, so that messages sent during the start are
        // collected too. The list is not emptied on its own; a test that starts a second module
        // clears it first.
        QObject::connect(&module->ClientLink(), &ServiceClientLink::clientMessage,
                         [this](const QString &text) { messages << text; });
        ASSERT_TRUE(startWithoutDelay(*module));
        module->Mails().tiSuspendEMail().stop();
    }

    bool waitFor(const QString &message, int timeoutMs = 5000)
    {
        // Looks through everything collected so far, so a message that has already come once
        // satisfies the wait at once. For a repeated event the tests count occurrences instead.
        // The wait runs the event loop, without which timers and sockets of the module would stand
        // still.
        return QTest::qWaitFor([&] { return messages.contains(message); }, timeoutMs);
    }

    bool waitForLog(const QString &fragment, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return logged(fragment) > 0; }, timeoutMs);
    }

    int logged(const QString &fragment) const
    {
        // Counts log lines, not occurrences within a line, over the whole life of the current
        // module. A fragment must therefore be long enough to tell one device or one kind of mail
        // from another.
        int n = 0;
        for (const QString &line : module->meMsg().lines())
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }

    // The offline mail as the mail sender logs it.
    QString offlineMail(const QString &name) const
    {
        return QStringLiteral("Sendmail: %1, Alarm Vyk-Veridane-Visual, Veridane %2 ist Offline")
            .arg(recipient, name);
    }

    // The rows once every queued row is written.
    QList<SensorRow> sensorRows(int key)
    {
        // Rows are queued and written later, so a query made right after a message could miss the
        // row that belongs to it.
        EXPECT_TRUE(waitForRowsWritten(*module));
        // A new transaction for each call, so that it sees what the module has committed since the
        // last one.
        fb::Transaction tr = folder.database().begin();
        QList<SensorRow> rows;
        // A null GEHT means the event has not ended, which becomes open. Rows that came at the
        // same moment are ordered by input and type, so an alarm and a warning raised by one value
        // are listed as {1,1} before {1,3}.
        for (const fb::Row &r : tr.query(QStringLiteral("SELECT EINGANG_ID, TYP, GEHT FROM "
                                                        "LOGGING_SENSOR WHERE VERIDANE_ID = ? "
                                                        "ORDER BY KOMMT, EINGANG_ID, TYP"),
                                         {key}))
            rows << SensorRow{r[0].toInt(), r[1].toInt(), fb::isNull(r[2])};
        return rows;
    }

    QString state(int position) const { return module->VeridaneList()[position].State.toText(); }

    // Commands the simulator took, as "<letter> <pause ms>".
    static QStringList commands(ControllerSim &sim)
    {
        // The first line of the reply is its status and is skipped. The others hold time, letter
        // and pause, so "5000 V 210" becomes "V 210". Reading does not empty the simulator's list;
        // a test that wants only later commands sends CLEAR first.
        QStringList out;
        for (const QString &line : sim.command(QStringLiteral("COMMANDS")).mid(1)) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() >= 3)
                out << f[1] + QLatin1Char(' ') + f[2];
        }
        return out;
    }

    // A connected controller on a simulator that prints and answers nothing unless told to.
    std::unique_ptr<ControllerSim> startSilentController()
    {
        auto sim = startSim({"--tcp", "0"});
        // Silenced before the module starts, so no automatic line can reach the device; the tests
        // that use this decide on each line and count on it.
        EXPECT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
        addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
        startModule();
        EXPECT_TRUE(waitFor("0,Update,IPPortConnect;"));
        return sim;
    }

    // Waits until the online controller has had its firmware and memory queries answered.
    void bringOnline(int position = 0)
    {
        // Messages name a device by its position in the list, starting at 0, whereas the database
        // rows use its key, which is 1 for the first device here.
        const QString p = QString::number(position);
        ASSERT_TRUE(waitFor(p + ",Update,State,Online;"));
        ASSERT_TRUE(waitFor(p + ",Update,Memory,25;"));
        // Waited for last, because lines that arrive during a query are used up by the query and
        // give no value. Once this value is there, both queries are over.
        ASSERT_TRUE(waitFor(p + ",Update,Value,1,20.000;"));
    }

    // Declared first and so destroyed last: the folder and its database outlive the module that
    // works in them.
    ProgramFolderFixture folder;
    std::unique_ptr<TVeriDane_Srv> module;
    QStringList messages;
};

} // namespace

TEST_F(DeviceLinkTest, TcpControllerComesOnlineAndAnswersItsQueries)
{
    auto sim = startSim({"--tcp", "0", "--pause", "200"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    ASSERT_TRUE(waitFor("0,Update,IPPortConnect;"));
    bringOnline();
    // Each message is sent on a change only, although the simulator repeats its display lines
    // every 400 ms.
    const QStringList expected{"0,Update,State,Online;", "0,Update,Firmware,veridaneI V28 EN;",
                               "0,Update,Memory,25;", "0,Update,Value,1,20.000;"};
    QTest::qWait(500); // more display blocks: nothing is reported twice
    for (const QString &m : expected)
        EXPECT_EQ(messages.count(m), 1) << m.toStdString();
    // The first text puts the device online, and only then is the firmware asked for, so the
    // client learns the state first.
    EXPECT_LT(messages.indexOf("0,Update,State,Online;"),
              messages.indexOf("0,Update,Firmware,veridaneI V28 EN;"));
    const service::RVeridane device = module->VeridaneList()[0];
    EXPECT_EQ(device.FW_Typ, tComputerTyp::ctVeridaneI);
    EXPECT_EQ(device.FW_Version, 28);
    EXPECT_EQ(device.FW_Language, tFirmwareLanguage::flEnglish);
    EXPECT_EQ(logged(QStringLiteral("Sende DV zu Gerät über IPPort: 0")), 1);
    EXPECT_EQ(logged(QStringLiteral("Sende DI zu Gerät über IPPort: 0")), 1);
    EXPECT_EQ(logged(QStringLiteral("Sendmail: %1, Alarm Vyk-Veridane-Visual, Veridane Riff ist "
                                    "Online")
                         .arg(recipient)),
              1);
    // Each command with the device's send time-out between its letters.
    const QStringList taken = commands(*sim);
    // A command is two letters sent with a pause between them, and the simulator notes the second
    // letter with the pause it measured: "DV" appears as "V 200" or more.
    ASSERT_EQ(taken.size(), 2);
    EXPECT_TRUE(taken[0].startsWith("V ") && taken[1].startsWith("I "))
        << taken.join('|').toStdString();
    for (const QString &c : taken)
        EXPECT_GE(c.section(' ', 1).toInt(), 200) << c.toStdString();
    EXPECT_EQ(sim->command(QStringLiteral("VIOLATIONS")).value(0), QStringLiteral("OK 0"));
    EXPECT_TRUE(sensorRows(1).isEmpty()); // going online ends no offline row: none was open
    // The two timers change roles: reconnecting ends once text arrives, and from then on the
    // watchdog for missing data runs.
    EXPECT_FALSE(module->VeridaneComponentsList()[0].tiReconnect->isActive());
    EXPECT_TRUE(module->VeridaneComponentsList()[0].tiCheckReceivingData->isActive());
}

TEST_F(DeviceLinkTest, ClosedConnectionGoesOfflineOnceAndReconnects)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    bringOnline();
    // Shortened before the link is cut, so that three refused attempts fit into the five seconds
    // waited for below.
    module->VeridaneComponentsList()[0].tiReconnect->setInterval(300);
    ASSERT_TRUE(sim->set(QStringLiteral("OFF")));
    ASSERT_TRUE(waitFor("0,Update,IPPortDisconnect;"));
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    // The version is emptied on going offline, and that makes the module ask for it again after
    // the reconnect.
    EXPECT_TRUE(module->VeridaneList()[0].VeridaneVersion.toText().isEmpty());
    EXPECT_EQ(module->VeridaneList()[0].Inputs[0].Status.text(), QStringLiteral("x"));
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, true}}));
    EXPECT_EQ(logged(offlineMail(QStringLiteral("Riff"))), 1);
    // Refused connects every reconnect step: still one outage, one row, one mail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged("ReconnectTimer ID:0") >= 3; }, 5000));
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, true}}));
    EXPECT_EQ(logged(offlineMail(QStringLiteral("Riff"))), 1);
    EXPECT_EQ(messages.count("0,Update,IPPortDisconnect;"), 1);
    // Back on: connected again, queried again, the offline row closed.
    const int connects = int(messages.count("0,Update,IPPortConnect;"));
    // The connect count was taken just before this, so exactly one further connect is expected,
    // however many attempts were refused in between.
    ASSERT_TRUE(sim->set(QStringLiteral("ON")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages.count("0,Update,IPPortConnect;") == connects + 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages.count("0,Update,Firmware,veridaneI V28 EN;") == 2; }, 5000));
    EXPECT_EQ(state(0), QStringLiteral("Online"));
    // Coming back fills GEHT in the existing row; no second row is written for the same outage.
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, false}}));
}

TEST_F(DeviceLinkTest, ErrorGoesOutBeforeTheDisconnectionWhateverTheOrderOfEvents)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    bringOnline();

    // The error while connected: reported, then the connection is closed and handled.
    const qsizetype from = messages.size();
    // The handler is called directly and no event loop runs before the list is read, so both
    // messages must have been sent within this one call. That fixes their order independently of
    // the socket's own signals.
    module->Links().ipwIPPortError(0, 7, QStringLiteral("network failure"));
    const QStringList after = messages.mid(from);
    ASSERT_GE(after.size(), 2);
    EXPECT_EQ(after[0], QStringLiteral("0,Update,IPPortError;"));
    EXPECT_EQ(after[1], QStringLiteral("0,Update,IPPortDisconnect;"));
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    EXPECT_TRUE(module->VeridaneList()[0].Inputs[0].Value.isEmpty());
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, true}}));
    EXPECT_EQ(logged(offlineMail(QStringLiteral("Riff"))), 1);
    EXPECT_TRUE(module->VeridaneComponentsList()[0].tiReconnect->isActive());

    // The disconnection first, the error after it: the device stays offline.
    module->Links().ReconnectTimer(0);
    // The state is polled rather than the Online message, since the message from the first
    // connection is still in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state(0) == QStringLiteral("Online"); }, 8000));
    ASSERT_TRUE(sim->set(QStringLiteral("CLOSE")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.count("0,Update,IPPortDisconnect;") == 2; }, 5000));
    // The device is offline already, so a late error is passed on to the clients but must open no
    // further row and send no further mail.
    module->Links().ipwIPPortError(0, 7, QStringLiteral("late error"));
    EXPECT_EQ(messages.last(), QStringLiteral("0,Update,IPPortError;"));
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    // Two outages, oldest first: the first was ended by the reconnect, the second is still open.
    // The mail count below follows the same rule of one for each outage.
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, false}, {0, 0, true}}));
    EXPECT_EQ(logged(offlineMail(QStringLiteral("Riff"))), 2);
}

TEST_F(DeviceLinkTest, AResetByTheDeviceIsAnErrorThenADisconnection)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    bringOnline();
    module->VeridaneComponentsList()[0].tiReconnect->setInterval(300);

    const qsizetype from = messages.size();
    ASSERT_TRUE(sim->set(QStringLiteral("RESET")));
    ASSERT_TRUE(waitFor("0,Update,IPPortDisconnect;"));
    QStringList link;
    // Value and input messages may be mixed in, so only link, state and firmware messages are
    // compared. The list holds no State message: clients are told of the loss by IPPortDisconnect
    // alone.
    for (const QString &m : messages.mid(from))
        if (m.contains(QLatin1String(",IPPort")) || m.contains(QLatin1String(",State,")) ||
            m.contains(QLatin1String(",Firmware,")))
            link.append(m);
    EXPECT_EQ(link, (QStringList{"0,Update,IPPortError;", "0,Update,IPPortDisconnect;"}));
    // The same code 7 that the previous test passes in by hand, here raised by a real reset of the
    // connection.
    EXPECT_EQ(logged("ipwIPPortError 7 Connection reset by peer"), 1);
    EXPECT_TRUE(module->VeridaneList()[0].VeridaneVersion.toText().isEmpty());
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    // And it comes back: the reconnect step links again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages.count("0,Update,Firmware,veridaneI V28 EN;") == 2; }, 8000));
}

TEST_F(DeviceLinkTest, WatchdogDropsASilentConnectionTellingTheClientsAndMailingOnce)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    module->Mails().tiSuspendEMail().stop();
    bringOnline();
    QTimer *watchdog = module->VeridaneComponentsList()[0].tiCheckReceivingData;
    // Shortened only after the device is online, so the time-out cannot cut off the start. The
    // simulator then goes silent but keeps the connection open, which leaves the watchdog as the
    // only thing that can notice.
    watchdog->setInterval(400);
    watchdog->start();
    ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    ASSERT_TRUE(waitForLog(QStringLiteral("tiCheckReceivingDataTimer: ID:0")));
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, true}}));
    // Closed, then connected again after the pause; still armed for the next silence.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.count("0,Update,IPPortConnect;") == 2; }, 5000));
    // As a dropped link is told, once: the close finds the device offline already.
    EXPECT_EQ(messages.count("0,Update,IPPortDisconnect;"), 1);
    EXPECT_EQ(logged(offlineMail(QStringLiteral("Riff"))), 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logged("tiCheckReceivingDataTimer: ID:0") >= 2; }, 5000));
    // The new connection stays silent too, so the watchdog fires again. The device has not been
    // online in between, hence no new row, message or mail.
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, true}})); // one outage, one row
    EXPECT_EQ(messages.count("0,Update,IPPortDisconnect;"), 1);
    EXPECT_EQ(logged(offlineMail(QStringLiteral("Riff"))), 1);
}

TEST_F(DeviceLinkTest, ConnectThatGetsNoAnswerGivesUpAfterFiveSeconds)
{
    // A listening socket whose backlog is full: the next connect gets no answer at all.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // A plain socket is used because a QTcpServer would accept connections from the event loop and
    // empty the queue again.
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    quint16 port = 0;
    // Another process can take the port between the search and the bind, so up to 50 ports are
    // tried. The variable port stays 0 until a bind succeeds, which ends the loop.
    for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
        address.sin_port = htons(testing_support::freeStorablePort());
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            port = ntohs(address.sin_port);
    }
    ASSERT_NE(port, 0);
    // Nothing ever calls accept, so connections that are made stay in the queue, and the smallest
    // backlog is soon full.
    ASSERT_EQ(::listen(listener, 0), 0);
    QTcpSocket filler;
    filler.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(filler.waitForConnected(2000));
    QTcpSocket filler2;
    filler2.connectToHost(QHostAddress::LocalHost, port);
    // The result is ignored on purpose: this second connect may itself go unanswered, and it
    // serves only to fill the queue.
    filler2.waitForConnected(500);

    addController(1, QStringLiteral("Stumm"), 0, port);
    startModule();
    // Eight seconds leave room for the module's own limit of five. Afterwards the socket must be
    // unconnected and the reconnect timer running, or the device would never be tried again.
    ASSERT_TRUE(waitForLog(QStringLiteral("ID:0, ipwIPPortConnected 6 connect timed out"), 8000))
        << module->meMsg().lines().join('\n').toStdString();
    EXPECT_TRUE(module->VeridaneComponentsList()[0].tiReconnect->isActive());
    EXPECT_EQ(module->VeridaneComponentsList()[0].IPPort->state(),
              QAbstractSocket::UnconnectedState);
    ::close(listener);
}

TEST_F(DeviceLinkTest, SerialControllerOverAPseudoTerminal)
{
    SerialLinePair line(folder.path());
    ASSERT_TRUE(line.isReady());
    auto sim = startSim({"--serial", line.deviceEnd(), "--pause", "500"});
    // The name pattern points into the program folder, which the line pair was also given, so com
    // port 3 of the device opens the pseudo-terminal and no real port. It has to be saved before
    // the module starts.
    folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
    folder.saveSettings();
    addController(1, QStringLiteral("Seriell"), 3, 0);
    startModule();
    ASSERT_TRUE(waitFor("0,Update,IPPortConnect;"));
    // Opening a serial port succeeds with nobody at the other end, so the reconnect timer keeps
    // running until text proves that a controller is there.
    EXPECT_TRUE(module->VeridaneComponentsList()[0].tiReconnect->isActive());
    bringOnline();
    // The first text stops the reconnect timer of a controller.
    EXPECT_FALSE(module->VeridaneComponentsList()[0].tiReconnect->isActive());
    EXPECT_EQ(logged(QStringLiteral("Sende DV zu Gerät über ComPort: 0")), 1);
    const QStringList taken = commands(*sim);
    ASSERT_EQ(taken.size(), 2);
    for (const QString &c : taken)
        EXPECT_GE(c.section(' ', 1).toInt(), 500) << c.toStdString();

    // A line end that comes later completes the line; the first line goes on at once.
    ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    // RAW takes hexadecimal, which allows line ends and half lines to be sent. The first line
    // gives 21.000 at once; the rest, "E1 (Te )   2", stays in ComRecStr until "2.5" and a line
    // end turn it into 22.500.
    ASSERT_TRUE(sim->set(QStringLiteral("RAW %1").arg(
        QString::fromLatin1(QByteArray("E1 (Te )   21.0\r\nE1 (Te )   2").toHex()))));
    ASSERT_TRUE(waitFor("0,Update,Value,1,21.000;"));
    QTest::qWait(300);
    EXPECT_TRUE(module->VeridaneList()[0].ComRecStr == QStringLiteral("E1 (Te )   2"));
    ASSERT_TRUE(
        sim->set(QStringLiteral("RAW %1").arg(QString::fromLatin1(QByteArray("2.5\r\n").toHex()))));
    ASSERT_TRUE(waitFor("0,Update,Value,1,22.500;"));
    // An overlong line goes as a whole.
    const QByteArray endless = QByteArray(17000, 'B') + "E1 (Te )   24.0\r\n";
    // The input line at the end of the 17000 characters belongs to the same overlong line and must
    // vanish with it. The 25.0 sent afterwards shows that reading goes on, and since it comes
    // later, its arrival makes the missing 24.0 conclusive.
    ASSERT_TRUE(sim->set(QStringLiteral("RAW %1").arg(QString::fromLatin1(endless.toHex()))));
    ASSERT_TRUE(sim->set(QStringLiteral("SEND E1 (Te )   25.0")));
    ASSERT_TRUE(waitFor("0,Update,Value,1,25.000;"));
    EXPECT_FALSE(messages.contains("0,Update,Value,1,24.000;"));
    EXPECT_EQ(logged(QStringLiteral("characters without a line end dropped")), 1);

    // A pulled cable: offline with its row and mail; the port is retried.
    line.pull();
    // Serial devices use the same IPPort messages towards the clients as TCP devices.
    ASSERT_TRUE(waitFor("0,Update,IPPortDisconnect;"));
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, true}}));
    EXPECT_EQ(logged(offlineMail(QStringLiteral("Seriell"))), 1);
    EXPECT_TRUE(module->VeridaneComponentsList()[0].tiReconnect->isActive());
    EXPECT_FALSE(module->VeridaneComponentsList()[0].ComPort->isOpen());
}

TEST_F(DeviceLinkTest, SilentSerialPortIsReopenedByEachReconnectStepWithoutMail)
{
    SerialLinePair line(folder.path());
    ASSERT_TRUE(line.isReady());
    auto sim = startSim({"--serial", line.deviceEnd()});
    ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
    folder.saveSettings();
    addController(1, QStringLiteral("Stumm"), 3, 0);
    startModule();
    ASSERT_TRUE(waitFor("0,Update,IPPortConnect;"));
    QTimer *reconnect = module->VeridaneComponentsList()[0].tiReconnect;
    // Opening the port alone does not stop this timer, so a silent line is closed and reopened at
    // each step. Three connects are the first opening and two reopenings, which matches the two
    // closes expected in the log.
    reconnect->setInterval(300);
    reconnect->start();
    // Each step closes the port, pauses and opens it again; the device was never online, so
    // the close tells nobody.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.count("0,Update,IPPortConnect;") >= 3; }, 8000));
    EXPECT_GE(logged(QStringLiteral("ID:0, ApdComPortPortClose")), 2);
    EXPECT_EQ(messages.count("0,Update,IPPortDisconnect;"), 0);
    EXPECT_EQ(logged(QStringLiteral("Sendmail:")), 0);
    EXPECT_TRUE(sensorRows(1).isEmpty());
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    EXPECT_TRUE(module->VeridaneComponentsList()[0].ComPort->isOpen() || reconnect->isActive());
}

TEST_F(DeviceLinkTest, FirmwareQueryIsGivenUpWithItsSixthLineAndAskedAgain)
{
    // The simulator answers no command: every line here is sent by hand.
    auto sim = startSilentController();
    // Any text starts the firmware query. This first line is spent on that and does not count
    // towards the six.
    ASSERT_TRUE(sim->set(QStringLiteral("SEND E1 (Te )   21.0")));
    ASSERT_TRUE(waitForLog(QStringLiteral("ID:0, CheckReceivedText, Send DV")));
    // An answer without a family word is only one more line for the query.
    ASSERT_TRUE(sim->set(QStringLiteral("SEND Regler V28")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Check Version: 0, Count: 0, Text: Regler V28")));
    // The line without a family word was number 0, and these five, 22.0 to 26.0, are numbers 1 to
    // 5. Waiting for each log entry before sending the next keeps the count exact; after the sixth
    // line CheckVersion is false.
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(sim->set(QStringLiteral("SEND E1 (Te )   2%1.0").arg(n + 1)));
        ASSERT_TRUE(waitForLog(QStringLiteral("Check Version: 0, Count: %1, Text: E1").arg(n)));
    }
    EXPECT_FALSE(module->VeridaneList()[0].CheckVersion);
    // The next line is queued again, and it asks once more instead of being evaluated.
    ASSERT_TRUE(sim->set(QStringLiteral("SEND E1 (Te )   27.0")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logged(QStringLiteral("Sende DV zu Gerät über IPPort: 0")) == 2; }, 5000));
    EXPECT_TRUE(module->VeridaneList()[0].CheckVersion);
    // None of the lines may have become a value: they were used up by the query or by asking for
    // it.
    for (const QString &m : messages)
        EXPECT_FALSE(m.startsWith("0,Update,Value,") || m.startsWith("0,Update,Firmware,"))
            << m.toStdString();
    EXPECT_TRUE(module->VeridaneList()[0].VeridaneVersion.toText().isEmpty());
}

TEST_F(DeviceLinkTest, ClearMemoryPausesAndAsksForTheMemoryAgain)
{
    auto sim = startSim({"--tcp", "0", "--pause", "200"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    bringOnline();
    // Sets a level other than 0, so the 0 awaited below can only come from the clearing.
    ASSERT_TRUE(sim->set(QStringLiteral("MEMORY 60")));
    sim->set(QStringLiteral("CLEAR"));
    // The position -1 stands for no single device and still reaches the one in the list, whereas
    // 5, used at the end, matches nothing and is not even logged.
    module->Protocol().ClearMemory(-1);
    EXPECT_EQ(logged(QStringLiteral("ClearMemory ID:-1")), 1);
    // "DL" empties the device memory; the next line asks "DI" again, at least 2 x 200 ms on.
    ASSERT_TRUE(waitFor("0,Update,Memory,0;"));
    const QStringList taken = commands(*sim);
    ASSERT_EQ(taken.size(), 2) << taken.join('|').toStdString();
    EXPECT_TRUE(taken[0].startsWith("L ") && taken[1].startsWith("I "));
    EXPECT_GE(taken[0].section(' ', 1).toInt(), 200);
    const QStringList times = sim->command(QStringLiteral("COMMANDS")).mid(1);
    // The times are those of the second letters. Between them lie the wait of 2 x 200 ms after
    // "DL" and the 200 ms between the letters of "DI", 600 ms in all.
    EXPECT_GE(times[1].section(' ', 0, 0).toInt() - times[0].section(' ', 0, 0).toInt(),
              2 * 200 + 200);
    module->Protocol().ClearMemory(5); // no such device: nothing
    EXPECT_EQ(logged(QStringLiteral("ClearMemory ID:5")), 0);
}

TEST_F(DeviceLinkTest, AFloodOfClearMemoryRequestsQueuesOneAndADownloadFollowsAtOnce)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    bringOnline();
    sim->set(QStringLiteral("CLEAR"));
    // 40 frames of 500 requests make 20000, handed straight to the message handler with no event
    // loop in between, so nothing can be sent while they pile up.
    const QString flood = QStringLiteral("0,ClearMemory;").repeated(500);
    for (int frame = 0; frame < 40; ++frame)
        module->ClientLink().TcpMsgServerMsgData(flood, QStringLiteral("127.0.0.1"), 1);
    // A "DL" that is still waiting makes further ones superfluous; they are logged and dropped
    // instead of queued.
    EXPECT_GT(logged(QStringLiteral("DL waits to be sent already")), 0);
    module->ClientLink().TcpMsgServerMsgData(QStringLiteral("0,StartDownload,;"),
                                             QStringLiteral("127.0.0.1"), 1);
    // "DL" with its pause is ahead of "DS", nothing more.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return commands(*sim).filter(QRegularExpression("^S ")).size() == 1; }, 10000))
        << commands(*sim).join('|').toStdString();
    EXPECT_EQ(commands(*sim).first().left(2), QStringLiteral("L "));
    // Each "DL" costs a pause, so a queue of thousands would hold up the download far beyond the
    // ten seconds allowed above.
    EXPECT_LE(commands(*sim).filter(QRegularExpression("^L ")).size(), 2);
}

TEST_F(DeviceLinkTest, TenNoControlLinesGiveConfigurationAndOneMail)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    bringOnline();
    ASSERT_TRUE(sim->set(QStringLiteral("MODE NOCONTROL")));
    ASSERT_TRUE(waitFor("0,Update,State,Konfiguration;"));
    // More lines of the same kind arrive in this time; neither the state nor the mail may be
    // repeated for them.
    QTest::qWait(500);
    EXPECT_EQ(messages.count("0,Update,State,Konfiguration;"), 1);
    EXPECT_EQ(logged(QStringLiteral("Sendmail: %1, Alarm Vyk-Veridane-Visual, Veridane Riff ist "
                                    "schon länger wie 10 Minuten im Konfigurationsmodus")
                         .arg(recipient)),
              1);
    ASSERT_TRUE(sim->set(QStringLiteral("MODE NORMAL")));
    // The second Online message is the return from configuration; the first dates from the start.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.count("0,Update,State,Online;") == 2; }, 5000));
    ASSERT_TRUE(waitFor("0,Update,AlarmWarnung,OK;"));
}

TEST_F(DeviceLinkTest, AlarmsAndWarningsAreLoggedReportedAndMailed)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    setHighLimits(1, 1, 25.0, 0.5, 24.0, 1.0);
    startModule();
    bringOnline();
    ASSERT_TRUE(waitFor("0,Update,AlarmWarnung,OK;"));
    EXPECT_TRUE(sensorRows(1).isEmpty());
    // The text follows directly after the device name, so "Vyk-Veridane-Visual: ..." does not
    // match mails that begin with "ALARM" or "WARNUNG". That is how the normalised mails are told
    // from the raising ones.
    const auto mails = [&](const QString &subject, const QString &text) {
        return logged(QStringLiteral("Sendmail: %1, %2 Vyk-Veridane-Visual, Riff: %3")
                          .arg(recipient, subject, text));
    };
    const QString above = QStringLiteral("Aktueller Wert von Temperatur 26.00 \u00b0C. Der Wert "
                                         "ist über die Marke von %1 gestiegen!");

    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 26.0")));
    ASSERT_TRUE(waitFor("0,Update,AlarmWarnung,Alarm;"));
    const qsizetype value = messages.indexOf("0,Update,Value,1,26.000;");
    ASSERT_GE(value, 0);
    // One value of 26.0 passes both limits, 25 and 24. The client gets the value, then each limit,
    // then the overall state, with nothing in between.
    EXPECT_EQ(messages.mid(value, 4),
              (QStringList{"0,Update,Value,1,26.000;", "0,Update,Alarm,1,1;",
                           "0,Update,Warnung,1,1;", "0,Update,AlarmWarnung,Alarm;"}));
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{1, 1, true}, {1, 3, true}}));
    EXPECT_EQ(mails("Alarm", "ALARM Vyk-Veridane-Visual: Datum/Zeit: "), 1);
    EXPECT_EQ(logged(above.arg("25.00")), 1);
    EXPECT_EQ(mails("Warnung", "WARNUNG Vyk-Veridane-Visual: Datum/Zeit: "), 1);
    EXPECT_EQ(logged(above.arg("24.00")), 1);

    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS *")));
    ASSERT_TRUE(waitFor("0,Update,InputStatus,1,*;"));
    // The status character raises an event of its own, type 5, beside the limit alarm of type 1
    // and the warning of type 3, which both stay open.
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{1, 1, true}, {1, 3, true}, {1, 5, true}}));
    EXPECT_EQ(mails("Alarm", "ALARM Veridane-Hardware: Datum/Zeit: "), 1);

    // Back within both hystereses, then below them with the hardware alarm gone: every row
    // closed, one normalised mail each.
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 24.5")));
    // Waited for, so that 24.5 has been evaluated on its own before the next changes. 22.9 then
    // lies below both 24.5 and 23.
    ASSERT_TRUE(waitFor("0,Update,Value,1,24.500;"));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS BLANK")));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 22.9")));
    // The second OK, as the first was sent at the start. It comes only when no event of the input
    // is left.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.count("0,Update,AlarmWarnung,OK;") == 2; }, 5000));
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{1, 1, false}, {1, 3, false}, {1, 5, false}}));
    EXPECT_EQ(messages.count("0,Update,Alarm,1,0;"), 2); // the first line's report and this one
    EXPECT_EQ(logged(QStringLiteral("Der Wert hat sich wieder normalisiert!")), 3);
    EXPECT_EQ(mails("Alarm", "Vyk-Veridane-Visual: Datum/Zeit: "), 2); // hardware and limit
    EXPECT_EQ(mails("Warnung", "Vyk-Veridane-Visual: Datum/Zeit: "), 1);
}

TEST_F(DeviceLinkTest, AnEndlessLineIsDroppedAndTheNextLineIsRead)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    bringOnline();
    ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    // The whole line goes, up to its end, even the part after the limit that looks like an
    // input line.
    const QByteArray endless = QByteArray(20000, 'A') + "E1 (Te )   22.0\r\n";
    // Unlike in the serial test, this input comes through the TCP socket; the same rule for
    // overlong lines has to hold there.
    ASSERT_TRUE(sim->set(QStringLiteral("RAW %1").arg(QString::fromLatin1(endless.toHex()))));
    ASSERT_TRUE(waitForLog(QStringLiteral("characters without a line end dropped")));
    ASSERT_TRUE(sim->set(QStringLiteral("SEND E1 (Te )   23.0")));
    ASSERT_TRUE(waitFor("0,Update,Value,1,23.000;"));
    EXPECT_FALSE(messages.contains("0,Update,Value,1,22.000;"));
}

TEST_F(DeviceLinkTest, OfflineSwitchOpensNoLinkAndOnlyRearmsTheReconnectStep)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule(true);
    // Called by hand instead of waiting for the timer. With the offline switch set the step must
    // start the timer again without touching the network, and the simulator still reports that it
    // is waiting.
    module->Links().ReconnectTimer(0);
    EXPECT_TRUE(module->VeridaneComponentsList()[0].tiReconnect->isActive());
    QTest::qWait(300);
    EXPECT_EQ(sim->command(QStringLiteral("LINK")).value(0), QStringLiteral("OK waiting"));
    EXPECT_FALSE(messages.contains("0,Update,IPPortConnect;"));
}

TEST_F(DeviceLinkTest, ReloadFreesTheLinksWithoutMailsInItsWindow)
{
    auto sim = startSim({"--tcp", "0"});
    addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
    startModule();
    bringOnline();
    // Freeing the links takes the device offline, so a row is opened, but a reload is no outage
    // and sends no mail.
    module->ClearProperty();
    EXPECT_EQ(module->VeridaneList().Count(), 0);
    EXPECT_EQ(logged(offlineMail(QStringLiteral("Riff"))), 0);
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, true}}));
    ASSERT_TRUE(createPropertiesAndWait(*module));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.count("0,Update,State,Online;") == 2; }, 5000));
    // The row opened by ClearProperty is closed by the newly built device, so the open event is
    // carried over a reload by the database.
    EXPECT_EQ(sensorRows(1), (QList<SensorRow>{{0, 0, false}}));
}

TEST_F(DeviceLinkTest, NoControlLeavesAnOfflineDeviceOfflineUntilAnotherLine)
{
    auto sim = startSilentController();
    ASSERT_TRUE(sim->set(QStringLiteral("SEND  NO CONTROL ")));
    ASSERT_TRUE(waitForLog(QStringLiteral("HandleReceivedText  NO CONTROL")));
    // This text alone does not count as a sign of life for an offline device; the ordinary input
    // line sent next does.
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    ASSERT_TRUE(sim->set(QStringLiteral("SEND E1 (Te )   20.0")));
    ASSERT_TRUE(waitFor("0,Update,State,Online;"));
}

TEST_F(DeviceLinkTest, OnlyVeridaneIFrom28IsAskedForItsMemoryAndAgainHourly)
{
    struct Case
    {
        const char *firmware;
        bool asked;
    };
    // Both runs share one fixture, so each has to clear away the messages, the device row and the
    // module of the one before.
    for (const Case c : {Case{"veridaneI V27 EN", false}, Case{"veridaneI V28 DE", true}}) {
        SCOPED_TRACE(c.firmware);
        messages.clear();
        auto sim = startSim({"--tcp", "0", "--firmware", c.firmware});
        {
            // The same key is added again below, so the device of the previous run has to be gone
            // first.
            fb::Transaction tr = folder.database().begin();
            tr.execute(QStringLiteral("DELETE FROM VERIDANE"));
            tr.commit();
        }
        addController(1, QStringLiteral("Riff"), 0, sim->tcpPort());
        startModule();
        ASSERT_TRUE(waitFor(QStringLiteral("0,Update,Firmware,%1;").arg(c.firmware)));
        ASSERT_TRUE(waitFor("0,Update,Value,1,20.000;"));
        QTest::qWait(1000);
        EXPECT_EQ(logged(QStringLiteral("Sende DI")), c.asked ? 1 : 0);
        // Runs the hourly step directly. The count goes from 1 to 2 for V28 and stays 0 for V27.
        module->Protocol().tiHoursTimer();
        QTest::qWait(1500);
        EXPECT_EQ(logged(QStringLiteral("Sende DI")), c.asked ? 2 : 0);
        EXPECT_EQ(messages.count("0,Update,Memory,25;"), c.asked ? 2 : 0);
        module->ServiceShutdown();
        // The log belongs to the module, so the next run counts from zero. The module also has to
        // go before the simulator, which ends with this pass of the loop.
        module.reset();
    }
}

// A converter that takes the connection and has no sensor behind it: asked every five seconds,
// the sensor stays offline without a mail until its first valid reply.
TEST_F(DeviceLinkTest, OzoneSensorBehindASilentConverterStaysOfflineUntilItAnswers)
{
    QTcpServer converter;
    ASSERT_TRUE(testing_support::listenOnStorablePort(converter));
    folder.addDevice(1, QStringLiteral("Ozon"), 0, QStringLiteral("127.0.0.1"),
                     converter.serverPort(), true, 2);
    folder.setInput(1, 1, true, QStringLiteral("Ozon"), QStringLiteral("mg/l"));
    startModule();
    // The converter's TCP connection is up, but that says nothing about the sensor, so this
    // message comes without the device being online.
    ASSERT_TRUE(waitFor("0,Update,IPPortConnect;"));
    ASSERT_TRUE(converter.hasPendingConnections() || converter.waitForNewConnection(1000));
    QTcpSocket *link = converter.nextPendingConnection();
    ASSERT_TRUE(link);
    const QByteArray request = QByteArray::fromHex("010300000006c5c8");
    QByteArray asked;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // TCP may deliver a request in pieces, so the bytes are collected and searched as a
            // whole. Two requests five seconds apart fit into the 15 seconds.
            asked += link->readAll();
            return asked.count(request) >= 2;
        },
        15000));
    EXPECT_FALSE(messages.contains("0,Update,CorvikOnline;"));
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    EXPECT_EQ(logged(QStringLiteral("ist Online")), 0);
    // The watchdog runs: a converter that never answers is connected again after its time.
    EXPECT_TRUE(module->VeridaneComponentsList()[0].tiCheckReceivingData->isActive());

    // The sensor answers the next request: online, with its value.
    asked.clear();
    // Waits for a new request, so that the reply written next answers a question that is still
    // open.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            asked += link->readAll();
            return asked.contains(request);
        },
        10000));
    QByteArray reply = QByteArray::fromHex("01030C0041096000000000000000000000");
    // The last two of the 17 bytes only hold the place of the checksum. They are cut off and the
    // checksum is computed over the remaining 15, then appended low byte first as Modbus RTU
    // requires.
    reply.chop(2);
    const quint16 crc = sensor_units::crc16Modbus(reply);
    reply += char(crc & 0xff);
    reply += char(crc >> 8);
    link->write(reply);
    ASSERT_TRUE(waitFor("0,Update,CorvikOnline;"));
    EXPECT_TRUE(waitFor("0,Update,Value,1,0.065;"));
    EXPECT_EQ(state(0), QStringLiteral("Online"));
}

TEST_F(DeviceLinkTest, ClimateUnitThatTricklesItsAnswerIsCutAfterOneSecondAndPolledAgain)
{
    // The answer keeps arriving bit by bit, so a limit on silence would not end it; only a limit
    // on the whole answer does.
    testing_support::StreamingHttpPeer unit(std::chrono::milliseconds(500));
    // The port is part of the address here and the port field stays 0, unlike for the TCP devices
    // above.
    folder.addDevice(1, QStringLiteral("Klima"), 0, QStringLiteral("127.0.0.1:%1").arg(unit.port()),
                     0, true, 1);
    startModule();
    // Shortened so that the first poll and the one after the cut come soon.
    module->VeridaneComponentsList()[0].tiCorvikUpdate->setInterval(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.requests() == 1; }, 10000));
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.closedByClient() == 1; }, 10000));
    // Measured from the moment the first request was seen; three seconds give the one-second limit
    // room on a slow machine.
    EXPECT_LT(waited.elapsed(), 3000);
    EXPECT_TRUE(
        waitForLog(QStringLiteral("CorvikUpdateTimer ID:0: no whole answer within 1000 ms")));
    EXPECT_EQ(state(0), QStringLiteral("Offline"));
    // The poll is free again: the unit is asked on its next turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return unit.requests() == 2; }, 10000));
}
