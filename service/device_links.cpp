// The device links: serial ports and TCP connections, their events, reconnecting, the receive
// watchdog and the online and offline state that goes with them.

#include "service/device_links.h"

#include "service/core/come_go_event.h"
#include "service/core/service_texts.h"
#include "service/device_configuration.h"
#include "service/flag_guard.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// The device must see the whole pause between the two letters of a command; this much more
// absorbs the jitter of delivery on a busy computer or network.
constexpr int pauseMargin = 20;

// Text that waits for its line end is dropped beyond this.
constexpr qsizetype lineBufferLimit = 16 * 1024;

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

// Every byte the devices send or take is one character of the same value.
QString deviceText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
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
    connect(&objects.steps.connectTimeout, &QTimer::timeout, this,
            [this, position] { TcpConnectTimedOut(position); });
    connect(&objects.steps.reopenPause, &QTimer::timeout, this,
            [this, position] { ReopenLink(position); });
    objects.steps.sender = std::make_unique<DeviceCommandSender>(
        [this, position](const QByteArray &bytes) { return WriteToLink(position, bytes); },
        [this, position] { LinkWriteFailed(position); });

    if (DeviceTcpSocket *socket = objects.ipPort.get()) {
        const bool ozone = devices_.list[position].DeviceTyp == ozoneSensorUnit;
        objects.steps.eol.setMarker(ozone ? QByteArray() : EolSplitter::crLf());
        connect(socket, &DeviceTcpSocket::connected, this,
                [this, position] { ipwIPPortConnected(position, 0, QStringLiteral("OK")); });
        connect(socket, &DeviceTcpSocket::disconnected, this,
                [this, position] { ipwIPPortDisconnected(position, 0, QStringLiteral("OK")); });
        connect(socket, &DeviceTcpSocket::readyRead, this,
                [this, position] { ReadTcpLink(position); });
        connect(socket, &DeviceTcpSocket::errorOccurred, this,
                [this, position](QAbstractSocket::SocketError e) { TcpSocketError(position, e); });
    }
    if (QSerialPort *port = objects.comPort.get()) {
        connect(port, &QSerialPort::readyRead, this,
                [this, position] { ApdComPortTriggerAvail(position); });
        // Every close of the port, whoever closes it, passes through its close handler.
        connect(port, &QSerialPort::aboutToClose, this,
                [this, position] { ApdComPortPortClose(position); });
        connect(port, &QSerialPort::errorOccurred, this,
                [this, position](QSerialPort::SerialPortError e) { SerialPortError(position, e); });
    }
}

void DeviceLinks::OpenLink(int position, const QString &tcpLine, const QString &serialLine)
{
    service::RVeridane device = devices_.list[position];
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (objects.ipPort) {
        device.Active = !objects.host.isEmpty() && objects.port > 0;
        devices_.list.SetVeridane(position, device);
        if (!device.Active) {
            WriteMsg(QStringLiteral("ID:%1, no TCP link to open (IP_ADRESSE \"%2\", PORT %3): "
                                    "the device stays offline")
                         .arg(position)
                         .arg(objects.host)
                         .arg(objects.port));
            return;
        }
        if (!offline_) {
            ConnectTcpLink(position);
            const bool connected = objects.ipPort->state() == QAbstractSocket::ConnectedState;
            WriteMsg(tcpLine.arg(connected ? QStringLiteral("-1") : QStringLiteral("0")));
        }
        if (objects.ipPort->state() != QAbstractSocket::ConnectedState)
            objects.tiReconnect->start();
    } else if (objects.comPort) {
        device.Active = objects.comNumber != 0;
        devices_.list.SetVeridane(position, device);
        if (!device.Active || offline_)
            return;
        const bool opened = OpenSerialPort(objects);
        WriteMsg(serialLine.arg(opened ? QStringLiteral("-1") : QStringLiteral("0")));
        objects.tiReconnect->start();
        if (opened)
            ApdComPortPortOpen(position);
    }
}

void DeviceLinks::ConnectTcpLink(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (objects.ipPort->state() != QAbstractSocket::UnconnectedState)
        return;
    objects.steps.connectTimeout.start();
    objects.ipPort->connectToHost(objects.host, quint16(objects.port));
}

bool DeviceLinks::OpenSerialPort(DeviceObjects &objects)
{
    if (objects.comPort->isOpen())
        return true;
    if (!objects.comPort->open(QIODevice::ReadWrite)) {
        WriteMsg(QStringLiteral("ComPort %1: %2")
                     .arg(objects.serialPath, objects.comPort->errorString()));
        return false;
    }
    // A pseudo-terminal may refuse the modem lines; the link works without them.
    if (!objects.comPort->setDataTerminalReady(false) || !objects.comPort->setRequestToSend(false))
        WriteMsg(QStringLiteral("ComPort %1: DTR/RTS not set: %2")
                     .arg(objects.serialPath, objects.comPort->errorString()));
    objects.comPort->clearError();
    return true;
}

