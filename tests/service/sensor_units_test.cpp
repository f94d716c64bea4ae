// The sensor units alone: their link, online and offline steps and the line handler are fakes
// that write down each call; the client link and the mails are the real ones, the climate unit
// a small HTTP peer on loopback.

#include "memory_link_transport.h"
#include "qt_printing.h"
#include "service/core/sensor_unit_lines.h"
#include "service/core/service_texts.h"
#include "service/device_configuration.h"
#include "service/sensor_units.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString recipient = QStringLiteral("wart@veridane.test");

// A reply of slave 1 with registers 0 and 1 set, the other four 0, and its CRC.
QByteArray ozoneReply(quint16 r0, quint16 r1)
{
    // Slave 1, function 3 and a byte count of 0x0C = 12, which is six registers of two bytes. With
    // the two CRC bytes the reply is 3 + 12 + 2 = 17 bytes long.
    QByteArray bytes = QByteArray::fromHex("01030C");
    for (quint16 v : {r0, r1, quint16(0), quint16(0), quint16(0), quint16(0)}) {
        bytes += char(v >> 8);
        bytes += char(v & 0xff);
    }
    const quint16 crc = sensor_units::crc16Modbus(bytes);
    // Modbus sends the CRC low byte first, the other way round from the registers above, which go
    // high byte first.
    bytes += char(crc & 0xff);
    bytes += char(crc >> 8);
    return bytes;
}

// Index 16 is the last of the 17 bytes, the high half of the CRC. Length and registers stay right,
// so only the CRC check can reject the reply. With other register values, make sure that this byte
// was not 0 before, or the reply would stay valid.
QByteArray corruptReply()
{
    QByteArray bytes = ozoneReply(65, 2400);
    bytes[16] = 0;
    return bytes;
}

const QString dateMark = QStringLiteral("<date>");

// The date line that ends every answer; its time is the clock's.
bool isDateLine(const QString &text)
{
    // Matches for example "E12:30    Mo, 05.03.": the time, exactly four spaces, a word, a comma,
    // then day and month. A change in the spacing of the real line makes the match fail, and the
    // raw text then shows up in the compared calls.
    static const QRegularExpression form(QStringLiteral(R"(^E\d\d:\d\d {4}\S+, \d\d\.\d\d\.$)"));
    return form.match(text).hasMatch();
}

// Answers each request once with `response`, or, while `holding`, not at all.
class ClimatePeer : public QObject
{
public:
    ClimatePeer()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so they are
            // taken until none is left.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    QByteArray &request = requests_[socket];
                    // A request may arrive in pieces. The flag is read before the new bytes are
                    // added, so only the piece that completes the blank line after the headers
                    // goes on; earlier pieces wait and later ones are ignored, which keeps it at
                    // one answer per connection.
                    const bool whole = request.contains("\r\n\r\n");
                    request += socket->readAll();
                    if (whole || !request.contains("\r\n\r\n"))
                        return;
                    // Counted before the holding check, so a test can see that a request arrived
                    // even when it gets no answer.
                    ++count_;
                    if (holding)
                        return;
                    socket->write(response);
                    // Qt closes the connection only after the written bytes have gone out, so the
                    // response is not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port, which url() then reads back; tests running side
        // by side do not collide.
        server_.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const
    {
        return sensor_units::climateUrl(QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()))
            .value_or(QUrl());
    }
    int requests() const { return count_; }

    QByteArray response;
    bool holding = false;

private:
    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> requests_;
    int count_ = 0;
};

