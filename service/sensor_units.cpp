/*
 * Polls climate units over HTTP and ozone sensors over their device link, and turns the answers
 * into text lines for the device protocol. A timer tick starts a poll; an HTTP answer comes back
 * through the reply's finished signal, an ozone reply through the two data methods that the link's
 * owner calls. Each path settles the online state first and then feeds its lines, with a date line
 * last. Records are worked on as copies: a method that fetches one itself writes it back with
 * SetVeridane, while one that gets it by reference leaves that to its caller.
 */
#include "service/sensor_units.h"

#include "service/core/sensor_unit_lines.h"
#include "service/core/service_texts.h"
#include "service/device_configuration.h"
#include "service/reply_limit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A climate unit's answer is a small XML file; more is no answer of such a unit.
constexpr qint64 answerLimit = 64 * 1024;
constexpr qsizetype loggedAnswerLimit = 1024;
constexpr std::chrono::milliseconds answerTime{1000};
// A TCP reply shorter than the full length counts as ended after this much silence.
constexpr int ozoneSilenceMs = 100;
// Ticks spent offline before a unit that is not online is tried again.
constexpr int offlineTicks = 10;

// Makes an answer fit for one log line: it is cut by bytes before decoding, and control characters
// such as line breaks and tabs become spaces.
QString loggedAnswer(const QByteArray &body)
{
    QString text = QString::fromUtf8(body.left(loggedAnswerLimit));
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

} // namespace

SensorUnits::SensorUnits(ServiceDevices &devices, DebugLog &debugLog, ServiceClientLink &clientLink,
                         ServiceMailing &mails, SensorUnitLinks links, QObject *parent)
    : QObject(parent)
    , devices_(devices)
    , debugLog_(debugLog)
    , clientLink_(clientLink)
    , mails_(mails)
    , links_(std::move(links))
{}

void SensorUnits::ConnectSensorUnit(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (!objects.tiCorvikUpdate)
        return;
    // The handlers capture the position, not the record, so each tick looks up the device as it is
    // then.
    connect(objects.tiCorvikUpdate.get(), &QTimer::timeout, this,
            [this, position] { CorvikUpdateTimer(position); });
    // Only an ozone sensor on TCP gets this timer; OzoneTcpData takes its absence to mean that the
    // bytes at hand are the whole reply.
    if (devices_.list[position].DeviceTyp == ozoneSensorUnit && objects.isTcp()) {
        objects.tiOzoneReply = std::make_unique<QTimer>();
        objects.tiOzoneReply->setSingleShot(true);
        objects.tiOzoneReply->setInterval(ozoneSilenceMs);
        connect(objects.tiOzoneReply.get(), &QTimer::timeout, this,
                [this, position] { OzoneTcpReply(position); });
    }
}

void SensorUnits::CorvikUpdateTimer(int position)
{
    if (position >= devices_.list.Count())
        return;
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    service::RVeridane device = devices_.list[position];
    const bool online = device.State.text() == ServiceTexts::online();
    service::RVeridaneComponents components = devices_.components[position];

    if (device.DeviceTyp == climateSensorUnit) {
        // One poll at a time: a tick that finds one running is skipped.
        if (components.RESTResponseCorvik)
            return;
        // ErrorCountCorvik counts the skipped ticks here. A failed poll of an offline unit leaves
        // it at 1, so the next ten ticks raise it to 11 and the eleventh polls again. An online
        // unit is polled at each tick that finds no poll running.
        if (!online && device.ErrorCountCorvik <= offlineTicks) {
            ++device.ErrorCountCorvik;
            devices_.list.SetVeridane(position, device);
            return;
        }
        device.ErrorCountCorvik = 0;
        devices_.list.SetVeridane(position, device);
        if (!components.RESTRequestCorvik.isValid() || !objects.restClient) {
            WriteMsg(QStringLiteral("CorvikUpdateTimer ID:%1: no usable address").arg(position));
            // Starts the count where a failed poll would, so a unit that is not online waits ten
            // ticks before the address is looked at again.
            device.ErrorCountCorvik = 1;
            devices_.list.SetVeridane(position, device);
            return;
        }
        QNetworkReply *reply =
            objects.restClient->get(QNetworkRequest(components.RESTRequestCorvik));
        // Marks the poll as running, which holds back further ticks, and lets CorvikAnswer tell
        // this reply from any other.
        components.RESTResponseCorvik = reply;
        devices_.components.SetVeridane(position, components);
        // The time-out is for the whole request: a unit that trickles its answer would
        // otherwise hold the poll, and no other poll starts while one runs.
        auto *limit = new ReplyLimit(*reply, answerTime, answerLimit);
        // Connected after the ReplyLimit was made, so its own finished handler has already taken
        // the last bytes when CorvikAnswer reads the body.
        connect(reply, &QNetworkReply::finished, this,
                [this, position, reply, limit] { CorvikAnswer(position, *reply, *limit); });
        return;
    }

    if (device.DeviceTyp != ozoneSensorUnit)
        return;
    // An offline sensor shows it is there only by a valid answer: over TCP it is asked while
    // connected, over a serial line now and then.
    const bool serial = objects.isSerial();
    const bool connected = !serial && objects.link && objects.link->isOpen();
    // A sensor on a closed TCP link that is not online is left alone until the link opens. A
    // serial one is skipped while its count goes from 0 to 11, eleven ticks, and asked on the
    // twelfth.
    if (!online && !connected && !(serial && device.ErrorCountCorvik > offlineTicks)) {
        if (serial)
            ++device.ErrorCountCorvik;
        devices_.list.SetVeridane(position, device);
        return;
    }
    device.ErrorCountCorvik = 0;
    WriteMsg(QStringLiteral("CorvikUpdateTimer Ozon ID:%1").arg(position));
    // Remains of an earlier reply would be joined to the new one, so both receive buffers are
    // emptied and the record is written back before the request goes out.
    device.ComRecStr.clear();
    device.AST.clear();
    devices_.list.SetVeridane(position, device);
    // A silence timer still running from the last reply would otherwise end the new one too early.
    if (objects.tiOzoneReply)
        objects.tiOzoneReply->stop();
    objects.steps.framer.clear();
    if (objects.isSerial())
        objects.link->readAll(); // what came unasked is no part of this reply
    // A failed write is only logged; the record stays as it is and a later tick asks again.
    if (!links_.writeToLink(position, sensor_units::ozoneRequest()))
        WriteMsg(QStringLiteral("CorvikUpdateTimer Ozon ID:%1: not sent").arg(position));
}