void DeviceLinks::OpenSerialLink(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (OpenSerialPort(objects))
        ApdComPortPortOpen(position);
    else
        objects.tiReconnect->start();
}

// Serial link

void DeviceLinks::ApdComPortTriggerAvail(int position)
{
    // The bytes stay in the port's buffer and are read once the flags are clear.
    if (devices_.Receiveing || devices_.CheckingText || position >= devices_.list.Count())
        return;
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (!objects.comPort || !objects.comPort->isOpen())
        return;
    FlagGuard receiving(devices_.Receiveing);
    service::RVeridane &device = devices_.list.Change(position);
    // An upload sends its next character on the acknowledgement: the debug lines of this read
    // wait until it is out, so that the device does not wait for them.
    std::optional<DebugLog::Hold> hold;
    if (device.UploadConfig)
        hold.emplace(debugLog_);
    try {
        device.ComRecStr += deviceText(objects.comPort->readAll());
        if (device.DeviceTyp == ozoneSensorUnit) {
            events_.ozoneSerialData(position, device);
        } else if (!device.DownloadConfig && !device.UploadConfig) {
            TakeSerialLines(position, device);
        } else {
            events_.transferChunks(position, device);
        }
    } catch (const std::exception &e) {
        WriteMsg(QStringLiteral("ID:%1, ApdComPortTriggerAvail Exception %2")
                     .arg(position)
                     .arg(QString::fromUtf8(e.what())));
    }
}

// Line mode: every text before CR LF is a line; the rest waits for its line end. A lone CR or
// LF ends no line.
void DeviceLinks::TakeSerialLines(int position, service::RVeridane &device)
{
    DeviceLinkSteps &steps = devices_.objects.at(size_t(position))->steps;
    // The lines are cut off the front all at once, not one by one.
    qsizetype from = 0;
    for (qsizetype end = device.ComRecStr.indexOf(QLatin1String("\r\n"), from); end >= 0;
         end = device.ComRecStr.indexOf(QLatin1String("\r\n"), from)) {
        const QString line = device.ComRecStr.mid(from, end - from);
        from = end + 2;
        if (std::exchange(steps.skipToLineEnd, false))
            continue;
        if (line.size() > lineBufferLimit) {
            WriteMsg(overlongLineText(position, line.size()));
            continue;
        }
        WriteMsgIfWanted([&] {
            return QStringLiteral("ID:%1, ApdComPortTriggerAvail 5: %2").arg(position).arg(line);
        });
        events_.receivedText(device, position, true, line);
    }
    device.ComRecStr.remove(0, from);
    if (!steps.skipToLineEnd && device.ComRecStr.size() > lineBufferLimit) {
        WriteMsg(overlongLineText(position, device.ComRecStr.size()));
        steps.skipToLineEnd = true;
    }
    // Inside a dropped line: keep only what may begin its line end.
    if (steps.skipToLineEnd)
        device.ComRecStr =
            device.ComRecStr.endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString();
}

void DeviceLinks::ApdComPortPortOpen(int position)
{
    WriteMsg(QStringLiteral("ID:%1, ApdComPortPortOpen").arg(position));
    RestartWatchdog(position);
    clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                QStringLiteral("IPPortConnect"));
    devices_.objects.at(size_t(position))->tiReconnect->start();
}

void DeviceLinks::ApdComPortPortClose(int position)
{
    WriteMsg(QStringLiteral("ID:%1, ApdComPortPortClose").arg(position));
    DropDeviceQueues(position);
    service::RVeridane device = devices_.list[position];
    if (position < devices_.list.Count() && device.State.text() != ServiceTexts::offline()) {
        TakeOffline(position, device);
        clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                    QStringLiteral("IPPortDisconnect"));
        if (mails_.StateMailsAllowed()) {
            WriteMsg(QStringLiteral("ID:%1, ApdComPortPortClose %2")
                         .arg(position)
                         .arg(device.State.toText()));
            mails_.SendStateMail(ServiceTexts::deviceOfflineMailText(device.VeridaneName.toText()));
        }
        devices_.objects.at(size_t(position))->tiReconnect->start();
    }
    devices_.Receiveing = false;
    devices_.CheckingText = false;
}