QByteArray httpAnswer(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// None is a unit without a link transport: addUnit() gives it an HTTP client and an address
// instead.
enum class Link
{
    None,
    Serial,
    Tcp
};

class SensorUnitsUnit : public ::testing::Test
{
protected:
    SensorUnitsUnit()
    {
        kept.setStoring(true);
        // This server only finds a free port. It is gone when the constructor ends, so nothing
        // listens there while a test runs.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        options.EMail_SMTP = QStringLiteral("127.0.0.1");
        options.EMail_Port = closed.serverPort(); // refused: every mail fails at once
        options.EMail_Recipient = recipient;
    }

    // Members are destroyed in reverse order, units before devices. Emptying the devices here
    // quiesces their objects while the units they are connected to still exist.
    ~SensorUnitsUnit() override { reset(); }

    // The entries follow the order of the fields in SensorUnitLinks: write, online, offline, line.
    // They capture the fixture, so writeSucceeds is read at the time of the call and a test may
    // change it after units was built.
    SensorUnitLinks fakes()
    {
        return {
            [this](int position, const QByteArray &bytes) {
                calls << QStringLiteral("write %1 %2")
                             .arg(position)
                             .arg(QString::fromLatin1(bytes.toHex()));
                return writeSucceeds;
            },
            [this](service::RVeridane &device) {
                calls << QStringLiteral("setOnline");
                device.State = ServiceTexts::online();
            },
            [this](service::RVeridane &device) {
                calls << QStringLiteral("setOffline");
                device.State = ServiceTexts::offline();
            },
            [this](service::RVeridane &, int position, bool lineFlag, const QString &text) {
                calls << QStringLiteral("line %1%2 %3")
                             .arg(position)
                             .arg(lineFlag ? QString() : QStringLiteral(" (no line)"))
                             .arg(isDateLine(text) ? dateMark : text);
            },
        };
    }

    // A sensor unit at the next position, its objects made as the configuration load makes
    // them, and its timers connected.
    int addUnit(int type, Link link, const QString &state, int errorCount = 0, const QUrl &url = {})
    {
        // The count before adding is the index the new record will get. List, components and
        // objects must each grow by one entry here, as one position is used for all three.
        const int position = devices.list.Count();
        service::RVeridane device;
        device.VeridaneName = QStringLiteral("Klima");
        device.DeviceTyp = type;
        device.State = state;
        device.ErrorCountCorvik = errorCount;
        auto objects = std::make_unique<DeviceObjects>();
        objects->tiReconnect = std::make_unique<QTimer>();
        if (type == climateSensorUnit || type == ozoneSensorUnit)
            objects->tiCorvikUpdate = std::make_unique<QTimer>();
        service::RVeridaneComponents components;
        switch (link) {
        case Link::None:
            objects->restClient = std::make_unique<QNetworkAccessManager>();
            // A plain pointer; the client belongs to the objects entry. Moving the unique_ptr into
            // the vector later does not move the client itself, so the pointer stays good until
            // reset() clears the objects.
            components.RESTClientCorvik = objects->restClient.get();
            components.RESTRequestCorvik = url;
            break;
        case Link::Serial:
            objects->link = std::make_unique<MemoryLinkTransport>(LinkTransport::Transport::Serial);
            break;
        case Link::Tcp:
            objects->link = std::make_unique<MemoryLinkTransport>(LinkTransport::Transport::Tcp);
            break;
        }
        devices.list.Add(device);
        devices.components.Add(components);
        devices.objects.push_back(std::move(objects));
        // Must come after the three additions, since it looks the unit up by position. For an
        // ozone sensor on TCP it also provides tiOzoneReply, which is not made above.
        units.ConnectSensorUnit(position);
        return position;
    }

    // No device and nothing seen yet: each case of a table starts here.
    void reset()
    {
        // All units are quiesced before the first one is destroyed and before their records go.
        // What a test sets in writeSucceeds and options is not put back here, so a table that
        // varies them sets them for each case.
        for (auto &objects : devices.objects)
            objects->quiesce();
        devices.objects.clear();
        devices.list.Clear();
        devices.components.Clear();
        calls.clear();
        clientMessages.clear();
        mailLines.clear();
        kept.clear();
    }

    const service::RVeridane &record(int position) const { return devices.list.At(position); }

    QStringList clientTexts() const
    {
        QStringList out;
        for (const QList<QVariant> &signal : clientMessages)
            out << signal.at(0).toString();
        return out;
    }

    // Logged lines that end with `text`.
    int logged(const QString &text) const
    {
        // Compares the end because log lines carry a prefix. A line that goes on after the text
        // does not count: "... ID:0: not sent" is no match for "... ID:0".
        int n = 0;
        for (const QString &line : kept.lines())
            n += line.endsWith(text) ? 1 : 0;
        return n;
    }
    int loggedContaining(const QString &text) const
    {
        int n = 0;
        for (const QString &line : kept.lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    QStringList mailBodies() const
    {
        const QString prefix = QStringLiteral("Sendmail: ") + recipient + QStringLiteral(", ");
        QStringList out;
        for (const QList<QVariant> &signal : mailLines) {
            const QString line = signal.at(0).toString();
            // The body is what follows the last comma and space: "Sendmail: recipient, a, b" gives
            // "b". A mail text that itself held a comma and a space would come back cut short.
            if (line.startsWith(prefix))
                out << line.mid(line.lastIndexOf(QStringLiteral(", ")) + 2);
        }
        return out;
    }

    // One climate poll; back once its answer, or its failure, was taken.
    void pollClimate(int position)
    {
        // An offline unit must be at 11 ticks already, or this call only counts and no response
        // object appears. The response pointer is set while a request runs and cleared once its
        // result was handled, so the wait below ends after the lines, messages and mails were
        // made.
        units.CorvikUpdateTimer(position);
        ASSERT_TRUE(devices.components.At(position).RESTResponseCorvik);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !devices.components.At(position).RESTResponseCorvik; }, 5000));
    }

    QStringList calls;
    bool writeSucceeds = true;
    EpollSocketSet sockets; // before the link objects, which leave it when they go
    ServiceDevices devices;
    // From here on members are handed to the ones below them: log takes kept and mask, clientLink
    // takes log, and units takes nearly everything, so it has to stay last. A spy must follow the
    // object it watches.
    KeptMessages kept;
    SecretMask mask;
    DebugLog log{kept, mask};
    QTemporaryDir exceptionFolder;
    ServiceClientLink clientLink{devices.list, log, kept, exceptionFolder.path(), {}};
    QSignalSpy clientMessages{&clientLink, &ServiceClientLink::clientMessage};
    ServiceOptions options;
    ServiceMailing mails{options, devices.list, QString()};
    QSignalSpy mailLines{&mails, &ServiceMailing::debugLine};
    SensorUnits units{devices, log, clientLink, mails, fakes()};
};

} // namespace

