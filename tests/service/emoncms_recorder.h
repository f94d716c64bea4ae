/*
 * Runs the Python script as a child process and reads its standard output: the first line carries
 * the port, each later line one request as a JSON object. The constructor must take the port line
 * before requests() reads on, and the destructor kills the process.
 */
#pragma once

// The emoncms stand-in server (emoncms_recorder.py) on loopback: each request it got, as JSON
// with its path and headers.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

class Recorder
{
public:
    explicit Recorder(const QStringList &tls = {})
    {
        process_.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(VERIDANE_SOURCE_DIR "/tests/service/emoncms_recorder.py")} +
                tls);
        // Without a line within 20 seconds the port stays 0, which the tests check first.
        if (QTest::qWaitFor([&] { return process_.canReadLine(); }, 20000))
            port_ = QString::fromUtf8(process_.readLine()).section(' ', 1).trimmed().toUShort();
    }
    ~Recorder()
    {
        process_.kill();
        process_.waitForFinished();
    }
    quint16 port() const { return port_; }
    QList<QJsonObject> requests()
    {
        // Adds just the new lines; earlier requests stay in the list.
        while (process_.canReadLine())
            requests_ << QJsonDocument::fromJson(process_.readLine()).object();
        return requests_;
    }

private:
    QProcess process_;
    quint16 port_ = 0;
    QList<QJsonObject> requests_;
};
