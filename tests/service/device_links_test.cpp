// The device links alone, against real peers on loopback: a TCP server and a socat
// pseudo-terminal pair play the devices, and the units behind the links are a recorder of what
// the links hand on.

#include "link_objects.h"
#include "serial_line_pair.h"
#include "service/core/service_texts.h"
#include "service/device_configuration.h"
#include "service/device_links.h"
#include "service/epoll_socket_set.h"
#include "service/serial_link_transport.h"
#include "service/tcp_link_transport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace {

// Both sides of the mail check use this address: the constructor filters the mailing's debug lines
// by it, and mail() builds the expected line from it.
const QString recipient = QStringLiteral("wart@veridane.test");

enum class Link
{
    Tcp,
    Serial
};

const char *linkName(Link link)
{
    return link == Link::Tcp ? "TCP" : "serial";
}

// What a device sent so far, and when each piece arrived.
struct Peer
{
    QTcpSocket *socket = nullptr; // owned by the server
    // Set for a serial device, while a TCP device has its socket set instead; send() tells the two
    // apart by testing the socket for null.
    std::unique_ptr<QSerialPort> port;
    QByteArray received;
    // The times are milliseconds on the fixture's clock, one entry for each readyRead. Letters
    // that come in the same read share one time, which the command test relies on to see a pause
    // between them.
    QList<std::pair<qint64, QByteArray>> arrivals;
};

// Runs real DeviceLinks between devices on loopback and recorders. A test calls addDevice(), then
// open(), then send(); what comes back is read as plain strings from events (the callbacks),
// messages (to the clients), mailsSent and the log. Nothing is reset between the rounds of a test
// unless the test does so, and therefore most strings carry the device's position.
class DeviceLinksTest : public ::testing::Test
{
protected:
    DeviceLinksTest()
    {
        // logged() counts in the kept lines, so storing is switched on before anything is opened
        // or sent.
        kept.setStoring(true);
        QObject::connect(&clientLink, &ServiceClientLink::clientMessage,
                         [this](const QString &text) { messages << text; });
        // The mailing's other debug lines are left out, so the size of mailsSent is the number of
        // mails tried for this recipient.
        QObject::connect(&mails, &ServiceMailing::debugLine, [this](const QString &line) {
            if (line.startsWith(QStringLiteral("Sendmail: ") + recipient))
                mailsSent << line;
        });
        // A mail server that refuses: every mail fails at once and nothing waits at the end.
        QTcpServer closed;
        // Listening without a port number makes the system pick a free one. The server object ends
        // with the constructor, and from then on connections to that port are refused.
        closed.listen(QHostAddress::LocalHost);
        options.AktiveEMail = true;
        options.EMail_SMTP = QStringLiteral("127.0.0.1");
        options.EMail_Port = closed.serverPort();
        options.EMail_Recipient = recipient;
        // This has to listen before a device is added, because addDevice() copies the port number
        // into the device's row and its transport.
        server.listen(QHostAddress::LocalHost);
        clock.start();
        makeLinks(false);
    }

    ~DeviceLinksTest() override
    {
        // The body runs while every member still exists, so the devices' objects are quiesced
        // before the links and the devices themselves are destroyed.
        for (auto &objects : devices.objects)
            objects->quiesce();
    }

