#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

// What became of a controller's memory query whose "Memory" report the client never received,
// told from both ends: the commands its simulator received and the blocks it printed, and what
// the client saw of the device.
struct MemoryQueryTrace
{
    using Clock = std::chrono::steady_clock;

    struct Command
    {
        char letter = 0;
        Clock::time_point at;           // the letter arrived at the device
        std::chrono::nanoseconds pause; // from its "D"
    };

    std::vector<Command> commands;
    std::vector<Clock::time_point> printedAt; // the display blocks
    std::optional<Clock::time_point> firmwareReportAt;
    std::optional<int> snapshotMemory; // the memory figure of the "Online" snapshot
    Clock::time_point clientConnectedAt;

    enum class Cause
    {
        NeverAsked,           // no "DI" reached the device
        AnsweredBeforeClient, // answered before the client connected: its report went to nobody
        AnsweredNotReported,  // answered while the client listened: given up or lost
    };
    Cause cause() const;
    static QString causeText(Cause cause);
    // One line: the commands, the blocks printed around the memory query, the client's view.
    QString describe(Clock::time_point origin) const;
};
