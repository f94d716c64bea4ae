#include "service/debug_log.h"

#include "platform/logging/logger.h"

bool DebugLog::wanted() const
{
    return kept_.isStoring() || logging::debugWanted();
}

void DebugLog::put(const QString &text)
{
    const QString line = mask_.apply(text);
    kept_.keep(line);
    logging::logDebug(line);
}

void DebugLog::report(const QString &text)
{
    const QString line = mask_.apply(text);
    kept_.keep(line);
    logging::logInfo(line);
}