    // Builds the links with callbacks that write each call into events. A second call replaces the
    // links, so it must come before addDevice(), which hooks a device up to the links of that
    // moment.
    void makeLinks(bool offline)
    {
        // The callbacks are matched to the members of DeviceLinkEvents by their order alone. The
        // three that take a position and a record have the same signature, so the compiler would
        // accept them swapped.
        links = std::make_unique<DeviceLinks>(
            devices, log, clientLink, mails, offline,
            DeviceLinkEvents{
                [this](service::RVeridane &, int position, bool lineFlag, const QString &text) {
                    // The position is the second word, as in "text 0 line E2 (pH )   7.1";
                    // eventsOf() picks a device's events by that word. The text goes in last, so a
                    // percent sign in it can't be taken for a placeholder.
                    events << QStringLiteral("text %1 %2 %3")
                                  .arg(position)
                                  .arg(lineFlag ? "line" : "piece")
                                  .arg(text);
                },
                [this](int position, service::RVeridane &d) {
                    // Over TCP the collected bytes are read from AST, for the two serial callbacks
                    // below from ComRecStr, so a record also shows which buffer was filled.
                    record("ozoneTcp", position, d.AST);
                },
                [this](int position, service::RVeridane &d) {
                    record("ozoneSerial", position, d.ComRecStr);
                },
                [this](int position, service::RVeridane &d) {
                    record("chunks", position, d.ComRecStr);
                },
                [this](int position) {
                    events << QStringLiteral("timeoutUpload %1").arg(position);
                },
                [this](int key, int input, bool come, int type) {
                    // A sensor row names the device by its key and not by its position: the device
                    // at position 0 appears here as 10.
                    events << QStringLiteral("sensor %1 %2 %3 %4")
                                  .arg(key)
                                  .arg(input)
                                  .arg(come ? "come" : "go")
                                  .arg(type);
                }});
    }

    void record(const char *what, int position, const QString &buffer)
    {
        events << QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(position).arg(buffer);
    }

    // A device at the next position with its link and timers, hooked up but not opened.
    int addDevice(Link link, int type = 0)
    {
        // The new device's position is the count before it is added, so the first device of a test
        // has position 0 and a loop over both links uses 0 and 1.
        const int position = devices.list.Count();
        DeviceRow row;
        // Key and position differ, for instance key 12 at position 2, so an event that carries the
        // wrong one of the two does not match the expected text.
        row.VERIDANE_ID = 10 + position;
        row.BEZEICHNUNG = QStringLiteral("Riff%1").arg(position);
        row.GERAETE_TYP = type;
        auto objects = linkObjects();
        if (link == Link::Tcp) {
            row.IP_ADRESSE = QStringLiteral("127.0.0.1");
            row.PORT = server.serverPort();
            objects->host = row.IP_ADRESSE;
            objects->port = row.PORT;
            objects->link =
                std::make_unique<TcpLinkTransport>(sockets, objects->host, server.serverPort());
        } else {
            // Each serial pair gets a directory named after its position, which keeps the pairs of
            // several devices in one test apart.
            const QString dir = folder.filePath(QString::number(position));
            QDir().mkpath(dir);
            lines[position] = std::make_unique<SerialLinePair>(dir);
            EXPECT_TRUE(lines[position]->isReady());
            row.COMPORT = 3;
            objects->comNumber = row.COMPORT;
            // The transport opens the program's end of the pair by this path; the COM number above
            // is merely carried along in the row and the objects.
            objects->serialPath = lines[position]->programEnd();
            objects->link = std::make_unique<SerialLinkTransport>(objects->serialPath);
        }
        service::RVeridane device =
            deviceRecordFor(row, position, ServiceTexts::offline(), ServiceTexts::ok());
        // Milliseconds between the two letters of a command. The command test measures this pause
        // at the device's end and expects at least 100.
        device.SendTimeout = 100;
        service::RVeridaneComponents components;
        components.VeridaneID = row.VERIDANE_ID;
        // A plain pointer to a timer that the objects own. It stays valid when the objects are
        // moved into the list below, since the move hands over the owner and leaves the timer
        // where it is.
        components.tiReconnect = objects->tiReconnect.get();
        // The list, the components and the objects are indexed by the same position, so all three
        // get their entry before ConnectLinkSignals(), which is told nothing but that position.
        devices.list.Add(device);
        devices.components.Add(components);
        devices.objects.push_back(std::move(objects));
        links->ConnectLinkSignals(position);
        return position;
    }

