/*
 * Builds a new database from a script embedded in the program and reads the version of an existing
 * one. createSchema runs the script first and fills the version table in a later transaction,
 * since the insert can only be prepared once that table exists.
 */
#include "db/schema.h"

#include "platform/firebird/script.h"
#include "platform/version/version.h"

#include <QDateTime>
#include <QFile>

namespace db {

QString schemaScript()
{
    QFile file(QStringLiteral(":/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("the schema definition is missing from the program"));
    return QString::fromUtf8(file.readAll());
}

void createSchema(fb::Database &database)
{
    fb::runScript(database, schemaScript());
    fb::Transaction tr = database.begin();
    fb::Statement insert = tr.prepare(QStringLiteral(
        "INSERT INTO DATABASE_VERSION (\"VERSION\", DATUM_ZEIT, PRG_VER) VALUES (?, ?, ?)"));
    const QDateTime now = QDateTime::currentDateTime();
    // Records every version as if the upgrades had run one by one; schemaVersion then finds 8 as
    // the maximum. Versions 4 to 8 share one time.
    for (int version = 1; version <= currentSchemaVersion; ++version) {
        // The first three upgrade steps never recorded a time; keep the rows alike.
        const QVariant when = version <= 3 ? QVariant::fromValue(nullptr) : QVariant(now);
        insert.execute(tr, {version, when, fileVersionText()});
    }
    tr.commit();
}

fb::Database createDatabase(const fb::ConnectionParams &params)
{
    fb::Database database = fb::Database::create(params);
    try {
        createSchema(database);
    } catch (const fb::Error &) {
        database.drop(); // leave no half-made database behind
        throw;
    }
    return database;
}

int schemaVersion(fb::Transaction &transaction)
{
    const QVariant v =
        transaction.queryValue(QStringLiteral("SELECT MAX(\"VERSION\") FROM DATABASE_VERSION"));
    // MAX over an empty table yields NULL, not a missing row.
    return fb::isNull(v) ? 0 : v.toInt();
}

} // namespace db