TEST_F(SensorUnitsUnit, SerialOzoneReplies)
{
    // Latin-1 maps each byte to one character, so the text has 17 characters and keeps bytes above
    // 0x7f unchanged.
    const QString valid = QString::fromLatin1(ozoneReply(65, 2400));
    // Register 0 holds 65, that is 0.065, and register 1 holds 2400, that is 24.00. The serial
    // path prints one decimal, so they appear as 0.1 and 24.0; the TCP tests below expect more
    // decimals from the same registers.
    const QStringList valueLines{QStringLiteral("line 0 E1 (O3 ) 0.1   "),
                                 QStringLiteral("line 0 E2 (Te ) 24.0   \u00b0C"),
                                 QStringLiteral("line 0 ") + dateMark};
    struct Case
    {
        const char *name;
        QString state;
        QString buffer;
        QStringList calls;
        QStringList messages;
        QString log;   // a line that must have been logged
        QString rest;  // ComRecStr afterwards
        QString after; // State afterwards
    };
    const QString online = ServiceTexts::online();
    const QString offline = ServiceTexts::offline();
    // What counts is how the buffer ends. With 0x55 in front, its last 17 characters are still a
    // valid reply and are used; with 0x55 behind, they are not, and all 18 characters are dropped.
    // A wrong CRC at the right length depends on the state: offline it is only logged, online it
    // gives lines with blank values.
    const Case cases[] = {
        {"a short reply waits for the rest",
         online,
         valid.left(16),
         {},
         {},
         {},
         valid.left(16),
         online},
        {"a valid reply brings the sensor online",
         offline,
         valid,
         QStringList{QStringLiteral("setOnline")} + valueLines,
         {QStringLiteral("0,Update,CorvikOnline;")},
         {},
         {},
         online},
        {"a wrong CRC while offline is dropped",
         offline,
         QString::fromLatin1(corruptReply()),
         {},
         {},
         QStringLiteral("ID:0, ozone reply with a wrong CRC while offline"),
         {},
         offline},
        {"a wrong CRC while online gives lines without values",
         online,
         QString::fromLatin1(corruptReply()),
         {QStringLiteral("line 0 E1 (O3 )           "),
          QStringLiteral("line 0 E2 (Te )           "), QStringLiteral("line 0 ") + dateMark},
         {},
         {},
         {},
         online},
        {"a stray byte in front of a valid reply",
         online,
         QStringLiteral("\x55") + valid,
         valueLines,
         {},
         {},
         {},
         online},
        {"a long buffer without a valid end is dropped",
         online,
         valid + QStringLiteral("\x55"),
         {},
         {},
         QStringLiteral("ID:0, ozone reply without a valid end dropped"),
         {},
         online},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const int position = addUnit(ozoneSensorUnit, Link::Serial, c.state);
        // Started by hand, so that the check at the end of the loop can tell whether the handler
        // stopped it.
        devices.Objects(position).tiReconnect->start();
        service::RVeridane &device = devices.list.Change(position);
        device.ComRecStr = c.buffer;
        units.OzoneSerialData(position, device);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(clientTexts(), c.messages);
        if (!c.log.isEmpty()) {
            EXPECT_EQ(logged(c.log), 1);
        }
        EXPECT_EQ(device.ComRecStr, c.rest);
        EXPECT_EQ(device.State.toText(), c.after);
        // Going online ends the reconnect steps of a serial sensor.
        const bool cameOnline = c.state != online && c.after == online;
        // Only the case that goes from offline to online may stop the timer; dropped replies and
        // replies of a sensor already online must leave it running.
        EXPECT_EQ(devices.Objects(position).tiReconnect->isActive(), !cameOnline);
    }
}

