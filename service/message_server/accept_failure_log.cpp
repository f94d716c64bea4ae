/*
 * Thins out log lines about failed accepts by counting the current run of failures and those not
 * yet told.
 */
#include "service/message_server/accept_failure_log.h"

#include <utility>

std::optional<QString> AcceptFailureLog::failed(const QString &error, qint64 nowMs)
{
    ++failures_;
    if (failures_ == 1) {
        lastLineMs_ = nowMs;
        return QStringLiteral("Accept failed: %1; new clients wait until the service can take "
                              "them")
            .arg(error);
    }
    ++unreported_;
    // At an interval of 60000 with one failure per second, the first is told, the next 59 are
    // silent and the one at 60 s reports 60 more.
    if (nowMs - lastLineMs_ < intervalMs_)
        return std::nullopt;
    lastLineMs_ = nowMs;
    const qint64 count = std::exchange(unreported_, 0);
    return QStringLiteral("Accept failed: %1 (%2 more times)").arg(error).arg(count);
}

std::optional<QString> AcceptFailureLog::accepted()
{
    if (failures_ == 0)
        return std::nullopt;
    const qint64 count = std::exchange(failures_, 0);
    unreported_ = 0;
    return QStringLiteral("Accepting clients again after %1 failed attempts").arg(count);
}
