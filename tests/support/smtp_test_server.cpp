/*
 * Runs a Python SMTP server as a child process and reads back what it saw. The options become
 * command-line arguments, the port comes back on the script's stdout, and the rest passes through
 * files in the temporary folder out_: one event per line in events.jsonl and one JSON file per
 * message. Nothing is cached, so each query reads those files again, and ReceivedMail merely wraps
 * one parsed message.
 */
#include "smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

QString scriptPath()
{
    const char *source = std::getenv("VERIDANE_SOURCE_DIR");
    // Without the variable the path is relative to the working directory, which then has to be the
    // source root.
    return QDir(QString::fromLocal8Bit(source ? source : "."))
        .filePath(QStringLiteral("tests/support/smtp_test_server.py"));
}

QString tlsArgument(SmtpTestServer::Tls tls)
{
    switch (tls) {
    case SmtpTestServer::Tls::Implicit:
        return QStringLiteral("implicit");
    case SmtpTestServer::Tls::StartTls:
        return QStringLiteral("starttls");
    case SmtpTestServer::Tls::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

QStringList ReceivedMail::recipients() const
{
    QStringList out;
    for (const QJsonValue &value : record[QStringLiteral("rcpt_tos")].toArray())
        out << value.toString();
    return out;
}

QStringList ReceivedMail::headerNames() const
{
    QStringList names;
    for (const QJsonValue &pair : record[QStringLiteral("headers")].toArray())
        names << pair.toArray().at(0).toString();
    return names;
}

QString ReceivedMail::header(const QString &name) const
{
    // Each header is a pair of name and value. Case does not matter, so "subject" finds "Subject";
    // of repeated headers the first wins.
    for (const QJsonValue &pair : record[QStringLiteral("headers")].toArray())
        if (pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.toArray().at(1).toString();
    return {};
}

QByteArray ReceivedMail::partPayload(qsizetype index) const
{
    // An index out of range gives an undefined JSON value, which turns into an empty object, an
    // empty string and so empty bytes.
    return QByteArray::fromBase64(
        parts().at(index).toObject()[QStringLiteral("payload_base64")].toString().toLatin1());
}

SmtpTestServer::SmtpTestServer(Options options)
    : options_(std::move(options))
{}

SmtpTestServer::~SmtpTestServer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel(); // the server ends when its stdin closes
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool SmtpTestServer::start()
{
    QStringList arguments{scriptPath(),
                          QStringLiteral("--tls"),
                          tlsArgument(options_.tls),
                          QStringLiteral("--mechanisms"),
                          options_.mechanisms.join(u','),
                          QStringLiteral("--user"),
                          options_.user,
                          QStringLiteral("--password"),
                          options_.password,
                          QStringLiteral("--out"),
                          out_.path()};
    if (!options_.certificate.isEmpty())
        arguments << QStringLiteral("--cert") << options_.certificate << QStringLiteral("--key")
                  << options_.key;
    // Only stderr is passed on to the test's own; stdout stays readable here because the port line
    // arrives on it.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process_.waitForStarted(5000)) {
        ADD_FAILURE() << "python3 does not start: " << process_.errorString().toStdString();
        return false;
    }
    QByteArray line;
    // The line may arrive in pieces, which are joined until the newline. If the script exits or
    // stays silent for 15 seconds, the loop ends with what there is and the check below reports
    // it.
    while (!line.endsWith('\n') && process_.waitForReadyRead(15000))
        line += process_.readLine();
    if (!line.startsWith("PORT ")) {
        ADD_FAILURE() << "the SMTP test server did not start: " << line.toStdString();
        return false;
    }
    // "PORT 40123" loses its five-character prefix and the line end and leaves 40123; text that is
    // no number gives 0, which counts as a failed start.
    port_ = quint16(line.mid(5).trimmed().toUInt());
    return port_ != 0;
}

QList<QJsonObject> SmtpTestServer::events() const
{
    QList<QJsonObject> out;
    QFile file(QDir(out_.path()).filePath(QStringLiteral("events.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // A newline at the end of the file leaves an empty last piece, which must not count as an
    // event.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

QStringList SmtpTestServer::eventNames() const
{
    QStringList names;
    for (const QJsonObject &event : events())
        names << event[QStringLiteral("event")].toString();
    return names;
}

QList<ReceivedMail> SmtpTestServer::messages() const
{
    QList<ReceivedMail> out;
    const QDir dir(out_.path());
    for (const QString &name :
         dir.entryList({QStringLiteral("message-*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            out << ReceivedMail{QJsonDocument::fromJson(file.readAll()).object()};
    }
    return out;
}

bool SmtpTestServer::waitForMessages(qsizetype count, int timeoutMs) const
{
    // Each poll lists and parses the folder again; more messages than `count` also satisfy it.
    return QTest::qWaitFor([&] { return messages().size() >= count; }, timeoutMs);
}

} // namespace testing_support
