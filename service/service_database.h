#pragma once

#include "platform/firebird/connection_params.h"
#include "platform/settings/settings.h"
#include "service/come_go_log.h"
#include "service/database_worker.h"
#include "service/debug_log.h"
#include "service/device_configuration.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The service's database: the worker for every row of the service and the one for history rows
// (their own attachment, a commit per portion), the LOGGING and LOGGING_SENSOR rows, and the
// reading of the configuration. The main thread never waits on the database.
class ServiceDatabase : public QObject
{
    Q_OBJECT

public:
    ServiceDatabase(DebugLog &log, QString programFolder, QString computerName,
                    QObject *parent = nullptr);
    ~ServiceDatabase() override;

    // Finds the database file and starts the workers for it; without a file there are none.
    void SetupDatabaseParameters(const DatabaseSettings &settings);
    QString DatabaseFile() const { return databaseFile_; }
    // The database files of the program folder when there are several and none is chosen
    // (then there is no database); else empty.
    QStringList UnchosenDatabaseFiles() const { return unchosenFiles_; }
    fb::ConnectionParams ConnectionParams() const;

    // Queues a row for the database worker; without a database it is only logged.
    void PostDatabaseWrite(DatabaseWrite write);
    // `done` hears whether the row was written (never without a database).
    void AddLogging(const QString &text, std::function<void(bool)> done = {});
    void LoggingSensor(int deviceKey, int input, bool come, int type);

    using ConfigurationRead = std::function<void(std::optional<ConfigurationRows> rows, bool opened,
                                                 const QString &error)>;
    // `opened`: the database could be opened, whatever became of the reading.
    void ReadConfiguration(ConfigurationRead done);

    bool DatabaseOpen() const { return dbWorker_ && dbWorker_->isOpen(); }
    // Null until the service started with a database file.
    DatabaseWorker *Database() const { return dbWorker_.get(); }
    DatabaseWorker *HistoryDatabase() const { return historyDb_.get(); }

    // Suspend: each worker closes its attachment once it has nothing to write.
    void CloseWhenIdle();
    // Writes what is still queued, within a bound, and ends the workers; the history rows
    // first, so that the downloads waiting for them learn how they ended.
    void StopHistoryDatabase();
    void StopDatabase();

    // How long the queued rows may still go out when the service stops; systemd waits longer.
    static constexpr std::chrono::milliseconds stopGrace{5000};

private:
    std::unique_ptr<DatabaseWorker> makeWorker(const fb::ConnectionParams &params,
                                               const DatabaseWorker::Settings &settings);

    DebugLog &log_;
    QString programFolder_;
    QString computerName_;
    DatabaseSettings settings_;
    QString databaseFile_;
    QStringList unchosenFiles_;
    std::unique_ptr<DatabaseWorker> dbWorker_;
    std::unique_ptr<DatabaseWorker> historyDb_;
    ComeGoLog comeGoLog_;
};
