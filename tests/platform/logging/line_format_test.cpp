/*
 * Checks the exact text of a log line by handing a hand-made spdlog message straight to the
 * formatter, without a logger or sink. The cases vary the level and the line end.
 */
#include "case_name.h"
#include "platform/logging/line_format.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>

namespace {

struct FormatCase
{
    spdlog::level::level_enum level;
    std::string lineEnd;
    std::string expected;
};

class LineFormat : public testing::TestWithParam<FormatCase>
{};

TEST_P(LineFormat, WritesLocalTimeLevelAndText)
{
    const FormatCase &c = GetParam();
    // Single-digit parts prove the padding with zeros, as in 04:05:06.007. The time starts as
    // local time and is formatted as local time, so the expected text holds in whatever zone the
    // test runs.
    const QDateTime local(QDate(2026, 12, 17), QTime(4, 5, 6, 7));
    spdlog::details::log_msg msg(spdlog::source_loc{}, "veridane", c.level, "am starten");
    msg.time = spdlog::log_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));

    spdlog::memory_buf_t line;
    logging::makeLineFormatter(c.lineEnd)->format(msg, line);

    EXPECT_EQ(std::string(line.data(), line.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LineFormat,
    testing::Values(
        FormatCase{spdlog::level::debug, "\n", "17.12.2026 04:05:06.007, debug, am starten\n"},
        FormatCase{spdlog::level::info, "\r\n", "17.12.2026 04:05:06.007, info, am starten\r\n"},
        FormatCase{spdlog::level::err, "\r\n", "17.12.2026 04:05:06.007, error, am starten\r\n"}),
    [](const auto &info) {
        // GoogleTest allows no line-end characters in a test name, so they become LF or CRLF.
        return std::string(spdlog::level::to_string_view(info.param.level).data()) + "_" +
               (info.param.lineEnd == "\n" ? "LF" : "CRLF");
    });

} // namespace
