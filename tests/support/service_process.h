#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/resource.h>

namespace testing_support {

// The service program run by a test: started with --home and (unless told otherwise) --debug,
// its stderr collected line by line.
class ServiceProcess
{
public:
    explicit ServiceProcess(QString programFolder, QStringList extraArguments = {});
    ~ServiceProcess();

    void setEnvironment(const QString &name, const QString &value);
    // The child's RLIMIT_NOFILE (soft and hard), set before it runs; where the hard limit may
    // not be raised, the soft one goes as high as the hard one allows.
    void setOpenFileLimit(rlim_t limit) { openFileLimit_ = limit; }
    // Sends the program's stderr nowhere: for runs whose log would fill the test's memory.
    void discardOutput() { discardOutput_ = true; }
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
    qint64 pid() const { return process_.processId(); }
    // VmRSS of the running program in bytes, from /proc.
    std::optional<qint64> residentBytes() const;
    // User and system CPU time it has used so far, in seconds.
    std::optional<double> cpuSeconds() const;
    // Its soft RLIMIT_NOFILE as /proc shows it.
    std::optional<qint64> openFileLimit() const;

private:
    QString folder_;
    QStringList arguments_;
    QProcess process_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QString output_;
    std::optional<rlim_t> openFileLimit_;
    bool discardOutput_ = false;
    bool debugLines_ = true;
};

} // namespace testing_support
