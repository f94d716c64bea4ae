#pragma once

#include <memory>
#include <spdlog/formatter.h>
#include <string>

namespace logging {

// The entry form of every output: local time "dd.mm.yyyy hh:nn:ss.zzz", the level name and the
// text, separated by ", ", then lineEnd.
std::unique_ptr<spdlog::formatter> makeLineFormatter(const std::string &lineEnd);

} // namespace logging
