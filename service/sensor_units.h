#pragma once

#include "service/debug_log.h"
#include "service/service_client_link.h"
#include "service/service_devices.h"
#include "service/service_mailing.h"
#include "shared/service_records.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkReply;
class ReplyLimit;

// What the sensor units need of the device links and the device text protocol.
struct SensorUnitLinks
{
    // The bytes go out on the device's link; false when they could not.
    std::function<bool(int position, const QByteArray &bytes)> writeToLink;
    // Change the record only; the caller writes it back.
    std::function<void(service::RVeridane &device)> setOnline;
    std::function<void(service::RVeridane &device)> setOffline;
    // A line made from a unit's answer, evaluated like a controller's.
    std::function<void(service::RVeridane &device, int position, bool lineFlag,
                       const QString &text)>
        receivedText;
};

// The sensor units: the climate unit polled over HTTP and the ozone sensor polled over Modbus
// RTU on its serial or TCP link. Their answers become controller lines for the device text
// protocol. Works on the shared device lists and the link objects of each unit.
class SensorUnits : public QObject
{
    Q_OBJECT

public:
    SensorUnits(ServiceDevices &devices, DebugLog &debugLog, ServiceClientLink &clientLink,
                ServiceMailing &mails, SensorUnitLinks links, QObject *parent = nullptr);

    // Hooks the poll timer of a loaded sensor unit and, for an ozone sensor on TCP, makes the
    // timer that ends its reply; nothing for any other device.
    void ConnectSensorUnit(int position);
    // One poll of the unit.
    void CorvikUpdateTimer(int position);
    // The ozone sensor's received bytes: in `AST` over TCP, in `ComRecStr` over a serial line.
    void OzoneTcpData(int position, service::RVeridane &device);
    void OzoneSerialData(int position, service::RVeridane &device);

private:
    void CorvikAnswer(int position, QNetworkReply &reply, const ReplyLimit &limit);
    void OzoneTcpReply(int position);
    // A whole TCP reply: its lines, and the sensor online when it was not and the reply is valid.
    void TakeOzoneTcpReply(int position, service::RVeridane &device, const QByteArray &reply);
    void FeedSensorLines(int position, service::RVeridane &device, const QStringList &lines);
    void SensorUnitOnline(int position, service::RVeridane &device);
    void WriteMsg(const QString &text) { debugLog_.write(text); }

    ServiceDevices &devices_;
    DebugLog &debugLog_;
    ServiceClientLink &clientLink_;
    ServiceMailing &mails_;
    SensorUnitLinks links_;
};
