// The device links: serial ports and TCP connections, their events, reconnecting, the receive
// watchdog and the online and offline state that goes with them.

#include "service/device_links.h"

#include "service/core/come_go_event.h"
#include "service/core/service_texts.h"
#include "service/device_configuration.h"
#include "service/flag_guard.h"

#include <QAbstractSocket>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// The device must see the whole pause between the two letters of a command; this much more
// absorbs the jitter of delivery on a busy computer or network.
constexpr int pauseMargin = 20;

// The status code of a connect: 0 connected, otherwise the socket error plus one.
int connectStatus(QAbstractSocket::SocketError error)
{
    return int(error) + 1;
}

QString overlongLineText(int position, qsizetype size)
{
    return QStringLiteral("ID:%1, a line of %2 characters without a line end dropped")
        .arg(position)
        .arg(size);
}

// A serial line is cut at CR LF; a settings transfer's and an ozone sensor's bytes go on as
// they come, and their own rules cut them.
QByteArray serialMarker(const service::RVeridane &device)
{
    const bool raw =
        device.DeviceTyp == ozoneSensorUnit || device.DownloadConfig || device.UploadConfig;
    return raw ? QByteArray() : EolSplitter::crLf();
}

} // namespace

DeviceLinks::DeviceLinks(ServiceDevices &devices, DebugLog &debugLog, ServiceClientLink &clientLink,
                         ServiceMailing &mails, bool offline, DeviceLinkEvents events,
                         QObject *parent)
    : QObject(parent)
    , devices_(devices)
    , debugLog_(debugLog)
    , clientLink_(clientLink)
    , mails_(mails)
    , offline_(offline)
    , events_(std::move(events))
{}

// Setup

void DeviceLinks::ConnectLinkSignals(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    connect(objects.tiReconnect.get(), &QTimer::timeout, this,
            [this, position] { ReconnectTimer(position); });
    objects.watchdog = std::make_unique<ReceiveWatchdog>(*objects.tiCheckReceivingData);
    connect(objects.tiCheckReceivingData.get(), &QTimer::timeout, this, [this, position] {
        DeviceObjects &device = *devices_.objects.at(size_t(position));
        if (device.watchdog->expired(ReceiveWatchdog::Clock::now()))
            tiCheckReceivingDataTimer(position);
    });
    connect(objects.tiTimeoutUpload.get(), &QTimer::timeout, this,
            [this, position] { events_.timeoutUpload(position); });
    connect(&objects.steps.connectTimeout, &QTimer::timeout, this, [this, position] {
        devices_.objects.at(size_t(position))->link->close();
        ipwIPPortConnected(position, connectStatus(QAbstractSocket::SocketTimeoutError),
                           QStringLiteral("connect timed out"));
    });
    connect(&objects.steps.reopenPause, &QTimer::timeout, this,
            [this, position] { ReopenLink(position); });
    objects.steps.sender = std::make_unique<DeviceCommandSender>(
        [this, position](const QByteArray &bytes) { return WriteToLink(position, bytes); },
        [this, position] {
            debugLog_.write(QStringLiteral("ID:%1, write to the device failed").arg(position));
            DeviceObjects &device = *devices_.objects.at(size_t(position));
            // A connection that cannot send reports its own loss.
            if (device.isSerial() && device.link->isOpen()) {
                device.link->close();
                device.tiReconnect->start();
            }
        });

    LinkTransport *link = objects.link.get();
    if (!link)
        return;
    connect(link, &LinkTransport::debugLine, this,
            [this](const QString &text) { debugLog_.write(text); });
    connect(link, &LinkTransport::failed, this,
            [this, position](int error) { LinkFailed(position, error); });
    if (link->isTcp()) {
        const bool ozone = devices_.list[position].DeviceTyp == ozoneSensorUnit;
        objects.steps.framer.setMarker(ozone ? QByteArray() : EolSplitter::crLf());
        connect(link, &LinkTransport::opened, this,
                [this, position] { ipwIPPortConnected(position, 0, QStringLiteral("OK")); });
        connect(link, &LinkTransport::closed, this,
                [this, position] { ipwIPPortDisconnected(position, 0, QStringLiteral("OK")); });
        connect(link, &LinkTransport::bytesArrived, this, [this, position] { ReadLink(position); });
    } else {
        connect(link, &LinkTransport::bytesArrived, this,
                [this, position] { ApdComPortTriggerAvail(position); });
        // Every close of the port, whoever closes it, passes through its close handler.
        connect(link, &LinkTransport::closed, this,
                [this, position] { ApdComPortPortClose(position); });
    }
}

