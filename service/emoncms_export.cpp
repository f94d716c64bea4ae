/*
 * Sends the input values of online devices to an emoncms server, one GET request per device with
 * something to export. A timer call walks the device list, lets emoncmsItems() build the data text
 * and passes it to send(), which gets its address from emoncmsRequestUrl() and returns without
 * waiting for the answer. The finished handler later logs the outcome, and a failed request is not
 * repeated. configure() has to supply the address first, since with an empty one send() logs a
 * line and drops the data.
 */
#include "service/emoncms_export.h"

#include "service/reply_limit.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

QString number(double value, int decimals)
{
    // The 'f' format keeps the text free of exponents: 21.456 with 1 decimal gives "21.5". A count
    // of -2 acts as 0.
    return QString::number(value, 'f', std::clamp(decimals, 0, 15));
}

} // namespace

QString emoncmsItems(const service::RVeridane &device, const QString &onlineWord)
{
    bool ok = false;
    for (const service::RInputs &input : device.Inputs)
        ok = ok || input.Value.type() == Variant::Type::Float;
    // One floating value among the inputs is enough, even in one that is not exported; without it
    // nothing is sent, not even zeros.
    if (!ok || device.State.toText() != onlineWord)
        return {};
    const qint64 key = device.VeridaneID.integer().value_or(0);
    QString items;
    for (size_t i = 0; i < device.Inputs.size(); ++i) {
        const service::RInputs &input = device.Inputs[i];
        if (!input.Active || !input.Export_emoncms || input.Value.isNull())
            continue;
        const double value =
            input.Value.type() == Variant::Type::Float ? *input.Value.number() : 0.0;
        // The index counts skipped inputs too, so a node keeps its number when another input is
        // switched off: key 7 and the third input give 7 * 10 + 2 + 1 = 73. Nodes of different
        // keys stay apart while a device has at most ten inputs.
        items += QStringLiteral(",[4,%1,%2]")
                     .arg(key * 10 + qint64(i) + 1)
                     .arg(number(value, input.Decimal));
    }
    return items.mid(1);
}

// The two-argument arg() fills both places of the query in one pass. A "+" in the key is encoded
// as "%2B", and a second, chained arg() would take its "%2" for a place to fill.
std::optional<QUrl> emoncmsRequestUrl(const QString &base, const QString &apiKey,
                                      const QString &data)
{
    QUrl url(base.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    QString path = url.path();
    // A base path of "/emoncms/" becomes "/emoncms/input/bulk" without a double slash; an empty
    // path gives "/input/bulk".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/input/bulk"));
    // Every reserved character encoded, so that a "+" or "&" of the key stays what it is.
    url.setQuery(QStringLiteral("apikey=%1&data=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(apiKey)),
                          QString::fromLatin1(QUrl::toPercentEncoding(data))),
                 QUrl::StrictMode);
    return url;
}

// `log` must hold a function: it is called without a test, and an empty std::function throws when
// called.
EmoncmsExporter::EmoncmsExporter(Log log, QObject *parent, EmoncmsLimits limits)
    : QObject(parent)
    , log_(std::move(log))
    , limits_(limits)
{}

void EmoncmsExporter::configure(const QString &base, const QString &apiKey, const QString &caFile)
{
    base_ = base;
    apiKey_ = apiKey;
    caFile_ = caFile;
    // Connections made under the former settings are not reused.
    network_.clearConnectionCache();
    if (!base_.isEmpty() &&
        !base_.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        log_(QStringLiteral("Monitoring: %1 is not an https address: the key goes unprotected")
                 .arg(base_));
}

void EmoncmsExporter::tiMonitoringUpdateTimer(const TVeridanesList<service::RVeridane> &devices,
                                              const QString &onlineWord)
{
    log_(QStringLiteral("Monitoring UpdateTimer 1"));
    log_(QStringLiteral("Monitoring UpdateTimer 2"));
    for (int i = 0; i < devices.Count(); ++i) {
        const service::RVeridane device = devices[i];
        bool ok = false;
        for (const service::RInputs &input : device.Inputs)
            ok = ok || input.Value.type() == Variant::Type::Float;
        log_(QStringLiteral("Monitoring UpdateTimer OK: %1, Status: %2, ID:%3")
                 .arg(ok ? QStringLiteral("True") : QStringLiteral("False"), device.State.toText())
                 .arg(i));
        const QString items = emoncmsItems(device, onlineWord);
        if (items.isEmpty())
            continue;
        log_(QStringLiteral("Monitoring Request Params 1, %1").arg(items));
        const QString data = QLatin1Char('[') + items + QLatin1Char(']');
        log_(QStringLiteral("Monitoring Request Params 2, %1").arg(data));
        send(data, i);
    }
}

void EmoncmsExporter::send(const QString &data, int position)
{
    const std::optional<QUrl> url = emoncmsRequestUrl(base_, apiKey_, data);
    if (!url) {
        log_(QStringLiteral("Monitoring: %1 is not an http or https address").arg(base_));
        return;
    }
    QNetworkRequest request(*url);
    request.setRawHeader("Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,");
    request.setRawHeader("Accept-Charset", "UTF-8, *;q=0.8");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caFile_.isEmpty()) {
        // Read anew for a request, so a replaced file counts from the next one on. If it yields no
        // certificate, the request still goes out, with the server checked against the authorities
        // of the default configuration.
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(caFile_);
        if (ca.isEmpty())
            log_(QStringLiteral("Monitoring: no certificate in %1").arg(caFile_));
        tls.addCaCertificates(ca);
    }
    request.setSslConfiguration(tls);
    QNetworkReply *reply = network_.get(request);
    ++pending_;
    auto *limit = new ReplyLimit(*reply, limits_.total, limits_.answerBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, limit, position] {
        --pending_;
        // The reply is still emitting finished(), so it is not deleted on the spot; it stays
        // usable until control is back in the event loop, and the handler may go on reading it.
        reply->deleteLater();
        // The server took the request: what it answers beyond the limit is not read.
        if (limit->cut()) {
            log_(QStringLiteral("Monitoring Request Send, %1 (answer cut after %2 bytes)")
                     .arg(QString::fromUtf8(limit->body().left(1000)))
                     .arg(limits_.answerBytes));
            return;
        }
        if (limit->timedOut()) {
            log_(QStringLiteral("Monitoring Request ID:%1 failed: no whole answer within %2 ms")
                     .arg(position)
                     .arg(limits_.total.count()));
            return;
        }
        // A logged status of 0 means that no HTTP answer came: the attribute is then invalid and
        // toInt() gives 0.
        if (reply->error() != QNetworkReply::NoError) {
            // The key is in the address: only the error's kind is logged.
            log_(QStringLiteral("Monitoring Request ID:%1 failed: error %2, HTTP status %3")
                     .arg(position)
                     .arg(int(reply->error()))
                     .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
            return;
        }
        log_(QStringLiteral("Monitoring Request Send, %1")
                 .arg(QString::fromUtf8(limit->body().left(1000))));
    });
}
