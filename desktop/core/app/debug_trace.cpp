/*
 * Routes debug lines either into a list in memory or to the logger, and writes that list to a
 * file. Switching the recording off keeps the lines gathered so far until clearMemo empties the
 * list.
 */
#include "desktop/core/app/debug_trace.h"

#include "platform/logging/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace desktop {

void TDebugTrace::AddDebugMessage(const QString &text)
{
    if (storeMsgToMemo_)
        meMsg_.append(memoLine(QDateTime::currentDateTime(), text));
    else if (logging::debugWanted()) // stderr asked for it, or a log viewer is connected
        logging::logDebug(text);
}

bool TDebugTrace::saveMemo(const QString &fileName, QString *error) const
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed save leaves an existing file as it
    // was. A folder that could not be created shows up as a failure to open.
    QSaveFile file(fileName);
    bool saved = file.open(QIODevice::WriteOnly);
    for (const QString &line : meMsg_) {
        if (saved)
            saved = file.write(line.toUtf8() + "\n") >= 0;
    }
    saved = saved && file.commit();
    if (!saved && error)
        *error = file.errorString();
    return saved;
}

QString TDebugTrace::memoLine(const QDateTime &at, const QString &text)
{
    return at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QStringLiteral(", ") + text;
}

} // namespace desktop
