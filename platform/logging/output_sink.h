#pragma once

#include "platform/logging/log_broadcaster.h"

#include <memory>
#include <mutex>
#include <spdlog/sinks/base_sink.h>

namespace logging {

// Every output of the process logger as one spdlog sink, so that an entry is formatted once
// for all of them: stderr takes the entries of its level and above, each ending with "\n";
// the TCP log output takes every entry, ending with "\r\n", while a viewer is connected. An
// entry that no output takes is not formatted at all.
class OutputSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    // tcp may be null (no TCP output).
    OutputSink(bool toStderr, spdlog::level::level_enum stderrLevel,
               std::shared_ptr<LogBroadcaster> tcp);

    // Whether an entry of the level reaches any output now.
    bool takes(spdlog::level::level_enum level) const noexcept;

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override {}

private:
    bool toStderr(spdlog::level::level_enum level) const noexcept
    {
        return toStderr_ && level >= stderrLevel_;
    }
    bool toViewers() const noexcept { return tcp_ && tcp_->viewerCount() > 0; }

    const bool toStderr_;
    const spdlog::level::level_enum stderrLevel_;
    const std::shared_ptr<LogBroadcaster> tcp_;
};

} // namespace logging
