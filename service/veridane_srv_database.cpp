// The service module's side of the database worker: every database call of the service goes
// through it, so that the main thread never waits on the database.

#include "service/veridane_srv.h"

#include <atomic>

void TVeriDane_Srv::SetupDatabaseWorker(const fb::ConnectionParams &params)
{
    dbWorker_.reset();
    historyDb_.reset();
    if (databaseFile_.isEmpty())
        return;
    dbWorker_ = std::make_unique<DatabaseWorker>(params, DatabaseWorker::Settings{});
    connect(dbWorker_.get(), &DatabaseWorker::debugLine, this, &TVeriDane_Srv::WriteMsg);
    connect(dbWorker_.get(), &DatabaseWorker::warningLine, this,
            [this](const QString &line) { debugLog_.warn(line); });
    DatabaseWorker::Settings history;
    // Each write is a portion of history lines; a commit per some thousand lines, since a
    // commit costs as much as writing hundreds of rows.
    history.batch = 20;
    historyDb_ = std::make_unique<DatabaseWorker>(params, history);
    connect(historyDb_.get(), &DatabaseWorker::debugLine, this, &TVeriDane_Srv::WriteMsg);
    connect(historyDb_.get(), &DatabaseWorker::warningLine, this,
            [this](const QString &line) { debugLog_.warn(line); });
}

void TVeriDane_Srv::PostDatabaseWrite(DatabaseWrite write)
{
    if (dbWorker_)
        dbWorker_->post(std::move(write));
    else
        debugLog_.warn(QStringLiteral("%1: not written: no database").arg(write.what));
}

void TVeriDane_Srv::ReadConfiguration(ConfigurationRead done)
{
    if (!dbWorker_) {
        done(std::nullopt, false,
             QStringLiteral("several database files lie in %1 and [Database] File names none of "
                            "them")
                 .arg(env_.programFolder));
        return;
    }
    // Set on the worker once the database is open; read here after the answer or the time-out.
    auto opened = std::make_shared<std::atomic<bool>>(false);
    dbWorker_->read<ConfigurationRows>(
        QStringLiteral("CheckProperty"),
        [opened](fb::Transaction &tr) {
            *opened = true;
            return readConfiguration(tr);
        },
        [opened, done = std::move(done)](std::optional<ConfigurationRows> rows,
                                         const QString &error) {
            done(std::move(rows), opened->load(), error);
        });
}

void TVeriDane_Srv::StopDatabase()
{
    if (historyDb_)
        historyDb_->stop(stopGrace);
    if (dbWorker_)
        dbWorker_->stop(stopGrace);
}
