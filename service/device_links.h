#pragma once

#include "service/debug_log.h"
#include "service/service_client_link.h"
#include "service/service_devices.h"
#include "service/service_mailing.h"
#include "shared/service_records.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

// What the links hand on to the units that understand the devices: they only move bytes.
struct DeviceLinkEvents
{
    // A line (lineFlag) or a piece of a settings transfer the device sent.
    std::function<void(service::RVeridane &device, int position, bool lineFlag,
                       const QString &text)>
        receivedText;
    // An ozone sensor's bytes so far, in AST (TCP) or ComRecStr (serial).
    std::function<void(int position, service::RVeridane &device)> ozoneTcpData;
    std::function<void(int position, service::RVeridane &device)> ozoneSerialData;
    // A serial read while a settings transfer runs: ComRecStr holds what came.
    std::function<void(int position, service::RVeridane &device)> transferChunks;
    // The device's tiTimeoutUpload fired.
    std::function<void(int position)> timeoutUpload;
    // A come (true) or go row of the come and go log.
    std::function<void(int deviceKey, int input, bool come, int type)> loggingSensor;
};

// Per device the serial port or TCP connection: opening it, its events, reconnecting, the
// receive watchdog, the online and offline state that goes with the link, and the queue of
// bytes to send. Both transports are read through one path and one framer; the handlers named
// after a transport's events are the entries into it. Each handler names its device by its
// list position.
class DeviceLinks : public QObject
{
    Q_OBJECT

public:
    // `offline`: the switch "Offline"; no link is opened, the reconnect step only rearms.
    DeviceLinks(ServiceDevices &devices, DebugLog &debugLog, ServiceClientLink &clientLink,
                ServiceMailing &mails, bool offline, DeviceLinkEvents events,
                QObject *parent = nullptr);

    // Hooks up the device's link, its timers and its send queue, once its objects exist.
    void ConnectLinkSignals(int position);
    // Opens the device's link unless "Offline" is given, as at the first connect and on
    // resume; the reconnect timer takes over when it did not connect.
    void OpenLink(int position, const QString &tcpLine, const QString &serialLine);

    void ApdComPortTriggerAvail(int position);
    void ApdComPortPortOpen(int position);
    void ApdComPortPortClose(int position);
    void ipwIPPortDataIn(int position, const QString &text, const QByteArray &bytes,
                         bool endOfLine);
    void ipwIPPortConnected(int position, int statusCode, const QString &description);
    void ipwIPPortDisconnected(int position, int statusCode, const QString &description);
    void ipwIPPortError(int position, int errorCode, const QString &description);
    void ReconnectTimer(int position);
    void tiCheckReceivingDataTimer(int position);
    // A text came: the watchdog waits a whole period from now.
    void RestartWatchdog(int position);

    // Change the record only; the caller writes it back.
    void SetOnline(service::RVeridane &device);
    void SetOffline(service::RVeridane &device);

    // Queues "first", the device's SendTimeout, then "second"; false when the same command
    // waits already (it goes out once). Throws std::runtime_error when the link or its full
    // queue cannot take it now.
    bool SendDeviceCommand(int position, char first, char second);
    // Queues bytes for the device behind what is already queued, with a pause after them;
    // throws std::runtime_error when the queue is full.
    void SendToDevice(int position, const QByteArray &bytes, int pauseAfterMs = 0);
    // Writes at once, past the queue; false when the link is down or took less.
    bool WriteToLink(int position, const QByteArray &bytes);
    // CR LF, empty, or the byte 6 for a TCP link; takes effect from the next piece of received
    // text. A serial link cuts its lines at CR LF and hands a transfer's bytes on as they come.
    void SetEndOfLineMarker(int position, const QByteArray &marker);
    // Reads, later, what waited in a link while the line pass ran.
    void ResumePendingReads();

private:
    // Reads what the link holds and hands it on, piece by piece, while the device may take it.
    void ReadLink(int position);
    // One received piece into the device's receive buffer, and on to whoever takes it.
    void TakeReceivedText(int position, service::RVeridane &device, const QString &text,
                          bool endOfLine);
    void ConnectTcpLink(int position);
    void LinkFailed(int position, int error);
    void ReopenLink(int position);
    void DropDeviceQueues(int position);
    void TakeOffline(int position, service::RVeridane &device);
    // "IPPortDisconnect" to the clients and the offline mail of a device that went offline.
    void ReportOutage(int position, const service::RVeridane &device);

    template<typename Make>
    requires std::invocable<Make &>
    void WriteMsgIfWanted(Make &&make) { debugLog_.write(std::forward<Make>(make)); }

    ServiceDevices &devices_;
    DebugLog &debugLog_;
    ServiceClientLink &clientLink_;
    ServiceMailing &mails_;
    bool offline_;
    DeviceLinkEvents events_;
};
