#pragma once

#include "service/device_link_steps.h"
#include "service/history_download.h"
#include "service/link_transport.h"
#include "service/receive_watchdog.h"
// The components record names the serial port or TCP socket inside the link.
#include "service/serial_link_transport.h"
#include "service/tcp_link_transport.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <memory>

// The link object and timers of one loaded device. The service module owns them; the
// device's components record refers to them.
struct DeviceObjects
{
    // Where the link goes: a serial device path, or a TCP host and port.
    QString serialPath;
    int comNumber = 0;
    QString host;
    int port = 0;

    // The serial port or TCP connection; none for a sensor unit polled over HTTP.
    std::unique_ptr<LinkTransport> link;
    std::unique_ptr<QTimer> tiReconnect;
    std::unique_ptr<QTimer> tiTimeout;
    std::unique_ptr<QTimer> tiTimeoutUpload;
    std::unique_ptr<QTimer> tiDataSave;
    std::unique_ptr<QTimer> tiCheckReceivingData;
    std::unique_ptr<QTimer> tiCorvikUpdate;
    // An ozone reply over TCP is complete after this much silence.
    std::unique_ptr<QTimer> tiOzoneReply;
    std::unique_ptr<QNetworkAccessManager> restClient;
    // Works tiCheckReceivingData: a received text only notes its time.
    std::unique_ptr<ReceiveWatchdog> watchdog;
    DeviceLinkSteps steps;
    // A memory query was given up before its answer came; the answer is still taken.
    bool memoryAnswerDue = false;
    // Last: it uses tiTimeout and goes first.
    std::unique_ptr<HistoryDownload> history;

    bool isTcp() const { return link && link->isTcp(); }
    bool isSerial() const { return link && !link->isTcp(); }

    // Stops every timer and unhooks every handler, so that nothing fires into a list that is
    // being rebuilt.
    void quiesce();
    void closeLinks();
};