TEST_F(SensorUnitsUnit, OzonePollGoesOutOnlyWhenTheSensorMayAnswer)
{
    // Asks slave 1 for six registers from register 0, the same six that ozoneReply() delivers,
    // followed by the CRC.
    const QString request = QStringLiteral("write 0 010300000006c5c8");
    struct Case
    {
        const char *name;
        Link link;
        bool online;
        int errorCount;
        bool writes;
        QStringList calls;
        int errorCountAfter;
        bool connected = false;
    };
    // A poll sets the count to 0, even if the link refuses the bytes. Offline serial with 10 only
    // goes on to 11; with 11 the tick asks and starts again at 0. Offline TCP without a connection
    // neither asks nor counts, so 20 stays 20.
    const Case cases[] = {
        {"online over TCP", Link::Tcp, true, 3, true, {request}, 0},
        {"online, the link refuses the bytes", Link::Tcp, true, 0, false, {request}, 0},
        {"offline over TCP waits for the connection", Link::Tcp, false, 20, true, {}, 20},
        // Connected is not online: the sensor is asked until it answers.
        {"offline over TCP is asked while connected",
         Link::Tcp,
         false,
         0,
         true,
         {request},
         0,
         true},
        {"offline serial counts its ticks", Link::Serial, false, 10, true, {}, 11},
        {"offline serial is asked on its eleventh tick",
         Link::Serial,
         false,
         11,
         true,
         {request},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        writeSucceeds = c.writes;
        const int position =
            addUnit(ozoneSensorUnit, c.link,
                    c.online ? ServiceTexts::online() : ServiceTexts::offline(), c.errorCount);
        if (c.connected) {
            LinkTransport &link = *devices.Objects(position).link;
            // Only the transport is opened. The record's State stays offline, which is the
            // combination this case needs.
            link.open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return link.isOpen(); }, 2000));
        }
        // This is a copy, so the changed buffers reach the list only through SetVeridane. The
        // left-over text shows whether the poll cleared them: it must vanish with a poll and stay
        // without one.
        service::RVeridane device = record(position);
        device.AST = QStringLiteral("left over");
        device.ComRecStr = QStringLiteral("left over");
        devices.list.SetVeridane(position, device);
        units.CorvikUpdateTimer(position);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(record(position).ErrorCountCorvik, c.errorCountAfter);
        const bool polled = !c.calls.isEmpty();
        // Also 1 when the link refuses: the poll is logged first and the "not sent" line comes in
        // addition.
        EXPECT_EQ(logged(QStringLiteral("CorvikUpdateTimer Ozon ID:0")), polled ? 1 : 0);
        EXPECT_EQ(logged(QStringLiteral("CorvikUpdateTimer Ozon ID:0: not sent")),
                  polled && !c.writes ? 1 : 0);
        // A poll starts its reply with empty buffers.
        EXPECT_EQ(record(position).AST.isEmpty(), polled);
        EXPECT_EQ(record(position).ComRecStr.isEmpty(), polled);
    }
}

