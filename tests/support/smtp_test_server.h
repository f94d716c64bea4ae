#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

// A message the test server accepted, as Python's email package read it.
struct ReceivedMail
{
    QJsonObject record;

    QString mailFrom() const { return record[QStringLiteral("mail_from")].toString(); }
    QStringList recipients() const;
    QString login() const { return record[QStringLiteral("login")].toString(); }
    QString mechanism() const { return record[QStringLiteral("mechanism")].toString(); }
    bool overTls() const { return record[QStringLiteral("tls")].toBool(); }
    QString contentType() const { return record[QStringLiteral("content_type")].toString(); }
    QString raw() const { return record[QStringLiteral("raw")].toString(); }
    // Every header's name, in order.
    QStringList headerNames() const;
    // The first header of that name, decoded; empty when there is none.
    QString header(const QString &name) const;
    QJsonArray parts() const { return record[QStringLiteral("parts")].toArray(); }
    QByteArray partPayload(qsizetype index) const;
};

// aiosmtpd (python3-aiosmtpd, run by /usr/bin/python3) on 127.0.0.1 at a free port: implicit
// TLS, STARTTLS or no TLS, and the login mechanisms a test chooses.
class SmtpTestServer
{
public:
    enum class Tls
    {
        Implicit,
        StartTls,
        None
    };
    struct Options
    {
        Tls tls = Tls::Implicit;
        QString certificate;
        QString key;
        // Offered mechanisms among CRAM-MD5, PLAIN, LOGIN, ANONYMOUS, EXTERNAL; none: no AUTH.
        QStringList mechanisms;
        QString user;
        QString password;
    };

    explicit SmtpTestServer(Options options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    // Starts the server and waits until it listens; fails the test otherwise.
    bool start();
    quint16 port() const { return port_; }

    // Protocol events so far: {"event": "EHLO", "tls": ...}, {"event": "AUTH", ...}, ...
    QList<QJsonObject> events() const;
    QStringList eventNames() const;
    QList<ReceivedMail> messages() const;
    // Waits, running the event loop, until `count` messages arrived.
    bool waitForMessages(qsizetype count, int timeoutMs = 10000) const;

private:
    Options options_;
    QTemporaryDir out_;
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace testing_support
