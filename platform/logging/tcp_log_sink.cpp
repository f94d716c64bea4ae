/*
 * Formats each entry with "\r\n" at its end and hands it to its own LogBroadcaster, which queues
 * it per viewer without waiting on the network.
 */
#include "platform/logging/tcp_log_sink.h"

#include "platform/logging/line_format.h"

namespace logging {

TcpLogSink::TcpLogSink(const std::string &address, std::uint16_t port, std::size_t queueLimit)
    : base_sink(makeLineFormatter("\r\n"))
    , broadcaster_(address, port, queueLimit)
{}

void TcpLogSink::sink_it_(const spdlog::details::log_msg &msg)
{
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    broadcaster_.publish({line.data(), line.size()});
}

} // namespace logging