void DeviceLinks::OpenLink(int position, const QString &tcpLine, const QString &serialLine)
{
    service::RVeridane device = devices_.list[position];
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (!objects.link)
        return;
    if (objects.link->isTcp()) {
        device.Active = !objects.host.isEmpty() && objects.port > 0;
        devices_.list.SetVeridane(position, device);
        if (!device.Active) {
            debugLog_.write(
                QStringLiteral("ID:%1, no TCP link to open (IP_ADRESSE \"%2\", PORT %3): "
                               "the device stays offline")
                    .arg(position)
                    .arg(objects.host)
                    .arg(objects.port));
            return;
        }
        if (!offline_) {
            ConnectTcpLink(position);
            const bool connected = objects.link->isOpen();
            debugLog_.write(tcpLine.arg(connected ? QStringLiteral("-1") : QStringLiteral("0")));
        }
        if (!objects.link->isOpen())
            objects.tiReconnect->start();
        return;
    }
    device.Active = objects.comNumber != 0;
    devices_.list.SetVeridane(position, device);
    if (!device.Active || offline_)
        return;
    const bool opened = objects.link->open();
    debugLog_.write(serialLine.arg(opened ? QStringLiteral("-1") : QStringLiteral("0")));
    objects.tiReconnect->start();
    if (opened)
        ApdComPortPortOpen(position);
}

void DeviceLinks::ConnectTcpLink(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (!objects.link->isIdle())
        return;
    objects.steps.connectTimeout.start();
    objects.link->open();
}

// Receiving, alike for both transports

void DeviceLinks::ReadLink(int position)
{
    // The bytes stay in the link and are read once the flags are clear.
    if (devices_.Receiveing || devices_.CheckingText || position >= devices_.list.Count() ||
        size_t(position) >= devices_.objects.size())
        return;
    DeviceObjects &objects = *devices_.objects[size_t(position)];
    if (!objects.link)
        return;
    LineFramer &framer = objects.steps.framer;
    // A history download must lose no line: while its queue is full the bytes wait in the
    // framer and the link, and the device is slowed down, instead of lines being dropped.
    const auto holdBack = [&] {
        return devices_.list.At(position).Download &&
               objects.steps.lineLimit.isFull(devices_.components.At(position).ReceivedText);
    };
    if (holdBack())
        return;
    // An upload sends its next character on the acknowledgement: the debug lines of this read
    // wait until it is out, so that the device does not wait for them.
    std::optional<DebugLog::Hold> hold;
    if (devices_.list.At(position).UploadConfig)
        hold.emplace(debugLog_);
    const bool serial = !objects.link->isTcp();
    if (serial)
        framer.setMarker(serialMarker(devices_.list.At(position)));
    framer.appendWith([&](QByteArray &pending) { objects.link->readAllInto(pending); });
    // A piece's text goes into the storage of a line the pass is done with where it can.
    const auto takePiece = [&] {
        return framer.takePiece(
            [&](qsizetype size) { return objects.steps.lineLimit.spareLine(size); });
    };
    if (!serial) {
        // Each piece is one event of the TCP link.
        while (!holdBack()) {
            const auto piece = takePiece();
            if (!piece)
                break;
            ipwIPPortDataIn(position, piece->text, {}, piece->endOfLine);
        }
        return;
    }
    FlagGuard receiving(devices_.Receiveing);
    service::RVeridane &device = devices_.list.Change(position);
    try {
        while (!holdBack()) {
            const auto piece = takePiece();
            if (!piece)
                break;
            TakeReceivedText(position, device, piece->text, piece->endOfLine);
        }
    } catch (const std::exception &e) {
        debugLog_.write(QStringLiteral("ID:%1, ApdComPortTriggerAvail Exception %2")
                            .arg(position)
                            .arg(QString::fromUtf8(e.what())));
    }
}