void SensorUnits::CorvikAnswer(int position, QNetworkReply &reply, const ReplyLimit &limit)
{
    // Deferred because this runs inside the reply's own signal; the ReplyLimit is a child of the
    // reply and goes with it, so `limit` stays valid until this method returns.
    reply.deleteLater();
    // An answer that is no longer the device's current poll, or whose position is past the end of
    // the list, changes nothing.
    if (position >= devices_.components.Count() ||
        devices_.components[position].RESTResponseCorvik != &reply)
        return;
    service::RVeridaneComponents components = devices_.components[position];
    // Cleared for good and bad answers alike, since the next tick polls only when no reply is
    // noted here.
    components.RESTResponseCorvik = nullptr;
    devices_.components.SetVeridane(position, components);
    service::RVeridane device = devices_.list[position];
    const QString name = device.VeridaneName.toText();

    // An answer longer than a unit's answer is none.
    if (reply.error() == QNetworkReply::NoError && !limit.cut()) {
        const QByteArray body = limit.body();
        WriteMsg(QStringLiteral("CorvikUpdateTimer ID:%1, String= %2")
                     .arg(position)
                     .arg(loggedAnswer(body)));
        // The change to online is made and reported before the lines are evaluated, so they meet a
        // record that is already online.
        if (device.State.text() != ServiceTexts::online())
            SensorUnitOnline(position, device);
        QStringList lines = sensor_units::climateLines(QString::fromUtf8(body));
        lines << sensor_units::dateLine(QDateTime::currentDateTime());
        FeedSensorLines(position, device, lines);
    } else {
        // Both limits end the request with abort(), for which errorString() would only tell of a
        // cancelled operation, so their flags are asked first.
        WriteMsg(
            QStringLiteral("CorvikUpdateTimer ID:%1: %2")
                .arg(position)
                .arg(limit.timedOut()
                         ? QStringLiteral("no whole answer within %1 ms").arg(answerTime.count())
                     : limit.cut() ? QStringLiteral("answer longer than %1 bytes").arg(answerLimit)
                                   : reply.errorString()));
        // Clients and mail recipients hear of the change only once: a further failure of a unit
        // already offline just writes the log line above.
        if (device.State.text() != ServiceTexts::offline()) {
            links_.setOffline(device);
            clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                        QStringLiteral("CorvikOffline"));
            if (mails_.StateMailsAllowed()) {
                WriteMsg(QStringLiteral("ID:%1, Corvik Status %2")
                             .arg(position)
                             .arg(device.State.toText()));
                mails_.SendStateMail(ServiceTexts::sensorUnitOfflineMailText(name));
            }
        }
    }
    // The poll had set the count to 0; raising it here begins the wait before the next try.
    if (device.State.text() == ServiceTexts::offline())
        ++device.ErrorCountCorvik;
    devices_.list.SetVeridane(position, device);
}

