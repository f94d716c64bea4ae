#pragma once

#include "platform/logging/log_broadcaster.h"

#include <cstdint>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <string>

namespace logging {

// The TCP log output as an spdlog sink: each entry, formatted with "\r\n" at its end, goes to
// every connected log viewer.
class TcpLogSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    // Throws LogOutputError when it cannot listen.
    TcpLogSink(const std::string &address, std::uint16_t port,
               std::size_t queueLimit = LogBroadcaster::defaultQueueLimit);

    std::uint16_t port() const { return broadcaster_.port(); }
    // Closes the viewers and the listener; later entries go nowhere.
    void stop() { broadcaster_.stop(); }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override {}

private:
    LogBroadcaster broadcaster_;
};

} // namespace logging