TEST_F(SensorUnitsUnit, TcpOzoneReplyEndsWithItsLengthOrWithSilence)
{
    const int position = addUnit(ozoneSensorUnit, Link::Tcp, ServiceTexts::online());
    QTimer &silence = *devices.Objects(position).tiOzoneReply;
    const QString reply = QString::fromLatin1(ozoneReply(65, 2400));
    const QStringList valueLines{QStringLiteral("line 0 E1 (O3 ) 0.065  "),
                                 QStringLiteral("line 0 E2 (Te ) 24.00  \u00b0C"),
                                 QStringLiteral("line 0 ") + dateMark};

    // Its first part waits; the whole reply is taken at once.
    service::RVeridane &device = devices.list.Change(position);
    // 10 of 17 characters: too short to use, so the call only starts the silence timer.
    device.AST = reply.left(10);
    units.OzoneTcpData(position, device);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(silence.isActive());
    // The buffer now holds the full 17 characters, so the reply is used within the call. The timer
    // must stop as well, or it would later report a second, empty reply.
    device.AST = reply;
    units.OzoneTcpData(position, device);
    EXPECT_EQ(calls, valueLines);
    EXPECT_TRUE(device.AST.isEmpty());
    EXPECT_FALSE(silence.isActive());

    // A part that nothing follows is taken after the silence, as it is.
    calls.clear();
    // The call itself writes nothing; the lines come from the silence timer, which needs the event
    // loop that qWaitFor runs. Ten characters have no valid CRC, so an online sensor gets "crc" in
    // place of its values.
    devices.list.Change(position).AST = reply.left(10);
    units.OzoneTcpData(position, devices.list.Change(position));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 2000));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("line 0 E1 (O3 ) crc       "),
                                  QStringLiteral("line 0 E2 (Te ) crc       "),
                                  QStringLiteral("line 0 ") + dateMark}));
    EXPECT_TRUE(record(position).AST.isEmpty());
}

// A converter may take the connection without a sensor behind it: only a reply with values
// under a right CRC brings the sensor online.
TEST_F(SensorUnitsUnit, TcpOzoneSensorComesOnlineWithItsFirstValidReply)
{
    const QString online = ServiceTexts::online();
    const QString offline = ServiceTexts::offline();
    struct Case
    {
        const char *name;
        QString state;
        QByteArray reply;
        QStringList calls;
        QStringList messages;
        QString after;
    };
    const QStringList valueLines{QStringLiteral("line 0 E1 (O3 ) 0.065  "),
                                 QStringLiteral("line 0 E2 (Te ) 24.00  \u00b0C"),
                                 QStringLiteral("line 0 ") + dateMark};
    const QStringList crcLines{QStringLiteral("line 0 E1 (O3 ) crc       "),
                               QStringLiteral("line 0 E2 (Te ) crc       "),
                               QStringLiteral("line 0 ") + dateMark};
    // The same broken reply is tried in both states: online it still gives lines marked "crc",
    // offline it gives no line, no message and no change of state.
    const Case cases[] = {
        {"a valid reply brings the sensor online",
         offline,
         ozoneReply(65, 2400),
         QStringList{QStringLiteral("setOnline")} + valueLines,
         {QStringLiteral("0,Update,CorvikOnline;")},
         online},
        {"a wrong CRC while offline is dropped", offline, corruptReply(), {}, {}, offline},
        {"a short reply while offline is dropped",
         offline,
         QByteArray("\x01\x03"),
         {},
         {},
         offline},
        {"a wrong CRC while online gives lines without values",
         online,
         corruptReply(),
         crcLines,
         {},
         online},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const int position = addUnit(ozoneSensorUnit, Link::Tcp, c.state);
        service::RVeridane &device = devices.list.Change(position);
        // The two-byte reply is below ozoneReplyLength, so it is judged only by the silence timer.
        // The wait after the call lasts that timer's interval plus 200 ms; the full-length replies
        // are decided at once and skip it.
        device.AST = QString::fromLatin1(c.reply);
        units.OzoneTcpData(position, device);
        // A short reply waits for the rest first.
        if (calls.isEmpty() && c.reply.size() < sensor_units::ozoneReplyLength)
            QTest::qWait(devices.Objects(position).tiOzoneReply->interval() + 200);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(clientTexts(), c.messages);
        EXPECT_EQ(record(position).State.toText(), c.after);
        // Expected once for the two cases that start and end offline, and not at all where the
        // sensor came online or was online before.
        EXPECT_EQ(loggedContaining(QStringLiteral("ozone reply without values while offline")),
                  c.state == offline && c.after == offline ? 1 : 0);
    }
}