// Changes the caller's copy of the record, then tells the clients and, where state mails are
// allowed, sends one. Callers check first that the unit is not yet online, so a steady unit sends
// no repeats.
void SensorUnits::SensorUnitOnline(int position, service::RVeridane &device)
{
    links_.setOnline(device);
    clientLink_.SendCmdToClient(position, QStringLiteral("Update"), QStringLiteral("CorvikOnline"));
    if (mails_.StateMailsAllowed()) {
        WriteMsg(
            QStringLiteral("ID:%1, Corvik Status %2").arg(position).arg(device.State.toText()));
        mails_.SendStateMail(ServiceTexts::sensorUnitOnlineMailText(device.VeridaneName.toText()));
    }
}

// Hands the lines over in order with the same record, so what one line changes in it is there for
// the next.
void SensorUnits::FeedSensorLines(int position, service::RVeridane &device,
                                  const QStringList &lines)
{
    for (const QString &line : lines)
        links_.receivedText(device, position, true, line);
}

// Called as bytes arrive in AST. A reply of full length is taken at once; a shorter one stays in
// AST and is taken by OzoneTcpReply after the silence. That method reads the record from the list,
// so the caller has to write `device` back.
void SensorUnits::OzoneTcpData(int position, service::RVeridane &device)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (device.AST.size() >= sensor_units::ozoneReplyLength || !objects.tiOzoneReply) {
        const QByteArray reply = device.AST.toLatin1();
        device.AST.clear();
        if (objects.tiOzoneReply)
            objects.tiOzoneReply->stop();
        TakeOzoneTcpReply(position, device, reply);
        return;
    }
    // Starting a running timer begins its wait anew, so the silence is measured from the latest
    // piece.
    objects.tiOzoneReply->start();
}

void SensorUnits::OzoneTcpReply(int position)
{
    if (position >= devices_.list.Count())
        return;
    service::RVeridane device = devices_.list[position];
    // Nothing is waiting, for instance because a new poll has emptied the buffer.
    if (device.AST.isEmpty())
        return;
    const QByteArray reply = device.AST.toLatin1();
    device.AST.clear();
    TakeOzoneTcpReply(position, device, reply);
    devices_.list.SetVeridane(position, device);
}

void SensorUnits::TakeOzoneTcpReply(int position, service::RVeridane &device,
                                    const QByteArray &reply)
{
    // Only a reply with a right CRC shows that the sensor is there.
    if (device.State.text() != ServiceTexts::online()) {
        // The invalid reply ends here without any lines, not even the date line.
        if (!sensor_units::ozoneTcpReplyValid(reply)) {
            WriteMsg(
                QStringLiteral("ID:%1, ozone reply without values while offline").arg(position));
            return;
        }
        SensorUnitOnline(position, device);
    }
    QStringList lines = sensor_units::ozoneTcpLines(reply);
    lines << sensor_units::dateLine(QDateTime::currentDateTime());
    FeedSensorLines(position, device, lines);
}

void SensorUnits::OzoneSerialData(int position, service::RVeridane &device)
{
    // Too short for a reply: the bytes stay in ComRecStr, to be looked at again when more have
    // come.
    if (device.ComRecStr.size() < sensor_units::ozoneReplyLength)
        return;
    std::optional<QString> reply;
    // Exactly one reply's length is taken as it stands and its CRC checked below; in a longer text
    // the last valid reply is searched for, as other bytes may surround it.
    if (device.ComRecStr.size() == sensor_units::ozoneReplyLength)
        reply = device.ComRecStr;
    else
        reply = sensor_units::lastValidSerialReply(device.ComRecStr);
    // Emptied whether or not a reply was found, so dropped bytes cannot spoil the next one;
    // `reply` holds its own copy.
    device.ComRecStr.clear();
    if (!reply) {
        WriteMsg(QStringLiteral("ID:%1, ozone reply without a valid end dropped").arg(position));
        return;
    }
    const bool valid = sensor_units::CheckCrc16Chars(*reply, 15);
    // Only a reply with a right CRC shows that the sensor is there.
    if (!valid && device.State.text() != ServiceTexts::online()) {
        WriteMsg(QStringLiteral("ID:%1, ozone reply with a wrong CRC while offline").arg(position));
        return;
    }
    if (valid && device.State.text() != ServiceTexts::online()) {
        SensorUnitOnline(position, device);
        // A valid reply proves that the link works, so no reconnect is needed any more.
        devices_.objects.at(size_t(position))->tiReconnect->stop();
    }
    QStringList lines = sensor_units::ozoneSerialLines(*reply);
    lines << sensor_units::dateLine(QDateTime::currentDateTime());
    FeedSensorLines(position, device, lines);
}