    // Opens the device's link as a load does and takes the device's end of it.
    bool open(int position)
    {
        // The two texts are the log lines for a TCP and a serial link, and the links fill in the
        // %1. The tests look for the filled text in the log, or for its absence when offline.
        links->OpenLink(position, QStringLiteral("IPPort.Connect: %1"),
                        QStringLiteral("ComPort.Connect: %1"));
        // The handler below keeps this reference for as long as the device is connected. That
        // works because a std::map does not move its entries when others are added.
        Peer &peer = peers[position];
        QIODevice *end = nullptr;
        if (devices.Objects(position).isTcp()) {
            // The connection is completed by the event loop, so the server is polled while events
            // are processed. A false return ends the test through the ASSERT_TRUE around open().
            if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000))
                return false;
            peer.socket = server.nextPendingConnection();
            end = peer.socket;
        } else {
            peer.port = std::make_unique<QSerialPort>(lines.at(position)->deviceEnd());
            if (!peer.port->open(QIODevice::ReadWrite))
                return false;
            end = peer.port.get();
        }
        // One signal may stand for any number of bytes, so everything there is read and appended;
        // received is the whole stream and arrivals its pieces.
        QObject::connect(end, &QIODevice::readyRead, [this, &peer, end] {
            const QByteArray bytes = end->readAll();
            peer.received += bytes;
            peer.arrivals.append({clock.elapsed(), bytes});
        });
        // The device's end being connected does not yet mean that the links have noticed. The
        // message to the clients shows that they have, and tests may send from here on.
        return waitFor(QStringLiteral("%1,Update,IPPortConnect;").arg(position));
    }

    void send(int position, const QByteArray &bytes)
    {
        Peer &peer = peers.at(position);
        QIODevice *end = peer.socket ? static_cast<QIODevice *>(peer.socket) : peer.port.get();
        // A failed ASSERT leaves this function but not the test that called it. The test then goes
        // on and fails at its next wait.
        ASSERT_EQ(end->write(bytes), bytes.size());
        if (peer.socket)
            peer.socket->flush();
        else
            peer.port->flush();
    }

    // The device has come online with a value on input 1, as the protocol brings it there.
    void setOnline(int position)
    {
        // The record is a copy: the version and input values set here reach the list when
        // SetVeridane() stores it. They are what a lost link has to wipe again, so the tests can
        // tell a cleared record from one that was empty all along.
        service::RVeridane device = devices.list[position];
        links->SetOnline(device);
        device.VeridaneVersion = QStringLiteral("veridaneI V28 EN");
        device.Inputs[0].Active = true;
        device.Inputs[0].Value = 20.0;
        device.Inputs[0].Status = QStringLiteral("+");
        devices.list.SetVeridane(position, device);
    }

    // Searches every message so far, so one that came earlier satisfies the wait at once. Where
    // the same message is expected a second time, its number has to be awaited, as the watchdog
    // test does.
    bool waitFor(const QString &message, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return messages.contains(message); }, timeoutMs);
    }

    // Returns with the first match, while later events may still be on their way. A test that
    // expects nothing more has to wait a while before it compares the whole list.
    bool waitForEvent(const QString &event, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return events.contains(event); }, timeoutMs);
    }

    // Counts lines and not occurrences, over the whole test. A fragment without a position
    // therefore adds up over the devices of a loop.
    int logged(const QString &fragment) const
    {
        int n = 0;
        for (const QString &line : kept.lines())
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }

    // Most events carry the position as their second word, sensor rows the key. For position 2
    // this finds "text 2 ..." and "sensor 12 ...". The two can't be confused while a test has
    // fewer than eleven devices, as the keys begin at 10.
    QStringList eventsOf(int position) const
    {
        QStringList out;
        for (const QString &e : events)
            if (e.section(QLatin1Char(' '), 1, 1) == QString::number(position) ||
                e.startsWith(QStringLiteral("sensor %1 ").arg(10 + position)))
                out << e;
        return out;
    }

    QString state(int position) const { return devices.list[position].State.toText(); }

    // The complete debug line of one mail, so a comparison checks recipient, subject and body
    // together.
    QString mail(const QString &body) const
    {
        return QStringLiteral("Sendmail: %1, %2, %3")
            .arg(recipient, ServiceTexts::alarmMailSubject(), body);
    }

    QStringList events;
    QStringList messages;
    QStringList mailsSent;
    QElapsedTimer clock;
    QTemporaryDir folder;
    KeptMessages kept;
    SecretMask mask;
    DebugLog log{kept, mask};
    ServiceOptions options;
    QTcpServer server;
    std::map<int, std::unique_ptr<SerialLinePair>> lines;
    std::map<int, Peer> peers;
    // Declared ahead of the devices because the TCP transports in them are built on it; members
    // are destroyed in reverse order, so it outlives them.
    EpollSocketSet sockets;
    ServiceDevices devices;
    ServiceClientLink clientLink{devices.list, log, kept, folder.path(), ClientLinkRequests{}};
    ServiceMailing mails{options, devices.list, QString()};
    // Declared last and so destroyed first, while the devices, the log, the client link and the
    // mailing that were passed to it still exist.
    std::unique_ptr<DeviceLinks> links;
};

} // namespace