TEST_F(SensorUnitsUnit, PollTimerAsksTheOzoneSensor)
{
    const int position = addUnit(ozoneSensorUnit, Link::Tcp, ServiceTexts::online());
    // Started at 1 ms instead of calling the poll directly, so this also checks that
    // ConnectSensorUnit wired the timer. It repeats, and several polls may have run by the time
    // the wait ends, hence the look at the first call only.
    devices.Objects(position).tiCorvikUpdate->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 2000));
    EXPECT_EQ(calls.first(), QStringLiteral("write 0 010300000006c5c8"));
}

TEST_F(SensorUnitsUnit, ClimateAnswers)
{
    // Each value is printed with one decimal: 21.54 becomes 21.5, 45 becomes 45.0 and -3.24
    // becomes -3.2.
    const QByteArray values = R"(<fresh val="21.54" val2="45" val3="-3.24"/>)";
    const QStringList valueLines{QStringLiteral("line 0 E1 (Te ) 21.5   \u00b0C"),
                                 QStringLiteral("line 0 E2 (Fe ) 45.0   %"),
                                 QStringLiteral("line 0 E3 (Ta ) -3.2   \u00b0C"),
                                 QStringLiteral("line 0 ") + dateMark};
    const QString online = ServiceTexts::online();
    const QString offline = ServiceTexts::offline();
    const QString onlineMail = ServiceTexts::sensorUnitOnlineMailText(QStringLiteral("Klima"));
    const QString offlineMail = ServiceTexts::sensorUnitOfflineMailText(QStringLiteral("Klima"));
    struct Case
    {
        const char *name;
        QString state;
        QByteArray response;
        QStringList calls;
        QStringList messages;
        QStringList mails;
        QString log; // logged once; empty: nothing to look for
        QString after;
        int errorCountAfter;
    };
    // Messages and mails go with a change of state only. In the last case the padding alone is 64
    // * 1024 = 65536 bytes, so with the values in front the body exceeds the limit although it
    // holds a usable answer; it must be handled like an error.
    const Case cases[] = {
        {"an answer brings the unit online",
         offline,
         httpAnswer("200 OK", values),
         QStringList{QStringLiteral("setOnline")} + valueLines,
         {QStringLiteral("0,Update,CorvikOnline;")},
         {onlineMail},
         QStringLiteral("CorvikUpdateTimer ID:0, String= ") + QString::fromLatin1(values),
         online,
         0},
        {"an answer while online gives its lines",
         online,
         httpAnswer("200 OK", values),
         valueLines,
         {},
         {},
         {},
         online,
         0},
        {"an error takes the unit offline",
         online,
         httpAnswer("404 Not Found", {}),
         {QStringLiteral("setOffline")},
         {QStringLiteral("0,Update,CorvikOffline;")},
         {offlineMail},
         QStringLiteral("ID:0, Corvik Status ") + offline,
         offline,
         1},
        {"an error while offline only counts",
         offline,
         httpAnswer("404 Not Found", {}),
         {},
         {},
         {},
         {},
         offline,
         1},
        {"an answer longer than a unit's is none",
         online,
         httpAnswer("200 OK", values + QByteArray(64 * 1024, ' ')),
         {QStringLiteral("setOffline")},
         {QStringLiteral("0,Update,CorvikOffline;")},
         {offlineMail},
         QStringLiteral("CorvikUpdateTimer ID:0: answer longer than 65536 bytes"),
         offline,
         1},
    };
    // Without this no mail would be tried. The mails are checked through the debug lines of the
    // mailing, so it does not matter that they cannot be delivered.
    options.AktiveEMail = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer per case has its own port and a request count that starts at 0. It can go at
        // the end of the round because pollClimate() returns only when no request is open.
        ClimatePeer peer;
        peer.response = c.response;
        reset();
        // Offline, the unit is asked only once its ticks run over.
        const int position =
            addUnit(climateSensorUnit, Link::None, c.state, c.state == online ? 0 : 11, peer.url());
        pollClimate(position);
        EXPECT_EQ(peer.requests(), 1);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(clientTexts(), c.messages);
        EXPECT_EQ(mailBodies(), c.mails);
        if (!c.log.isEmpty()) {
            EXPECT_EQ(logged(c.log), 1) << c.log.toStdString();
        }
        // The status line goes with each state mail.
        EXPECT_EQ(loggedContaining(QStringLiteral("ID:0, Corvik Status ")), c.mails.size());
        EXPECT_EQ(record(position).State.toText(), c.after);
        // A used answer leaves the count at 0; any failure leaves it at 1, whether the unit was
        // online or offline before.
        EXPECT_EQ(record(position).ErrorCountCorvik, c.errorCountAfter);
    }
}

