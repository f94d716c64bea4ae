#include "service_process.h"

#include <QDir>
#include <QTest>
#include <csignal>
#include <cstdlib>

namespace testing_support {

ServiceProcess::ServiceProcess(QString programFolder, QStringList extraArguments)
    : folder_(std::move(programFolder))
    , arguments_(std::move(extraArguments))
{
    QObject::connect(&process_, &QProcess::readyReadStandardError,
                     [this] { output_ += QString::fromUtf8(process_.readAllStandardError()); });
}

ServiceProcess::~ServiceProcess()
{
    if (isRunning()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ServiceProcess::setEnvironment(const QString &name, const QString &value)
{
    environment_.insert(name, value);
}

bool ServiceProcess::start()
{
    const char *bin = std::getenv("VERIDANE_BIN_DIR");
    if (!bin)
        return false;
    const QString program =
        QDir(QString::fromLocal8Bit(bin)).filePath(QStringLiteral("VeriDane_Service"));
    process_.setProcessEnvironment(environment_);
    // The tests follow the service by its debug lines, which stderr gets only on request.
    QStringList arguments{QStringLiteral("--home"), folder_};
    if (debugLines_)
        arguments << QStringLiteral("--debug");
    process_.start(program, arguments + arguments_);
    return process_.waitForStarted(5000);
}

bool ServiceProcess::hasLine(const QString &fragment) const
{
    return output_.contains(fragment);
}

bool ServiceProcess::waitForLine(const QString &fragment, int timeoutMs)
{
    return QTest::qWaitFor([&] { return hasLine(fragment) || !isRunning(); }, timeoutMs) &&
           hasLine(fragment);
}

bool ServiceProcess::stop(int timeoutMs)
{
    if (!isRunning())
        return true;
    ::kill(pid_t(process_.processId()), SIGTERM);
    const bool ended = QTest::qWaitFor([&] { return !isRunning(); }, timeoutMs);
    output_ += QString::fromUtf8(process_.readAllStandardError());
    return ended;
}

} // namespace testing_support
