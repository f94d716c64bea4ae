#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Which failed accepts of the listener are worth a log line. While the process has no free
// descriptor every retry fails, so the first failure of a run is told at once, later ones at
// most once per interval with their count, and the first accept after a run says it ended.
class AcceptFailureLog
{
public:
    static constexpr qint64 defaultIntervalMs = 60000;

    explicit AcceptFailureLog(qint64 intervalMs = defaultIntervalMs)
        : intervalMs_(intervalMs)
    {}

    // The line for a failure at nowMs (a steady clock), or none.
    std::optional<QString> failed(const QString &error, qint64 nowMs);
    // The line for an accept, or none when no failure came before it.
    std::optional<QString> accepted();

private:
    qint64 intervalMs_;
    qint64 failures_ = 0;   // in the current run
    qint64 unreported_ = 0; // since the last line
    qint64 lastLineMs_ = 0;
};
