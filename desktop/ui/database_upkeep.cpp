#include "desktop/ui/database_upkeep.h"

#include "desktop/ui/user_dialogs.h"
#include "platform/elevation/elevation_texts.h"
#include "platform/firebird/database.h"
#include "platform/firebird/error.h"
#include "platform/firebird_services/service_manager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace desktop {

namespace {

// The texts of this file, under one context that lupdate can see.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseUpkeep)
};

// Runs work on a thread of its own and waits in a local event loop; returns its error text
// (empty on success). Progress lines reach the GUI thread queued.
QString runOnWorker(const std::function<void(const fb::ServiceProgress &)> &work,
                    const std::function<void(const QString &)> &showProgress)
{
    QObject receiver;
    QString error;
    QEventLoop loop;
    const fb::ServiceProgress progress = [&receiver, showProgress](const QString &line) {
        if (showProgress)
            QMetaObject::invokeMethod(
                &receiver, [showProgress, line] { showProgress(line); }, Qt::QueuedConnection);
    };
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    QCoreApplication::sendPostedEvents(&receiver);
    return error;
}

} // namespace

QString proposedBackupName(const QDateTime &now)
{
    return QStringLiteral("Veridane_") + now.toString(QStringLiteral("yyyyMMdd_hhmm"));
}

bool DatabaseBackup(QWidget *parent, const fb::ConnectionParams &database, TUserDialogs &dialogs,
                    const TDatabaseUpkeepHooks &hooks)
{
    const QString file = hooks.chooseBackupToSave(parent);
    if (file.isEmpty())
        return false;
    const QString error = runOnWorker(
        [&](const fb::ServiceProgress &progress) {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw fb::Error(QStringLiteral("%1: %2").arg(file, out.errorString()));
            fb::backupDatabase(database, out, progress);
            if (!out.flush())
                throw fb::Error(QStringLiteral("%1: %2").arg(file, out.errorString()));
        },
        hooks.showProgress);
    if (!error.isEmpty()) {
        QFile::remove(file); // a part of a backup is no backup
        dialogs.error(parent, error);
        return false;
    }
    if (hooks.showProgress)
        hooks.showProgress(Texts::tr("Fertig"));
    dialogs.information(parent, Texts::tr("Das Backup %1 wurde erfolgreich erstellt.").arg(file));
    if (hooks.showProgress)
        hooks.showProgress(QString());
    return true;
}

namespace {

// Starts the service again when this restore stopped it; the sentence that says how it went,
// or "" when there was nothing to start.
QString serviceStartedAgain(const TDatabaseUpkeepHooks::ServiceStop &stop,
                            const TDatabaseUpkeepHooks &hooks)
{
    if (!stop.stoppedHere || !hooks.startService)
        return {};
    const quint32 code = hooks.startService();
    return QStringLiteral("\n\n") +
           (code == 0 ? Texts::tr("Der Veridane-Dienst wurde wieder gestartet.")
                      : Texts::tr("Der Veridane-Dienst konnte nicht wieder gestartet werden: %1")
                            .arg(elevation::errorText(code)));
}

} // namespace

bool DatabaseRestore(QWidget *parent, const fb::ConnectionParams &database, TUserDialogs &dialogs,
                     const TDatabaseUpkeepHooks &hooks)
{
    const QString file = hooks.chooseBackupToRestore(parent);
    if (file.isEmpty())
        return false;
    const TDatabaseUpkeepHooks::ServiceStop stop =
        hooks.stopService ? hooks.stopService() : TDatabaseUpkeepHooks::ServiceStop{};
    if (!stop.stopped) {
        dialogs.error(parent, Texts::tr("Der Veridane-Dienst wurde nicht beendet! Deshalb kann die "
                                        "Datenbank nicht wiederhergestellt werden!"));
        return false;
    }
    const QFileInfo current(database.database);
    const QString fresh = current.dir().filePath(current.completeBaseName() +
                                                 QStringLiteral(".restore.") + current.suffix());
    const QString error = runOnWorker(
        [&](const fb::ServiceProgress &progress) {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly))
                throw fb::Error(QStringLiteral("%1: %2").arg(file, in.errorString()));
            fb::restoreDatabase(database, fresh, in, progress);
            // Every attachment off the old file, then the new one takes its name.
            fb::shutdownDatabase(database);
            if (std::rename(QFile::encodeName(fresh).constData(),
                            QFile::encodeName(database.database).constData()) != 0) {
                const int code = errno;
                fb::bringDatabaseOnline(database);
                fb::ConnectionParams partial = database;
                partial.database = fresh;
                fb::Database(partial).drop();
                throw fb::Error(QStringLiteral("%1: %2").arg(
                    database.database, QString::fromLocal8Bit(std::strerror(code))));
            }
        },
        hooks.showProgress);
    if (!error.isEmpty()) {
        // The database is as it was: the service it was stopped for goes on watching.
        dialogs.error(parent, error + serviceStartedAgain(stop, hooks));
        return false;
    }
    if (hooks.showProgress)
        hooks.showProgress(Texts::tr("Fertig"));
    // The program ends now: the service it stopped watches the restored database meanwhile.
    const QString started = serviceStartedAgain(stop, hooks);
    dialogs.information(parent,
                        Texts::tr("Die Datenbank (Backup: %1) wurde erfolgreich wiederhergestellt. "
                                  "Sie müssen das Programm neustarten!")
                                .arg(file) +
                            started);
    if (hooks.showProgress)
        hooks.showProgress(QString());
    if (hooks.endProgram)
        hooks.endProgram();
    return true;
}

} // namespace desktop
