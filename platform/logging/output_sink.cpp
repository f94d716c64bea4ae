/*
 * Formats an entry once without a line end and then gives each output its own ending. takes and
 * sink_it_ share the same two tests, so both answer alike for a given viewer count.
 */
#include "platform/logging/output_sink.h"

#include "platform/logging/line_format.h"

#include <cerrno>
#include <unistd.h>

namespace logging {

namespace {

// One write per entry: stderr is unbuffered, and journald takes each write as it comes.
void writeAll(int fd, const char *data, std::size_t size)
{
    // A short write moves the pointer on, and the loop writes the rest.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // nowhere to report it
        }
        data += written;
        size -= std::size_t(written);
    }
}

} // namespace

OutputSink::OutputSink(bool toStderr, spdlog::level::level_enum stderrLevel,
                       std::shared_ptr<LogBroadcaster> tcp)
    : base_sink(makeLineFormatter(""))
    , toStderr_(toStderr)
    , stderrLevel_(stderrLevel)
    , tcp_(std::move(tcp))
{}

bool OutputSink::takes(spdlog::level::level_enum level) const noexcept
{
    return toStderr(level) || toViewers();
}

void OutputSink::sink_it_(const spdlog::details::log_msg &msg)
{
    // Both answers are kept, since the viewer count can change while the entry is being formatted.
    const bool stderrTakes = toStderr(msg.level);
    const bool viewersTake = toViewers();
    if (!stderrTakes && !viewersTake)
        return;
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    if (stderrTakes) {
        line.push_back('\n');
        writeAll(STDERR_FILENO, line.data(), line.size());
        // Drops the "\n" again, or viewers would get "\n\r\n".
        line.resize(line.size() - 1);
    }
    if (viewersTake) {
        static constexpr char crLf[] = "\r\n";
        // The end pointer crLf + 2 leaves out the terminating null character.
        line.append(crLf, crLf + 2);
        tcp_->publish({line.data(), line.size()});
    }
}

} // namespace logging