TEST_F(SensorUnitsUnit, ClimatePollsOnePollAtATimeAndOfflineOnEveryEleventhTick)
{
    ClimatePeer peer;
    // The peer counts the request but never answers, so the poll stays open until the unit gives
    // up on it.
    peer.holding = true;
    const int position =
        addUnit(climateSensorUnit, Link::None, ServiceTexts::offline(), 0, peer.url());
    // Eleven calls only raise the count from 1 to 11. The twelfth, after the loop, sends the
    // request and sets the count back to 0.
    for (int tick = 1; tick <= 11; ++tick) {
        units.CorvikUpdateTimer(position);
        EXPECT_EQ(record(position).ErrorCountCorvik, tick);
    }
    units.CorvikUpdateTimer(position);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.requests() == 1; }, 5000));
    EXPECT_EQ(record(position).ErrorCountCorvik, 0);
    // The next tick finds the poll still running and leaves it alone.
    units.CorvikUpdateTimer(position);
    // Gives a wrongly sent second request time to arrive, yet stays well below the 1000 ms after
    // which the first poll ends.
    QTest::qWait(100);
    EXPECT_EQ(peer.requests(), 1);
    EXPECT_EQ(record(position).ErrorCountCorvik, 0);
    // No whole answer within its second: still offline, the ticks count again.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !devices.components.At(position).RESTResponseCorvik; }, 5000));
    EXPECT_EQ(logged(QStringLiteral("CorvikUpdateTimer ID:0: no whole answer within 1000 ms")), 1);
    // The unit was offline before, so the failure must not call setOffline again.
    EXPECT_TRUE(calls.isEmpty());
    // The failure itself counts as 1. Ten more ticks then reach 11 and the next one asks, so after
    // a failed poll it is the eleventh tick that sends the request.
    EXPECT_EQ(record(position).ErrorCountCorvik, 1);
}

TEST_F(SensorUnitsUnit, ClimateUnitWithoutAUsableAddressIsNotAsked)
{
    // No address is passed, so the request URL is the empty default. The poll must then stop
    // before it makes a response object; it logs and counts the failure but, unlike an error
    // answer, leaves the unit online.
    const int position = addUnit(climateSensorUnit, Link::None, ServiceTexts::online());
    units.CorvikUpdateTimer(position);
    EXPECT_FALSE(devices.components.At(position).RESTResponseCorvik);
    EXPECT_EQ(logged(QStringLiteral("CorvikUpdateTimer ID:0: no usable address")), 1);
    EXPECT_EQ(record(position).ErrorCountCorvik, 1);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SensorUnitsUnit, OnlyLoadedSensorUnitsArePolled)
{
    // A position beyond the list (a reload under way) and a controller are left alone.
    units.CorvikUpdateTimer(0);
    const int controller = addUnit(0, Link::Tcp, ServiceTexts::online());
    units.CorvikUpdateTimer(controller);
    // Covers both calls above: position 0 while the list was still empty, and the controller,
    // which is online on TCP and still must not be sent an ozone request.
    EXPECT_TRUE(calls.isEmpty());
    // Only an ozone sensor on TCP waits for the end of its reply.
    EXPECT_FALSE(devices.Objects(controller).tiOzoneReply);
    const int serial = addUnit(ozoneSensorUnit, Link::Serial, ServiceTexts::online());
    EXPECT_FALSE(devices.Objects(serial).tiOzoneReply);
    const int tcp = addUnit(ozoneSensorUnit, Link::Tcp, ServiceTexts::online());
    // An ASSERT, because the next line uses the pointer.
    ASSERT_TRUE(devices.Objects(tcp).tiOzoneReply);
    // Single shot, so one silence ends one reply; a repeating timer would go on to report the
    // emptied buffer.
    EXPECT_TRUE(devices.Objects(tcp).tiOzoneReply->isSingleShot());
}
