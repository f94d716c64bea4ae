#pragma once

#include "shared/service_records.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

// The "data" items of one device for the emoncms bulk input: ",[4,<node>,<value>]" per exported
// input, node = device key × 10 + input, the value with the input's decimals ("." as separator)
// and 0 for a value without number. Empty when nothing is exported: the device is not online,
// no input holds a number, or no active input is marked.
QString emoncmsItems(const service::RVeridane &device, const QString &onlineWord);

// The bulk input request: the base address joined with "input/bulk", then "apikey" and "data"
// in this order. Nothing for a base that is not an http or https address.
std::optional<QUrl> emoncmsRequestUrl(const QString &base, const QString &apiKey,
                                      const QString &data);

// The answer of the emoncms server is read only for the log: a few KiB of it, and the whole
// request ends after `total` however the server answers.
struct EmoncmsLimits
{
    std::chrono::milliseconds total{20000};
    qint64 answerBytes = 4 * 1024;
};

// The emoncms export: one request per device that has items, asynchronous in the main loop;
// the answers are only logged. TLS 1.2 or later, the server verified against the system's
// certificate authorities or the one of `caFile`.
class EmoncmsExporter : public QObject
{
    Q_OBJECT

public:
    using Log = std::function<void(const QString &)>;
    EmoncmsExporter(Log log, QObject *parent = nullptr, EmoncmsLimits limits = {});

    // The settings of a configuration load; `caFile` empty: the system's authorities.
    void configure(const QString &base, const QString &apiKey, const QString &caFile);
    void tiMonitoringUpdateTimer(const TVeridanesList<service::RVeridane> &devices,
                                 const QString &onlineWord);
    // Requests sent and not answered yet.
    int pending() const { return pending_; }

private:
    void send(const QString &data, int position);

    Log log_;
    QNetworkAccessManager network_;
    QString base_;
    QString apiKey_;
    QString caFile_;
    EmoncmsLimits limits_;
    int pending_ = 0;
};