TEST_F(DeviceLinksTest, WholeLinesGoOnAndAnOverlongLineIsDroppedToItsEnd)
{
    struct Case
    {
        Link link;
        QString openLine;
    };
    for (const Case &c : {Case{Link::Tcp, QStringLiteral("IPPort.Connect: 0")},
                          Case{Link::Serial, QStringLiteral("ComPort.Connect: -1")}}) {
        SCOPED_TRACE(linkName(c.link));
        const int p = addDevice(c.link);
        ASSERT_TRUE(open(p));
        EXPECT_EQ(logged(c.openLine), 1);
        EXPECT_TRUE(devices.list[p].Active);
        const auto line = [p](const char *text) {
            return QStringLiteral("text %1 line %2").arg(p).arg(QLatin1String(text));
        };

        // The rest after the last line end waits for its own.
        send(p, "E1 (Te )   20.0\r\nE2 (pH )   7");
        ASSERT_TRUE(waitForEvent(line("E1 (Te )   20.0")));
        // A rest that was handed on too early would show up within this time. The comparison after
        // it wants exactly one event.
        QTest::qWait(100);
        EXPECT_EQ(eventsOf(p), QStringList{line("E1 (Te )   20.0")});
        send(p, ".1\r\n");
        ASSERT_TRUE(waitForEvent(line("E2 (pH )   7.1")));

        // The whole line goes, even what follows the limit and looks like a line.
        send(p, QByteArray(20000, 'A') + "E3 (Te )   22.0\r\nE4 (Te )   23.0\r\n");
        // The 20000 letters and the 15 characters of the E3 text form one line of 20015
        // characters, because the first line end comes after both. E4 is the first line that
        // begins after it, so its arrival also proves that the splitter recovered.
        ASSERT_TRUE(waitForEvent(line("E4 (Te )   23.0")));
        EXPECT_EQ(eventsOf(p), (QStringList{line("E1 (Te )   20.0"), line("E2 (pH )   7.1"),
                                            line("E4 (Te )   23.0")}));
        EXPECT_EQ(logged(QStringLiteral("ID:%1, a line of").arg(p)), 1);
        // This fragment has no position in it, so it counts the drops of both rounds: 1 after the
        // TCP device at position 0, 2 after the serial one at position 1.
        EXPECT_EQ(logged(QStringLiteral("characters without a line end dropped")), p + 1);
    }
}

