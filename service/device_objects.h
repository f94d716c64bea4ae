#pragma once

#include "service/device_link_steps.h"
#include "service/history_download.h"

#include <QNetworkAccessManager>
#include <QSerialPort>
#include <QTcpSocket>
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

    std::unique_ptr<QSerialPort> comPort;
    std::unique_ptr<QTcpSocket> ipPort;
    std::unique_ptr<QTimer> tiReconnect;
    std::unique_ptr<QTimer> tiTimeout;
    std::unique_ptr<QTimer> tiTimeoutUpload;
    std::unique_ptr<QTimer> tiDataSave;
    std::unique_ptr<QTimer> tiCheckReceivingData;
    std::unique_ptr<QTimer> tiCorvikUpdate;
    std::unique_ptr<QNetworkAccessManager> restClient;
    DeviceLinkSteps steps;
    // Last: it uses tiTimeout and goes first.
    std::unique_ptr<HistoryDownload> history;

    // Stops every timer and unhooks every handler, so that nothing fires into a list that is
    // being rebuilt.
    void quiesce();
    void closeLinks();
};
