/*
 * Runs the service program as a child process and lets a test steer and observe it. The setters
 * only store choices, which start() turns into the child's environment, limits and arguments, so
 * they have to be called before it. From then on stderr gathers in output_ as the event loop runs,
 * the waiting methods poll that text and the process state, and the measuring ones read the
 * child's entries in /proc.
 */
#include "service_process.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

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
    // A test that ends without stop() would otherwise leave the service running.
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
    if (discardOutput_)
        process_.setStandardErrorFile(QProcess::nullDevice());
    if (openFileLimit_) {
        const rlim_t limit = *openFileLimit_;
        // Above the hard limit only with the right to raise it; else as far as it goes.
        process_.setChildProcessModifier([limit] {
            // This runs in the child before the program is loaded, so the test's own limit stays
            // as it was. With 4096 wanted, a hard limit of 1024 and no right to raise it, the
            // first call fails as a whole and the second sets both values to 1024.
            rlimit wanted{limit, limit};
            if (::setrlimit(RLIMIT_NOFILE, &wanted) == 0)
                return;
            rlimit current{};
            ::getrlimit(RLIMIT_NOFILE, &current);
            wanted = {std::min(limit, current.rlim_max), current.rlim_max};
            ::setrlimit(RLIMIT_NOFILE, &wanted);
        });
    }
    // The tests follow the service by its debug lines, which stderr gets only on request.
    QStringList arguments{QStringLiteral("--home"), folder_};
    if (debugLines_)
        arguments << QStringLiteral("--debug");
    process_.start(program, arguments + arguments_);
    return process_.waitForStarted(5000);
}

namespace {

// The first number on the /proc line that begins with `key`.
std::optional<qint64> procNumber(qint64 pid, const char *file, const QString &key)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    for (const QString &line : QString::fromLatin1(f.readAll()).split(u'\n')) {
        if (!line.startsWith(key))
            continue;
        // On the limits line the soft value comes before the hard one, so it is the one taken.
        const auto match = number.match(line, key.size());
        if (match.hasMatch())
            return match.captured().toLongLong();
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> ServiceProcess::residentBytes() const
{
    const auto kiB = procNumber(pid(), "status", QStringLiteral("VmRSS:"));
    return kiB ? std::optional<qint64>(*kiB * 1024) : std::nullopt;
}

std::optional<double> ServiceProcess::cpuSeconds() const
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid()));
    if (pid() <= 0 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The fields after the command name, which is in parentheses; utime and stime are the
    // 14th and 15th of the line.
    const QByteArray line = f.readAll();
    // The command name may itself contain spaces or parentheses, so the split starts two
    // characters after the last ')'. That puts field 3 of the line at index 0, and fields 14 and
    // 15 at 11 and 12; 150 and 50 ticks at 100 per second give 2.0 seconds.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(fields.at(11).toLongLong() + fields.at(12).toLongLong());
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

std::optional<qint64> ServiceProcess::openFileLimit() const
{
    return procNumber(pid(), "limits", QStringLiteral("Max open files"));
}

bool ServiceProcess::hasLine(const QString &fragment) const
{
    return output_.contains(fragment);
}

bool ServiceProcess::waitForLine(const QString &fragment, int timeoutMs)
{
    // An exited process ends the wait early; the second look at the text then decides the result.
    return QTest::qWaitFor([&] { return hasLine(fragment) || !isRunning(); }, timeoutMs) &&
           hasLine(fragment);
}

bool ServiceProcess::stop(int timeoutMs)
{
    if (!isRunning())
        return true;
    ::kill(pid_t(process_.processId()), SIGTERM);
    const bool ended = QTest::qWaitFor([&] { return !isRunning(); }, timeoutMs);
    // Takes what is still buffered, so that output() also holds the last lines written at
    // shutdown.
    output_ += QString::fromUtf8(process_.readAllStandardError());
    return ended;
}

} // namespace testing_support
