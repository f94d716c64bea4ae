#pragma once

#include "platform/firebird/connection_params.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

namespace desktop {

class TUserDialogs;

// Backup and restore of the desktop's database through the server's service manager. The
// transfer runs on a worker thread; the caller's event loop keeps running meanwhile.
struct TDatabaseUpkeepHooks
{
    std::function<QString(QWidget *)> chooseBackupToSave;    // empty: cancelled
    std::function<QString(QWidget *)> chooseBackupToRestore; // empty: cancelled
    std::function<void(const QString &)> showProgress;       // status panel 2
    // Whether the service is stopped now (stopped first when it ran and can be), and whether
    // this stop is what stopped it.
    struct ServiceStop
    {
        bool stopped = false;
        bool stoppedHere = false;
    };
    std::function<ServiceStop()> stopService;
    // Starts the service again after a restore it was stopped for (done or failed); the code.
    std::function<quint32()> startService;
    std::function<void()> endProgram;
};

// Backs the database up into the chosen file. Returns true on success.
bool DatabaseBackup(QWidget *parent, const fb::ConnectionParams &database, TUserDialogs &dialogs,
                    const TDatabaseUpkeepHooks &hooks);

// Restores the chosen backup into a new file beside the database and swaps it in only when the
// restore succeeded; the service is stopped first and the program ends afterwards. A failed
// restore leaves the database as it was; either way the service starts again when this stopped it.
// Returns true on success.
bool DatabaseRestore(QWidget *parent, const fb::ConnectionParams &database, TUserDialogs &dialogs,
                     const TDatabaseUpkeepHooks &hooks);

// "Veridane_yyyyMMdd_hhmm" for the given local time.
QString proposedBackupName(const QDateTime &now);

} // namespace desktop