void DeviceLinks::SerialPortError(int position, QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    QSerialPort *port = devices_.objects.at(size_t(position))->comPort.get();
    WriteMsg(QStringLiteral("ID:%1, ComPort error %2: %3")
                 .arg(position)
                 .arg(int(error))
                 .arg(port->errorString()));
    // The line is gone (a pulled cable, a pseudo-terminal whose other end closed): close the
    // port once it has finished its own handling. The close handler takes the device offline
    // and the reconnect timer reopens the port.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError)
        QMetaObject::invokeMethod(
            port,
            [port] {
                if (port->isOpen())
                    port->close();
            },
            Qt::QueuedConnection);
}

// TCP link

void DeviceLinks::ReadTcpLink(int position)
{
    // The data stay in the socket and are read once the flags are clear.
    if (devices_.Receiveing || devices_.CheckingText || size_t(position) >= devices_.objects.size())
        return;
    DeviceObjects &objects = *devices_.objects[size_t(position)];
    if (!objects.ipPort)
        return;
    // A history download must lose no line: while its queue is full the bytes wait in the
    // splitter and the socket, and TCP slows the device down, instead of lines being dropped.
    const auto holdBack = [&] {
        return devices_.list.At(position).Download &&
               objects.steps.lineLimit.isFull(devices_.components.At(position).ReceivedText);
    };
    if (holdBack())
        return;
    std::optional<DebugLog::Hold> hold; // as in ApdComPortTriggerAvail
    if (devices_.list.At(position).UploadConfig)
        hold.emplace(debugLog_);
    objects.steps.eol.append(objects.ipPort->readAll());
    while (!holdBack()) {
        const auto piece = objects.steps.eol.takePiece();
        if (!piece)
            break;
        ipwIPPortDataIn(position, deviceText(piece->data), piece->data, piece->endOfLine);
    }
}

void DeviceLinks::ipwIPPortDataIn(int position, const QString &text, const QByteArray &,
                                  bool endOfLine)
{
    if (devices_.Receiveing || devices_.CheckingText || position >= devices_.list.Count())
        return;
    FlagGuard receiving(devices_.Receiveing);
    DeviceLinkSteps &steps = devices_.objects.at(size_t(position))->steps;
    service::RVeridane &device = devices_.list.Change(position);
    try {
        device.AST += text;
        if (steps.skipToLineEnd || device.AST.size() > lineBufferLimit) {
            if (!steps.skipToLineEnd)
                WriteMsg(overlongLineText(position, device.AST.size()));
            device.AST.clear();
            steps.skipToLineEnd = !endOfLine;
        } else if (device.DeviceTyp == ozoneSensorUnit) {
            events_.ozoneTcpData(position, device);
        } else {
            WriteMsgIfWanted([&] {
                return QStringLiteral("ID:%1, ipwIPPortDataIn %2, EOL:%3")
                    .arg(position)
                    .arg(text, endOfLine ? QStringLiteral("True") : QStringLiteral("False"));
            });
            if (endOfLine) {
                const QString line = device.AST;
                device.AST.clear();
                events_.receivedText(device, position, true, line);
            }
        }
    } catch (const std::exception &e) {
        WriteMsg(QStringLiteral("ID:%1, ipwIPPortDataIn Exception %2")
                     .arg(position)
                     .arg(QString::fromUtf8(e.what())));
    }
}

void DeviceLinks::ipwIPPortConnected(int position, int statusCode, const QString &description)
{
    WriteMsg(QStringLiteral("ID:%1, ipwIPPortConnected %2 %3")
                 .arg(position)
                 .arg(statusCode)
                 .arg(description));
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    objects.steps.connectTimeout.stop();
    if (statusCode == 0) {
        // What an earlier connection left unfinished is no part of this one.
        objects.steps.eol.clear();
        service::RVeridane device = devices_.list[position];
        device.AST.clear();
        if (device.DeviceTyp != 0 && device.State.text() == ServiceTexts::offline()) {
            SetOnline(device);
            devices_.list.SetVeridane(position, device);
            clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                        QStringLiteral("CorvikOnline"));
            if (mails_.StateMailsAllowed()) {
                WriteMsg(QStringLiteral("ID:%1, Ozon Status %2")
                             .arg(position)
                             .arg(device.State.toText()));
                mails_.SendStateMail(
                    ServiceTexts::sensorUnitOnlineMailText(device.VeridaneName.toText()));
            }
        } else {
            devices_.list.SetVeridane(position, device);
        }
        // Armed for a sensor unit too: a converter that takes the connection and never
        // answers goes offline after the watchdog's time.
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
    WriteMsg(QStringLiteral("ID:%1, ipwIPPortDisconnected %2 %3")
                 .arg(position)
                 .arg(statusCode)
                 .arg(description));
    devices_.Receiveing = false;
    devices_.CheckingText = false;
    DropDeviceQueues(position);
    service::RVeridane device = devices_.list[position];
    if (position >= devices_.list.Count() || device.State.text() == ServiceTexts::offline())
        return;
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    // Written back before the close: a close that reports its disconnection at once finds
    // the device offline already.
    TakeOffline(position, device);
    if (objects.ipPort->state() != QAbstractSocket::UnconnectedState)
        objects.ipPort->abort();
    objects.tiReconnect->start();
    ReportOutage(position, device);
}