// The serial port's bytes collect in ComRecStr, the TCP link's in AST; the same framer cut
// them and the same limit bounds them.
void DeviceLinks::TakeReceivedText(int position, service::RVeridane &device, const QString &text,
                                   bool endOfLine)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    const bool serial = objects.isSerial();
    QString &buffer = serial ? device.ComRecStr : device.AST;
    switch (objects.steps.framer.collect(buffer, text, endOfLine)) {
    case LineFramer::Collected::Overlong:
        debugLog_.write(overlongLineText(position, objects.steps.framer.droppedSize()));
        return;
    case LineFramer::Collected::Dropped:
        return;
    case LineFramer::Collected::Kept:
        break;
    }
    if (device.DeviceTyp == ozoneSensorUnit) {
        if (serial)
            events_.ozoneSerialData(position, device);
        else
            events_.ozoneTcpData(position, device);
        return;
    }
    if (serial && (device.DownloadConfig || device.UploadConfig)) {
        events_.transferChunks(position, device);
        return;
    }
    if (!serial)
        WriteMsgIfWanted([&] {
            return QStringLiteral("ID:%1, ipwIPPortDataIn %2, EOL:%3")
                .arg(position)
                .arg(text, endOfLine ? QStringLiteral("True") : QStringLiteral("False"));
        });
    if (!endOfLine)
        return;
    const QString line = std::exchange(buffer, QString());
    if (serial)
        WriteMsgIfWanted([&] {
            return QStringLiteral("ID:%1, ApdComPortTriggerAvail 5: %2").arg(position).arg(line);
        });
    events_.receivedText(device, position, true, line);
}

// Serial link

void DeviceLinks::ApdComPortTriggerAvail(int position)
{
    ReadLink(position);
}

void DeviceLinks::ApdComPortPortOpen(int position)
{
    debugLog_.write(QStringLiteral("ID:%1, ApdComPortPortOpen").arg(position));
    RestartWatchdog(position);
    clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                QStringLiteral("IPPortConnect"));
    devices_.objects.at(size_t(position))->tiReconnect->start();
}

void DeviceLinks::ApdComPortPortClose(int position)
{
    debugLog_.write(QStringLiteral("ID:%1, ApdComPortPortClose").arg(position));
    DropDeviceQueues(position);
    service::RVeridane device = devices_.list[position];
    if (position < devices_.list.Count() && device.State.text() != ServiceTexts::offline()) {
        TakeOffline(position, device);
        clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                    QStringLiteral("IPPortDisconnect"));
        if (mails_.StateMailsAllowed()) {
            debugLog_.write(QStringLiteral("ID:%1, ApdComPortPortClose %2")
                                .arg(position)
                                .arg(device.State.toText()));
            mails_.SendStateMail(ServiceTexts::deviceOfflineMailText(device.VeridaneName.toText()));
        }
        devices_.objects.at(size_t(position))->tiReconnect->start();
    }
    devices_.Receiveing = false;
    devices_.CheckingText = false;
}

// TCP link

void DeviceLinks::ipwIPPortDataIn(int position, const QString &text, const QByteArray &,
                                  bool endOfLine)
{
    if (devices_.Receiveing || devices_.CheckingText || position >= devices_.list.Count())
        return;
    FlagGuard receiving(devices_.Receiveing);
    service::RVeridane &device = devices_.list.Change(position);
    try {
        TakeReceivedText(position, device, text, endOfLine);
    } catch (const std::exception &e) {
        debugLog_.write(QStringLiteral("ID:%1, ipwIPPortDataIn Exception %2")
                            .arg(position)
                            .arg(QString::fromUtf8(e.what())));
    }
}

void DeviceLinks::ipwIPPortConnected(int position, int statusCode, const QString &description)
{
    debugLog_.write(QStringLiteral("ID:%1, ipwIPPortConnected %2 %3")
                        .arg(position)
                        .arg(statusCode)
                        .arg(description));
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    objects.steps.connectTimeout.stop();
    if (statusCode == 0) {
        // What an earlier connection left unfinished is no part of this one.
        objects.steps.framer.clear();
        // A sensor unit is online from its first valid answer, not from the connection: a
        // converter may take it and never answer.
        service::RVeridane device = devices_.list[position];
        device.AST.clear();
        devices_.list.SetVeridane(position, device);
        // Armed for a sensor unit too: a converter that takes the connection and never
        // answers is connected again after the watchdog's time.
        RestartWatchdog(position);
        clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                    QStringLiteral("IPPortConnect"));
        objects.tiReconnect->stop();
    } else {
        objects.tiReconnect->start();
    }
}

void DeviceLinks::ipwIPPortDisconnected(int position, int statusCode, const QString &description)
{
    debugLog_.write(QStringLiteral("ID:%1, ipwIPPortDisconnected %2 %3")
                        .arg(position)
                        .arg(statusCode)
                        .arg(description));
    devices_.Receiveing = false;
    devices_.CheckingText = false;
    DropDeviceQueues(position);
    service::RVeridane device = devices_.list[position];
    if (position >= devices_.list.Count())
        return;
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (device.State.text() == ServiceTexts::offline()) {
        // An ozone sensor stays offline while connected until it answers: a converter that
        // drops it is connected again.
        if (device.DeviceTyp == ozoneSensorUnit)
            objects.tiReconnect->start();
        return;
    }
    // Written back before the close: a close that reports its disconnection at once finds
    // the device offline already.
    TakeOffline(position, device);
    if (!objects.link->isIdle())
        objects.link->close();
    objects.tiReconnect->start();
    ReportOutage(position, device);
}