TEST_F(DeviceLinksTest, TheDeviceKindAndARunningTransferChooseWhoTakesTheBytes)
{
    struct Case
    {
        Link link;
        int type;
        bool transfer;
        QByteArray marker; // empty: the link's own
        QByteArray bytes;
        QString taker;
        QString handedOn;
    };
    // In the first three rows the line end stays inside what is handed on, which shows that these
    // bytes pass by the line splitter.
    const Case cases[] = {
        {Link::Tcp, ozoneSensorUnit, false, {}, "\x01\x03\r\nAB", "ozoneTcp", "\x01\x03\r\nAB"},
        {Link::Serial,
         ozoneSensorUnit,
         false,
         {},
         "\x01\x03\r\nAB",
         "ozoneSerial",
         "\x01\x03\r\nAB"},
        {Link::Serial, 0, true, {}, "\x06:1000\r\n", "chunks", "\x06:1000\r\n"},
        // Over TCP the marker cuts the stream: a transfer's acknowledgement ends a text.
        {Link::Tcp, 0, true, EolSplitter::acknowledgement(), "AB\r\nCD\x06", "text",
         "line AB\r\nCD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.taker.toStdString());
        const int p = addDevice(c.link, c.type);
        ASSERT_TRUE(open(p));
        if (c.transfer) {
            // The transfer is set on the record after the link is open and before the bytes are
            // sent, since the links look at it when bytes arrive.
            service::RVeridane device = devices.list[p];
            device.DownloadConfig = true;
            devices.list.SetVeridane(p, device);
        }
        if (!c.marker.isEmpty())
            links->SetEndOfLineMarker(p, c.marker);
        send(p, c.bytes);
        // The recorder leaves the buffer alone: its last sight of it holds every byte.
        const QString expected = QStringLiteral("%1 %2 %3").arg(c.taker).arg(p).arg(c.handedOn);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The stream may be delivered in several reads, each with a record of its own, so
                // the wait is for the last record to equal the full text and not for a single
                // record.
                const QStringList mine = eventsOf(p).filter(c.taker + QLatin1Char(' '));
                return !mine.isEmpty() && mine.last() == expected;
            },
            5000))
            << eventsOf(p).join('|').toStdString();
        // No second taker may have seen the bytes. Sensor rows are let through because they report
        // on the device and not on received bytes.
        for (const QString &e : eventsOf(p))
            EXPECT_TRUE(e.startsWith(c.taker + QLatin1Char(' ')) || e.startsWith("sensor "))
                << e.toStdString();
    }
}

// A converter may take the connection with no sensor behind it: online comes with the first
// valid reply, not with the connection.
TEST_F(DeviceLinksTest, ASensorUnitIsNotOnlineForItsConnectionAlone)
{
    const int p = addDevice(Link::Tcp, ozoneSensorUnit);
    ASSERT_TRUE(open(p));
    EXPECT_EQ(messages, (QStringList{"0,Update,IPPortConnect;"}));
    EXPECT_EQ(state(p), ServiceTexts::offline());
    EXPECT_TRUE(events.isEmpty()) << events.join('|').toStdString();
    EXPECT_TRUE(mailsSent.isEmpty());
    // Armed by the connection: a converter that never answers is connected again after it.
    EXPECT_TRUE(devices.Objects(p).tiCheckReceivingData->isActive());
    EXPECT_FALSE(devices.Objects(p).tiReconnect->isActive());

    // A converter that drops it is connected again, with nothing to tell: it was never online.
    peers.at(p).socket->close();
    // The running reconnect timer is the sign that the drop has been handled. Without waiting for
    // it, the two checks below would pass simply because nothing had happened yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return devices.Objects(p).tiReconnect->isActive(); }, 5000));
    EXPECT_EQ(messages, (QStringList{"0,Update,IPPortConnect;"}));
    EXPECT_TRUE(events.isEmpty()) << events.join('|').toStdString();
}

// The controllers print the degree sign as the byte B0: it is the character U+00B0 on both links.
TEST_F(DeviceLinksTest, ABytePast7FArrivesAsItsLatin1Character)
{
    for (const Link link : {Link::Tcp, Link::Serial}) {
        SCOPED_TRACE(linkName(link));
        const int p = addDevice(link);
        ASSERT_TRUE(open(p));
        // The literal is split because a hex escape takes as many hex digits as follow it: written
        // in one piece, the C of the unit would become part of the number.
        send(p, "E1 (Te )   20.0 \xb0"
                "C\r\n");
        const QString expected = QStringLiteral("text %1 line E1 (Te )   20.0 \u00b0C").arg(p);
        ASSERT_TRUE(waitForEvent(expected)) << eventsOf(p).join('|').toStdString();
        EXPECT_EQ(eventsOf(p), QStringList{expected});
    }
}