void DeviceLinks::ipwIPPortError(int position, int errorCode, const QString &description)
{
    WriteMsg(QStringLiteral("ID:%1, ipwIPPortError %2 %3")
                 .arg(position)
                 .arg(errorCode)
                 .arg(description));
    if (position >= devices_.list.Count())
        return;
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    const bool linkUp = objects.ipPort->state() != QAbstractSocket::UnconnectedState;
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
        objects.ipPort->abort();
    objects.tiReconnect->start();
}

void DeviceLinks::TcpSocketError(int position, QAbstractSocket::SocketError error)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    const QString description = objects.ipPort->errorString();
    if (objects.steps.connectTimeout.isActive()) {
        objects.ipPort->abort();
        ipwIPPortConnected(position, connectStatus(error), description);
        return;
    }
    // The peer closed the connection: that is a disconnection, which is reported next.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    ipwIPPortError(position, int(error), description);
}

void DeviceLinks::TcpConnectTimedOut(int position)
{
    devices_.objects.at(size_t(position))->ipPort->abort();
    ipwIPPortConnected(position, connectStatus(QAbstractSocket::SocketTimeoutError),
                       QStringLiteral("connect timed out"));
}

// Reconnecting and the watchdog

void DeviceLinks::ReconnectTimer(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    objects.tiReconnect->stop();
    WriteMsg(QStringLiteral("ReconnectTimer ID:%1").arg(position));
    try {
        if (objects.ipPort) {
            if (objects.ipPort->state() != QAbstractSocket::UnconnectedState) {
                objects.steps.connectTimeout.stop();
                objects.ipPort->abort();
                objects.steps.reopenPause.start();
                return;
            }
            ReopenLink(position);
        } else if (objects.comPort && !offline_) {
            if (objects.comPort->isOpen()) {
                objects.comPort->close();
                objects.steps.reopenPause.start();
                return;
            }
            ReopenLink(position);
        }
    } catch (const std::exception &) {
        WriteMsg(QStringLiteral("ReconnectTimer Exception ID:%1").arg(position));
        objects.tiReconnect->start();
    }
}

void DeviceLinks::ReopenLink(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (objects.ipPort) {
        if (offline_)
            objects.tiReconnect->start();
        else
            ConnectTcpLink(position);
    } else if (objects.comPort && !offline_) {
        OpenSerialLink(position);
    }
}

void DeviceLinks::tiCheckReceivingDataTimer(int position)
{
    WriteMsg(QStringLiteral("tiCheckReceivingDataTimer: ID:%1").arg(position));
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
    const bool tcp = bool(objects.ipPort);
    const bool writable = tcp ? objects.ipPort->state() == QAbstractSocket::ConnectedState
                              : objects.comPort && objects.comPort->isOpen();
    if (!writable)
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
        WriteMsg(QStringLiteral("ID:%1, %2%3 waits to be sent already: not queued again")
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
    WriteMsg(QStringLiteral("Sende %1%2 zu Gerät über %3: %4")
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
    devices_.objects.at(size_t(position))->steps.eol.setMarker(marker);
}

bool DeviceLinks::WriteToLink(int position, const QByteArray &bytes)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (DeviceTcpSocket *socket = objects.ipPort.get())
        return socket->state() == QAbstractSocket::ConnectedState &&
               socket->write(bytes) == bytes.size();
    if (QSerialPort *port = objects.comPort.get()) {
        if (!port->isOpen() || port->write(bytes) != bytes.size())
            return false;
        port->flush();
        return true;
    }
    return false;
}

void DeviceLinks::LinkWriteFailed(int position)
{
    WriteMsg(QStringLiteral("ID:%1, write to the device failed").arg(position));
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    if (objects.comPort && objects.comPort->isOpen()) {
        objects.comPort->close();
        objects.tiReconnect->start();
    }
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
        const int position = int(i);
        if (objects.ipPort &&
            (objects.ipPort->bytesAvailable() > 0 || objects.steps.eol.pendingSize() > 0))
            QMetaObject::invokeMethod(
                this, [this, position] { ReadTcpLink(position); }, Qt::QueuedConnection);
        if (objects.comPort && objects.comPort->isOpen() && objects.comPort->bytesAvailable() > 0)
            QMetaObject::invokeMethod(
                this, [this, position] { ApdComPortTriggerAvail(position); }, Qt::QueuedConnection);
    }
}