void DeviceLinks::ipwIPPortError(int position, int errorCode, const QString &description)
{
    debugLog_.write(QStringLiteral("ID:%1, ipwIPPortError %2 %3")
                        .arg(position)
                        .arg(errorCode)
                        .arg(description));
    if (position >= devices_.list.Count())
        return;
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    const bool linkUp = !objects.link->isIdle();
    service::RVeridane device = devices_.list[position];
    // An error reported after the disconnection was handled leaves the device offline, as it
    // would be had the error come first.
    if (linkUp || device.State.text() != ServiceTexts::offline())
        device.State = ServiceTexts::error();
    device.VeridaneVersion = QString();
    clientLink_.SendCmdToClient(position, QStringLiteral("Update"), QStringLiteral("IPPortError"));
    for (service::RInputs &input : device.Inputs)
        if (input.Active)
            input.Value = Variant();
    devices_.list.SetVeridane(position, device);
    if (linkUp)
        objects.link->close();
    objects.tiReconnect->start();
}

void DeviceLinks::LinkFailed(int position, int error)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    const QString description = objects.link->errorString();
    if (!objects.link->isTcp()) {
        // A serial line that is gone closes by itself; its close takes the device offline.
        debugLog_.write(QStringLiteral("ID:%1, ComPort error %2: %3")
                            .arg(position)
                            .arg(error)
                            .arg(description));
        return;
    }
    if (objects.steps.connectTimeout.isActive()) {
        objects.link->close();
        ipwIPPortConnected(position, connectStatus(QAbstractSocket::SocketError(error)),
                           description);
        return;
    }
    // The peer closed the connection: that is a disconnection, which is reported next.
    if (error == int(QAbstractSocket::RemoteHostClosedError))
        return;
    ipwIPPortError(position, error, description);
}

// Reconnecting and the watchdog

void DeviceLinks::ReconnectTimer(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    objects.tiReconnect->stop();
    debugLog_.write(QStringLiteral("ReconnectTimer ID:%1").arg(position));
    // Under "Offline" a serial port stays as it is; a connection only rearms its timer.
    if (!objects.link || (offline_ && !objects.link->isTcp()))
        return;
    try {
        if (!objects.link->isIdle()) {
            objects.steps.connectTimeout.stop();
            objects.link->close();
            objects.steps.reopenPause.start();
            return;
        }
        ReopenLink(position);
    } catch (const std::exception &) {
        debugLog_.write(QStringLiteral("ReconnectTimer Exception ID:%1").arg(position));
        objects.tiReconnect->start();
    }
}

void DeviceLinks::ReopenLink(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (!objects.link)
        return;
    if (objects.link->isTcp()) {
        if (offline_)
            objects.tiReconnect->start();
        else
            ConnectTcpLink(position);
    } else if (!offline_) {
        if (objects.link->open())
            ApdComPortPortOpen(position);
        else
            objects.tiReconnect->start();
    }
}

void DeviceLinks::tiCheckReceivingDataTimer(int position)
{
    debugLog_.write(QStringLiteral("tiCheckReceivingDataTimer: ID:%1").arg(position));
    service::RVeridane device = devices_.list[position];
    const bool wasOffline = device.State.text() == ServiceTexts::offline();
    device.VeridaneVersion = QString();
    SetOffline(device);
    devices_.list.SetVeridane(position, device);
    // The clients and the mail hear of a silent device as of a dropped link; the close that
    // follows finds it offline already and tells nobody again.
    if (!wasOffline)
        ReportOutage(position, device);
    ReconnectTimer(position);
}

void DeviceLinks::ReportOutage(int position, const service::RVeridane &device)
{
    clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                QStringLiteral("IPPortDisconnect"));
    if (mails_.StateMailsAllowed())
        mails_.SendStateMail(ServiceTexts::deviceOfflineMailText(device.VeridaneName.toText()));
}

void DeviceLinks::RestartWatchdog(int position)
{
    devices_.objects.at(size_t(position))->watchdog->restart(ReceiveWatchdog::Clock::now());
}

// Online and offline

