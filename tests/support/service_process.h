#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing_support {

// The service program run by a test: started with --home and (unless told otherwise) --debug,
// its stderr collected line by line.
class ServiceProcess
{
public:
    explicit ServiceProcess(QString programFolder, QStringList extraArguments = {});
    ~ServiceProcess();

    void setEnvironment(const QString &name, const QString &value);
    // Without --debug stderr gets Info and above only, as in production.
    void setDebugLines(bool on) { debugLines_ = on; }
    bool start();
    // Waits (running the event loop) until a stderr line contains the text.
    bool waitForLine(const QString &fragment, int timeoutMs = 15000);
    bool hasLine(const QString &fragment) const;
    QString output() const { return output_; }
    // SIGTERM; true when the process ended within the time, with its exit code in exitCode().
    bool stop(int timeoutMs = 10000);
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }

private:
    QString folder_;
    QStringList arguments_;
    QProcess process_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QString output_;
    bool debugLines_ = true;
};

} // namespace testing_support
