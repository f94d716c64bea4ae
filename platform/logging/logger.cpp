#include "platform/logging/logger.h"

#include "platform/logging/output_sink.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <spdlog/logger.h>
#include <spdlog/spdlog.h>

namespace logging {

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

std::shared_ptr<spdlog::logger> makeLogger(std::shared_ptr<OutputSink> sink)
{
    auto logger = std::make_shared<spdlog::logger>("veridane", std::move(sink));
    logger->set_level(spdlog::level::trace);
    return logger;
}

spdlog::level::level_enum stderrLevel(bool debug)
{
    return debug ? spdlog::level::trace : spdlog::level::info;
}

// The one process logger. Setting up swaps in a whole new spdlog logger, so a writer on another
// thread always holds a complete set of outputs; the old TCP output is stopped first so that
// the new one can take the same port.
class ProcessLogger
{
public:
    static ProcessLogger &instance()
    {
        static ProcessLogger logger;
        return logger;
    }

    std::shared_ptr<spdlog::logger> current() const
    {
        std::lock_guard lock(mutex_);
        return logger_;
    }

    // Without the lock: the service asks this for every line it receives. What it reads is
    // what the current sink's takes() reads, kept beside it.
    bool takes(spdlog::level::level_enum level) const
    {
        return (stderrTakesFrom_.load(std::memory_order_relaxed) <= level) ||
               viewers_->load(std::memory_order_relaxed) > 0;
    }

    quint16 port() const
    {
        std::lock_guard lock(mutex_);
        return tcpOutput_ ? tcpOutput_->port() : 0;
    }

    bool setup(const LogOptions &options)
    {
        std::shared_ptr<spdlog::logger> logger;
        std::string failure;
        {
            std::lock_guard lock(mutex_);
            stopTcpOutput();
            toStderr_ = options.toStderr;
            stderrDebug_ = options.stderrDebug;
            try {
                const QString address =
                    options.bindAddress.isEmpty() ? loopback : options.bindAddress;
                tcpOutput_ =
                    std::make_shared<LogBroadcaster>(address.toStdString(), options.port,
                                                     LogBroadcaster::defaultQueueLimit, viewers_);
            } catch (const std::exception &e) {
                failure = e.what();
            }
            logger = install();
        }
        if (!failure.empty())
            logger->error("Log output: {}", failure);
        return failure.empty();
    }

    void shutdown()
    {
        std::shared_ptr<spdlog::logger> logger;
        {
            std::lock_guard lock(mutex_);
            stopTcpOutput();
            logger = install();
        }
        logger->flush();
    }

private:
    ProcessLogger() { install(); }

    void stopTcpOutput()
    {
        if (tcpOutput_)
            tcpOutput_->stop();
        tcpOutput_.reset();
    }

    // A logger over the current outputs, also the spdlog default logger, so that any direct use
    // of spdlog shares them.
    std::shared_ptr<spdlog::logger> install()
    {
        sink_ = std::make_shared<OutputSink>(toStderr_, stderrLevel(stderrDebug_), tcpOutput_);
        stderrTakesFrom_.store(toStderr_ ? stderrLevel(stderrDebug_) : spdlog::level::n_levels,
                               std::memory_order_relaxed);
        logger_ = makeLogger(sink_);
        spdlog::set_default_logger(logger_);
        return logger_;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<OutputSink> sink_;
    std::shared_ptr<LogBroadcaster> tcpOutput_;
    bool toStderr_ = true;
    bool stderrDebug_ = true;
    // The lowest level stderr takes (n_levels: none), and the viewers of the TCP output.
    std::atomic<spdlog::level::level_enum> stderrTakesFrom_ = spdlog::level::n_levels;
    const std::shared_ptr<std::atomic<std::size_t>> viewers_ =
        std::make_shared<std::atomic<std::size_t>>(0);
};

void write(spdlog::level::level_enum level, const QString &text) noexcept
{
    try {
        ProcessLogger &logger = ProcessLogger::instance();
        if (!logger.takes(level))
            return;
        // One entry is one line: texts from clients and devices must not forge further lines.
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QByteArray utf8 = line.toUtf8();
        logger.current()->log(level,
                              spdlog::string_view_t(utf8.constData(), std::size_t(utf8.size())));
    } catch (...) {
        // A log entry that cannot be written must not take its caller down.
    }
}

} // namespace

bool setupLogger(const LogOptions &options)
{
    return ProcessLogger::instance().setup(options);
}

quint16 logPort()
{
    return ProcessLogger::instance().port();
}

bool debugWanted()
{
    return ProcessLogger::instance().takes(spdlog::level::debug);
}

void logDebug(const QString &text)
{
    write(spdlog::level::debug, text);
}

void logInfo(const QString &text)
{
    write(spdlog::level::info, text);
}

void logWarning(const QString &text)
{
    write(spdlog::level::warn, text);
}

void logError(const QString &text)
{
    write(spdlog::level::err, text);
}

void shutdownLogger()
{
    ProcessLogger::instance().shutdown();
}

} // namespace logging