void DeviceLinks::SetOffline(service::RVeridane &device)
{
    const bool wasOffline = device.State.text() == ServiceTexts::offline();
    device.State = ServiceTexts::offline();
    for (service::RInputs &input : device.Inputs) {
        if (!input.Active)
            continue;
        input.Value = Variant();
        input.Alarm = 0;
        input.Warnung = 0;
        input.Status = QStringLiteral("x");
        input.Alarm_HW = false;
        input.Alarm_HL = false;
        input.Alarm_LL = false;
        input.Warnung_HL = false;
        input.Warnung_LL = false;
        input.RegelungPlus = false;
        input.RegelungMinus = false;
    }
    device.TimeStamp = Variant();
    // One row per outage, however often the link is found down during it.
    if (!wasOffline)
        events_.loggingSensor(int(device.VeridaneID.integer().value_or(0)), 0, true,
                              come_go::deviceOffline);
}

void DeviceLinks::TakeOffline(int position, service::RVeridane &device)
{
    device.VeridaneVersion = QString();
    SetOffline(device);
    devices_.objects.at(size_t(position))->watchdog->stop();
    devices_.list.SetVeridane(position, device);
}

void DeviceLinks::SetOnline(service::RVeridane &device)
{
    device.State = ServiceTexts::online();
    events_.loggingSensor(int(device.VeridaneID.integer().value_or(0)), 0, false,
                          come_go::deviceOffline);
}

// Sending

bool DeviceLinks::SendDeviceCommand(int position, char first, char second)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    const bool tcp = objects.isTcp();
    if (!objects.link || !objects.link->isOpen())
        throw std::runtime_error(QStringLiteral("ID:%1, the link is not open for D%2")
                                     .arg(position)
                                     .arg(QLatin1Char(second))
                                     .toStdString());
    using Queued = DeviceCommandSender::Queued;
    switch (objects.steps.sender->enqueueCommand(
        first, second, devices_.list[position].SendTimeout + pauseMargin)) {
    case Queued::Added:
        break;
    case Queued::Merged:
        debugLog_.write(QStringLiteral("ID:%1, %2%3 waits to be sent already: not queued again")
                            .arg(position)
                            .arg(QLatin1Char(first))
                            .arg(QLatin1Char(second)));
        return false;
    case Queued::Refused:
        throw std::runtime_error(
            QStringLiteral("ID:%1, %2%3 refused: the device's send queue is full")
                .arg(position)
                .arg(QLatin1Char(first))
                .arg(QLatin1Char(second))
                .toStdString());
    }
    debugLog_.write(QStringLiteral("Sende %1%2 zu Gerät über %3: %4")
                        .arg(QLatin1Char(first))
                        .arg(QLatin1Char(second))
                        .arg(tcp ? QStringLiteral("IPPort") : QStringLiteral("ComPort"))
                        .arg(position));
    return true;
}

void DeviceLinks::SendToDevice(int position, const QByteArray &bytes, int pauseAfterMs)
{
    DeviceCommandSender &sender = *devices_.objects.at(size_t(position))->steps.sender;
    bool queued = true;
    for (const char byte : bytes)
        queued =
            sender.enqueue(QByteArray(1, byte)) == DeviceCommandSender::Queued::Added && queued;
    queued = sender.enqueuePause(pauseAfterMs) == DeviceCommandSender::Queued::Added && queued;
    if (!queued)
        throw std::runtime_error(QStringLiteral("ID:%1, refused: the device's send queue is full")
                                     .arg(position)
                                     .toStdString());
}

void DeviceLinks::SetEndOfLineMarker(int position, const QByteArray &marker)
{
    devices_.objects.at(size_t(position))->steps.framer.setMarker(marker);
}

bool DeviceLinks::WriteToLink(int position, const QByteArray &bytes)
{
    LinkTransport *link = devices_.objects.at(size_t(position))->link.get();
    return link && link->write(bytes);
}

void DeviceLinks::DropDeviceQueues(int position)
{
    if (size_t(position) < devices_.objects.size() &&
        devices_.objects[size_t(position)]->steps.sender)
        devices_.objects[size_t(position)]->steps.sender->clear();
    if (position >= devices_.components.Count() ||
        devices_.components.At(position).ReceivedText.isEmpty())
        return;
    devices_.objects.at(size_t(position))
        ->steps.lineLimit.clear(devices_.components.Change(position).ReceivedText);
}

void DeviceLinks::ResumePendingReads()
{
    for (size_t i = 0; i < devices_.objects.size(); ++i) {
        const DeviceObjects &objects = *devices_.objects[i];
        if (!objects.link ||
            (objects.link->bytesAvailable() == 0 && objects.steps.framer.pendingSize() == 0))
            continue;
        QMetaObject::invokeMethod(
            this, [this, position = int(i)] { ReadLink(position); }, Qt::QueuedConnection);
    }
}
