#include "platform/logging/logger.h"

#include "platform/logging/line_format.h"
#include "platform/logging/tcp_log_sink.h"

#include <memory>
#include <mutex>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <vector>

namespace logging {

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

std::shared_ptr<spdlog::logger> makeLogger(std::vector<spdlog::sink_ptr> sinks)
{
    auto logger = std::make_shared<spdlog::logger>("veridane", sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::trace);
    return logger;
}

std::vector<spdlog::sink_ptr> stderrSinks(bool toStderr)
{
    if (!toStderr)
        return {};
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    sink->set_formatter(makeLineFormatter("\n"));
    return {sink};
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
            auto sinks = stderrSinks(toStderr_);
            try {
                const QString address =
                    options.bindAddress.isEmpty() ? loopback : options.bindAddress;
                tcpOutput_ = std::make_shared<TcpLogSink>(address.toStdString(), options.port);
                sinks.push_back(tcpOutput_);
            } catch (const std::exception &e) {
                failure = e.what();
            }
            logger = makeLogger(std::move(sinks));
            install(logger);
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
            logger = makeLogger(stderrSinks(toStderr_));
            install(logger);
        }
        logger->flush();
    }

private:
    ProcessLogger() { install(makeLogger(stderrSinks(true))); }

    void stopTcpOutput()
    {
        if (tcpOutput_)
            tcpOutput_->stop();
        tcpOutput_.reset();
    }

    // Also the spdlog default logger, so that any direct use of spdlog shares the outputs.
    void install(std::shared_ptr<spdlog::logger> logger)
    {
        logger_ = logger;
        spdlog::set_default_logger(std::move(logger));
    }

    mutable std::mutex mutex_;
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<TcpLogSink> tcpOutput_;
    bool toStderr_ = true;
};

void write(spdlog::level::level_enum level, const QString &text) noexcept
{
    try {
        // One entry is one line: texts from clients and devices must not forge further lines.
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QByteArray utf8 = line.toUtf8();
        ProcessLogger::instance().current()->log(
            level, spdlog::string_view_t(utf8.constData(), std::size_t(utf8.size())));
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

void logDebug(const QString &text)
{
    write(spdlog::level::debug, text);
}

void logInfo(const QString &text)
{
    write(spdlog::level::info, text);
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