TEST_F(DeviceLinksTest, ACommandGoesOutOnceWithItsPauseAndTheQueueKeepsItsOrder)
{
    for (const Link link : {Link::Tcp, Link::Serial}) {
        SCOPED_TRACE(linkName(link));
        const int p = addDevice(link);
        ASSERT_TRUE(open(p));
        EXPECT_TRUE(links->SendDeviceCommand(p, 'D', 'V'));
        // The first DV is still in the queue, so the same command is turned away with false and a
        // log line. That is not an error, and the device gets DV once.
        EXPECT_FALSE(links->SendDeviceCommand(p, 'D', 'V'));
        // Plain bytes go through the same queue as commands, which is why they must arrive between
        // DV and DI.
        links->SendToDevice(p, "xy", 50);
        EXPECT_TRUE(links->SendDeviceCommand(p, 'D', 'I'));
        EXPECT_EQ(
            logged(QStringLiteral("ID:%1, DV waits to be sent already: not queued again").arg(p)),
            1);
        EXPECT_EQ(logged(QStringLiteral("Sende DV zu Gerät über %1: %2")
                             .arg(link == Link::Tcp ? "IPPort" : "ComPort")
                             .arg(p)),
                  1);
        Peer &peer = peers.at(p);
        // Six bytes are the two letters each of DV, xy and DI; a DV queued twice would make it
        // eight and fail the comparison below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.size() >= 6; }, 5000));
        EXPECT_EQ(peer.received, QByteArray("DVxyDI"));
        // The device's send time-out lies between the letters of a command.
        qint64 dAt = -1;
        qint64 vAt = -1;
        for (const auto &[time, bytes] : peer.arrivals)
            for (const char byte : bytes) {
                // DI brings a second D, so the time of the first one is kept. There is just one V,
                // so it needs no such guard.
                if (byte == 'D' && dAt < 0)
                    dAt = time;
                if (byte == 'V')
                    vAt = time;
            }
        EXPECT_GE(vAt - dAt, 100) << "D at " << dAt << ", V at " << vAt;
        // Past the queue, at once.
        EXPECT_TRUE(links->WriteToLink(p, "now"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.endsWith("now"); }, 5000));
    }
}

TEST_F(DeviceLinksTest, ALinkThatCannotTakeBytesRefusesThem)
{
    // Returns the text of the exception, or an empty string if there was none, so a call that
    // wrongly succeeds fails the comparison like one with the wrong message.
    const auto thrown = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const std::runtime_error &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    for (const Link link : {Link::Tcp, Link::Serial}) {
        SCOPED_TRACE(linkName(link));
        const int p = addDevice(link); // never opened
        EXPECT_EQ(thrown([&] { links->SendDeviceCommand(p, 'D', 'V'); }),
                  QStringLiteral("ID:%1, the link is not open for DV").arg(p));
        // Writing past the queue reports a closed link by its return value, where the queued
        // command above throws.
        EXPECT_FALSE(links->WriteToLink(p, "x"));
        // One byte more than the queue holds: refused, and what was queued fails to go out.
        EXPECT_EQ(thrown([&] {
                      links->SendToDevice(p, QByteArray(DeviceCommandSender::capacity + 1, 'x'));
                  }),
                  QStringLiteral("ID:%1, refused: the device's send queue is full").arg(p));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return logged(QStringLiteral("ID:%1, write to the device failed").arg(p)) == 1; },
            5000));
        // Time for a second failure line to appear; the count after it must still be 1.
        QTest::qWait(50);
        EXPECT_EQ(logged(QStringLiteral("ID:%1, write to the device failed").arg(p)), 1);
    }
}

