/*
 * Masks log lines, hands them to kept_ and passes them to the logger. Debug text goes through
 * put(), which sets it aside while the calling thread has a Hold open; the end of the outermost
 * Hold sends it on in order. report(), warn() and error() go through always() and are not held
 * back, so they can come out ahead of earlier debug lines.
 */
#include "service/debug_log.h"

#include "platform/logging/logger.h"

#include <utility>

bool DebugLog::wanted() const
{
    return kept_.isStoring() || logging::debugWanted();
}

bool DebugLog::holding() const
{
    // Relaxed order is enough: a thread looks only for its own id, which no other thread stores.
    return holder_.load(std::memory_order_relaxed) == QThread::currentThreadId();
}

void DebugLog::put(const QString &text)
{
    if (holding()) {
        held_.append(text);
        return;
    }
    const QString line = mask_.apply(text);
    kept_.keep(line);
    logging::logDebug(line);
}

void DebugLog::always(const QString &text, void (*log)(const QString &))
{
    const QString line = mask_.apply(text);
    kept_.keep(line);
    log(line);
}

void DebugLog::report(const QString &text)
{
    always(text, logging::logInfo);
}

void DebugLog::warn(const QString &text)
{
    always(text, logging::logWarning);
}

void DebugLog::error(const QString &text)
{
    always(text, logging::logError);
}

DebugLog::Hold::Hold(DebugLog &log)
    : log_(log)
    , outer_(!log.holding())
{
    if (outer_)
        log_.holder_.store(QThread::currentThreadId(), std::memory_order_relaxed);
}

DebugLog::Hold::~Hold()
{
    if (!outer_)
        return;
    // Cleared first, or put() would append the lines to held_ again instead of logging them.
    log_.holder_.store(nullptr, std::memory_order_relaxed);
    const QStringList lines = std::exchange(log_.held_, {});
    for (const QString &line : lines)
        log_.put(line);
}

void DebugLog::WriteDebugInfo(const QString &prefix, const QStringList &sql)
{
    for (int i = 0; i < sql.size(); ++i)
        write(QStringLiteral("%1: %2 %3").arg(prefix).arg(i).arg(sql.at(i)));
}

void DebugLog::WriteDebugInfo(const QString &prefix, const QString &sql)
{
    write(QStringLiteral("%1: %2").arg(prefix, sql));
}

void DebugLog::WriteDebugInfoModified(const QString &prefix, const QString &a, const QString &b)
{
    const bool differ = a != b;
    if (differ) {
        // Lists the UTF-16 code units, so "A1" becomes "65 : 49 : " and texts that look alike can
        // be told apart.
        auto codes = [](const QString &s) {
            QString out;
            for (const QChar c : s)
                out += QString::number(c.unicode()) + QStringLiteral(" : ");
            return out;
        };
        write(QStringLiteral("%1: Code A: %2").arg(prefix, codes(a)));
        write(QStringLiteral("%1: Code B: %2").arg(prefix, codes(b)));
    }
    write(QStringLiteral("%1: %2: %3 | %4")
              .arg(prefix, differ ? QStringLiteral("True") : QStringLiteral("False"), a, b));
}
