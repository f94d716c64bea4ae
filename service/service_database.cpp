/*
 * Routes the service's database work to two DatabaseWorker objects, one for general rows and the
 * configuration, one for history. SetupDatabaseParameters chooses the file and builds both
 * workers, or leaves both null, which is why the other methods test the pointer before use. Writes
 * are closures that carry their own copy of the row and get a transaction from the worker. Results
 * come back through callbacks.
 */
#include "service/service_database.h"

#include "db/connection_settings.h"
#include "platform/firebird/connection_lines.h"
#include "platform/firebird/transaction.h"
#include "service/core/secret_mask.h"
#include "service/database_file.h"
#include "service/logging_row.h"

#include <QDateTime>
#include <atomic>

ServiceDatabase::ServiceDatabase(DebugLog &log, QString programFolder, QString computerName,
                                 QObject *parent)
    : QObject(parent)
    , log_(log)
    , programFolder_(std::move(programFolder))
    , computerName_(std::move(computerName))
{}

ServiceDatabase::~ServiceDatabase() = default;

void ServiceDatabase::SetupDatabaseParameters(const DatabaseSettings &settings)
{
    settings_ = settings;
    databaseFile_ = serviceDatabaseFile(programFolder_, settings.file);
    // Filled only when no file was chosen; ReadConfiguration puts the count into its error text.
    unchosenFiles_ = databaseFile_.isEmpty() ? databaseFilesIn(programFolder_) : QStringList();
    // Has to follow the assignments above, since ConnectionParams reads settings_ and
    // databaseFile_.
    const fb::ConnectionParams params = ConnectionParams();
    log_.write(QStringLiteral("Config FireDAC"));
    for (const QString &p : fb::connectionDefinitionLines(params, SecretMask::mask()))
        log_.write(QStringLiteral("oParams: ") + p);
    // Dropped before the test for a file, so that a repeated setup without one does not leave
    // workers on the former database.
    dbWorker_.reset();
    historyDb_.reset();
    if (databaseFile_.isEmpty())
        return;
    dbWorker_ = makeWorker(params, DatabaseWorker::Settings{});
    DatabaseWorker::Settings history;
    // Each write is a portion of history lines; a commit per some thousand lines, since a
    // commit costs as much as writing hundreds of rows.
    history.batch = 20;
    historyDb_ = makeWorker(params, history);
}

fb::ConnectionParams ServiceDatabase::ConnectionParams() const
{
    return db::connectionParams(settings_, databaseFile_);
}

std::unique_ptr<DatabaseWorker>
ServiceDatabase::makeWorker(const fb::ConnectionParams &params,
                            const DatabaseWorker::Settings &settings)
{
    auto worker = std::make_unique<DatabaseWorker>(params, settings);
    // With `this` as context, a line emitted in another thread is logged in this object's thread,
    // and the connection ends with this object.
    connect(worker.get(), &DatabaseWorker::debugLine, this,
            [this](const QString &line) { log_.write(line); });
    connect(worker.get(), &DatabaseWorker::warningLine, this,
            [this](const QString &line) { log_.warn(line); });
    return worker;
}

void ServiceDatabase::PostDatabaseWrite(DatabaseWrite write)
{
    // `write` is moved away in this branch, so its description is read only in the other one,
    // where the closure is discarded unrun.
    if (dbWorker_)
        dbWorker_->post(std::move(write));
    else
        log_.warn(QStringLiteral("%1: not written: no database").arg(write.what));
}

void ServiceDatabase::AddLogging(const QString &text, std::function<void(bool)> done)
{
    // The time is taken at the call, so a row that waits in the queue still carries the moment of
    // its event.
    const LoggingRow row = LoggingRow::make(computerName_, QDateTime::currentDateTime(), text);
    log_.write(QStringLiteral("AddLogging: %1").arg(row.message));
    PostDatabaseWrite({QStringLiteral("AddLogging: %1").arg(row.message),
                       [row](fb::Transaction &tr, bool again) { writeLoggingRow(tr, row, again); },
                       std::move(done)});
}

void ServiceDatabase::LoggingSensor(int deviceKey, int input, bool come, int type)
{
    log_.write(QStringLiteral("LoggingSensor: AID=%1, EID=%2, Typ=%3, Mode=%4")
                   .arg(deviceKey)
                   .arg(input)
                   .arg(type)
                   .arg(come ? QStringLiteral("True") : QStringLiteral("False")));
    // Key 0 or a negative one leaves just the log line above and no row.
    if (deviceKey <= 0)
        return;
    // Stamped here and not in the closure, so the row's time does not depend on when the worker
    // gets to it.
    const ComeGoRow row =
        comeGoLog_.stamp(deviceKey, input, come, type, QDateTime::currentDateTime());
    PostDatabaseWrite({QStringLiteral("LoggingSensor: AID=%1, EID=%2, Typ=%3, Mode=%4, %5")
                           .arg(deviceKey)
                           .arg(input)
                           .arg(type)
                           .arg(come ? QStringLiteral("True") : QStringLiteral("False"))
                           .arg(row.at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"))),
                       [row](fb::Transaction &tr, bool) {
                           // Needs only the copied row: the closure does not capture `this` and so
                           // never touches comeGoLog_ from the worker.
                           ComeGoLog::write(tr, row);
                       }});
}

void ServiceDatabase::ReadConfiguration(ConfigurationRead done)
{
    // Here `done` runs before this method returns, so a caller must be ready for the answer at
    // once.
    if (!dbWorker_) {
        done(std::nullopt, false,
             QStringLiteral("%1 database files lie in %2 and none is named %3 or by "
                            "[Database] File")
                 .arg(unchosenFiles_.size())
                 .arg(programFolder_, fixedDatabaseName));
        return;
    }
    // Set on the worker once the database is open; read here after the answer or the time-out.
    auto opened = std::make_shared<std::atomic<bool>>(false);
    // Both closures share ownership of the flag, so it outlives this call and whichever of them is
    // released first.
    dbWorker_->read<ConfigurationRows>(
        QStringLiteral("CheckProperty"),
        [opened](fb::Transaction &tr) {
            *opened = true;
            // The flag is set before the reading starts, so a failure in readConfiguration still
            // reports `opened` as true: the file opened, its contents could not be read.
            return readConfiguration(tr);
        },
        [opened, done = std::move(done)](std::optional<ConfigurationRows> rows,
                                         const QString &error) {
            done(std::move(rows), opened->load(), error);
        });
}

void ServiceDatabase::CloseWhenIdle()
{
    if (dbWorker_)
        dbWorker_->closeWhenIdle();
    if (historyDb_)
        historyDb_->closeWhenIdle();
}

void ServiceDatabase::StopHistoryDatabase()
{
    // The pointer is kept after the stop, so StopDatabase calls stop on this worker again if this
    // method ran earlier.
    if (historyDb_)
        historyDb_->stop(stopGrace);
}

void ServiceDatabase::StopDatabase()
{
    // Each worker gets the grace in turn: if both use it up, the stop takes 5000 + 5000 ms, 10
    // seconds.
    StopHistoryDatabase();
    if (dbWorker_)
        dbWorker_->stop(stopGrace);
}