TEST_F(DeviceLinksTest, ALostLinkTakesAnOnlineDeviceOfflineOnceAndIsRetried)
{
    for (const Link link : {Link::Tcp, Link::Serial}) {
        SCOPED_TRACE(linkName(link));
        // The checks below compare the whole lists, so the rows and mails of the TCP round have to
        // go. The messages can stay, as each of them begins with the position.
        events.clear();
        mailsSent.clear();
        const int p = addDevice(link);
        ASSERT_TRUE(open(p));
        setOnline(p);
        EXPECT_TRUE(devices.Objects(p).tiCheckReceivingData->isActive());
        // Left in the queue on purpose while the link breaks, so that the idle sender further down
        // means something.
        EXPECT_TRUE(links->SendDeviceCommand(p, 'D', 'V'));
        if (link == Link::Tcp)
            peers.at(p).socket->close();
        else
            lines.at(p)->pull();
        const QString disconnect = QStringLiteral("%1,Update,IPPortDisconnect;").arg(p);
        ASSERT_TRUE(waitFor(disconnect));
        EXPECT_EQ(state(p), ServiceTexts::offline());
        EXPECT_TRUE(devices.list[p].VeridaneVersion.toText().isEmpty());
        EXPECT_EQ(devices.list[p].Inputs[0].Status.text(), QStringLiteral("x"));
        EXPECT_TRUE(devices.list[p].Inputs[0].Value.isEmpty());
        const QString key = QString::number(10 + p);
        // The go row was written when setOnline() brought the device online, the come row when the
        // link was lost. The watchdog test clears the events in between and finds the come row
        // alone.
        EXPECT_EQ(events,
                  (QStringList{"sensor " + key + " 0 go 0", "sensor " + key + " 0 come 0"}));
        EXPECT_EQ(mailsSent, QStringList{mail(ServiceTexts::deviceOfflineMailText(
                                 QStringLiteral("Riff%1").arg(p)))});
        // The timers change places: while the link is down the reconnect timer runs and the
        // watchdog rests, so the watchdog can't report the same silence again.
        EXPECT_TRUE(devices.Objects(p).tiReconnect->isActive());
        EXPECT_FALSE(devices.Objects(p).tiCheckReceivingData->isActive());
        EXPECT_TRUE(devices.Objects(p).steps.sender->isIdle()); // the queue went with the link
        QTest::qWait(100);
        EXPECT_EQ(messages.count(disconnect), 1);

        // An error reported after the disconnection leaves the device offline, no second row.
        if (link == Link::Tcp) {
            links->ipwIPPortError(p, 7, QStringLiteral("late error"));
            EXPECT_EQ(messages.last(), QStringLiteral("%1,Update,IPPortError;").arg(p));
            EXPECT_EQ(state(p), ServiceTexts::offline());
            EXPECT_EQ(events.size(), 2);
            // The reconnect step links again.
            links->ReconnectTimer(p);
            // The reconnect step was called directly, so this wait is for the connection and does
            // not include the timer's interval.
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
            ASSERT_TRUE(waitFor(QStringLiteral("%1,Update,IPPortConnect;").arg(p)));
            EXPECT_EQ(messages.count(QStringLiteral("%1,Update,IPPortConnect;").arg(p)), 2);
            server.nextPendingConnection();
        }
    }
}

