/*
 * Builds an spdlog pattern formatter; a sink that adds its own line ends passes an empty lineEnd,
 * others pass theirs.
 */
#include "platform/logging/line_format.h"

#include <spdlog/pattern_formatter.h>

namespace logging {

std::unique_ptr<spdlog::formatter> makeLineFormatter(const std::string &lineEnd)
{
    return std::make_unique<spdlog::pattern_formatter>("%d.%m.%Y %H:%M:%S.%e, %l, %v",
                                                       spdlog::pattern_time_type::local, lineEnd);
}

} // namespace logging