TEST_F(DeviceLinksTest, TheWatchdogDropsASilentLinkTellsTheClientsAndMailsOnceAndLinksAgain)
{
    const int p = addDevice(Link::Tcp);
    ASSERT_TRUE(open(p));
    setOnline(p);
    // Removes the go row of setOnline(), so the list holds just what the watchdog causes.
    events.clear();
    // Shortened to 200 ms so that silence is noticed within the test; no bytes are sent on either
    // connection.
    devices.Objects(p).tiCheckReceivingData->setInterval(200);
    links->RestartWatchdog(p);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logged(QStringLiteral("tiCheckReceivingDataTimer: ID:0")) == 1; }, 5000));
    EXPECT_EQ(logged(QStringLiteral("ReconnectTimer ID:0")), 1);
    EXPECT_EQ(state(p), ServiceTexts::offline());
    EXPECT_EQ(events, QStringList{"sensor 10 0 come 0"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
    // The first of the two connect messages came from open(), so the new connection is recognised
    // by the count reaching 2.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages.count(QStringLiteral("0,Update,IPPortConnect;")) == 2; }, 5000));
    // Told as a dropped link is, once: the close that follows finds the device offline.
    EXPECT_EQ(messages.count(QStringLiteral("0,Update,IPPortDisconnect;")), 1);
    EXPECT_EQ(mailsSent, QStringList{mail(ServiceTexts::deviceOfflineMailText("Riff0"))});
    // Still silent: the watchdog fires again, and the outage keeps its one row, message and mail.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logged(QStringLiteral("tiCheckReceivingDataTimer: ID:0")) >= 2; }, 5000));
    EXPECT_EQ(events, QStringList{"sensor 10 0 come 0"});
    EXPECT_EQ(messages.count(QStringLiteral("0,Update,IPPortDisconnect;")), 1);
    EXPECT_EQ(mailsSent.size(), 1);
}

TEST_F(DeviceLinksTest, BytesThatCameWhileAHandlerRanAreReadWhenTheyMayBe)
{
    for (const Link link : {Link::Tcp, Link::Serial}) {
        // The flags belong to the whole set of devices and not to one of them. With two links and
        // two flags the loops use four devices, at positions 0 to 3.
        for (bool *flag : {&devices.Receiveing, &devices.CheckingText}) {
            SCOPED_TRACE(testing::Message()
                         << linkName(link) << ", "
                         << (flag == &devices.Receiveing ? "receiving" : "checking text"));
            const int p = addDevice(link);
            ASSERT_TRUE(open(p));
            *flag = true;
            send(p, "E1 (Te )   20.0\r\n");
            // Long enough for the line to reach the program's end. While the flag is set it must
            // stay unread there and must not be lost.
            QTest::qWait(200);
            EXPECT_TRUE(eventsOf(p).isEmpty());
            *flag = false;
            links->ResumePendingReads();
            EXPECT_TRUE(eventsOf(p).isEmpty()); // later, from the event loop
            ASSERT_TRUE(waitForEvent(QStringLiteral("text %1 line E1 (Te )   20.0").arg(p)));
        }
    }
}

TEST_F(DeviceLinksTest, OfflineOpensNoLinkAndTheReconnectStepOnlyRearms)
{
    makeLinks(true);
    const int tcp = addDevice(Link::Tcp);
    const int serial = addDevice(Link::Serial);
    // OpenLink() is called directly because open() waits for a connection, and offline there is
    // none to wait for.
    for (const int p : {tcp, serial})
        links->OpenLink(p, QStringLiteral("IPPort.Connect: %1"),
                        QStringLiteral("ComPort.Connect: %1"));
    EXPECT_TRUE(devices.Objects(tcp).tiReconnect->isActive());
    links->ReconnectTimer(tcp);
    links->ReconnectTimer(serial);
    EXPECT_TRUE(devices.Objects(tcp).tiReconnect->isActive());
    // The reconnect step re-arms itself for the TCP device alone; a serial device is left without
    // a running timer.
    EXPECT_FALSE(devices.Objects(serial).tiReconnect->isActive());
    QTest::qWait(300);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_FALSE(devices.Objects(serial).link->isOpen());
    EXPECT_TRUE(devices.list[tcp].Active && devices.list[serial].Active);
    // The fragment is common to the TCP and the serial text, so one check covers both links.
    EXPECT_EQ(logged(QStringLiteral(".Connect: ")), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DeviceLinksTest, ARefusedConnectIsRetriedByTheReconnectStep)
{
    const int p = addDevice(Link::Tcp);
    server.close(); // nobody listens there any more
    links->OpenLink(p, QStringLiteral("IPPort.Connect: %1"), QStringLiteral("ComPort.Connect: %1"));
    // The device was added while the server still listened, so it holds a real port number that
    // now refuses. The log line tells when the attempt has ended.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logged(QStringLiteral("ID:0, ipwIPPortConnected 1 ")) == 1; }, 5000))
        << kept.lines().join('\n').toStdString();
    EXPECT_TRUE(devices.Objects(p).tiReconnect->isActive());
    // The attempt is over, so its time-out must not be left running and go off during the next
    // one.
    EXPECT_FALSE(devices.Objects(p).steps.connectTimeout.isActive());
    EXPECT_EQ(state(p), ServiceTexts::offline());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(DeviceLinksTest, EachDevicesUploadTimeOutIsHandedOnWithItsPosition)
{
    addDevice(Link::Tcp);
    // The second device is the one whose timer runs, so a handler tied to the wrong position would
    // report 0 instead of 1.
    const int p = addDevice(Link::Tcp);
    devices.Objects(p).tiTimeoutUpload->start(10);
    ASSERT_TRUE(waitForEvent(QStringLiteral("timeoutUpload 1")));
    EXPECT_EQ(events, QStringList{"timeoutUpload 1"});
}
