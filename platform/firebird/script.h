#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace fb {

class Database;

struct ScriptStatement
{
    QString sql;
    int line = 0; // line of the script where the statement begins
};

// Cuts a script into statements at its terminator (";" by default, "!!" in the upgrade steps),
// outside quoted strings, quoted names and comments. "SET TERM x" changes the terminator;
// isql's other SET commands are dropped; empty statements are skipped.
QList<ScriptStatement> splitScript(const QString &script, const QString &terminator = ";");

struct ScriptOptions
{
    QString terminator = QStringLiteral(";");
    bool stopOnError = true;   // else failing statements are counted and the script goes on
    bool autoCommitDdl = true; // commit each schema change at once, as isql does
};

struct ScriptResult
{
    int executed = 0;
    QStringList errors; // one entry per failed statement when stopOnError is false
};

// Runs a script in a read-committed transaction; "COMMIT" and "ROLLBACK" statements end it and
// begin the next one; what is left at the end is committed. With stopOnError the first failing
// statement rolls back the open transaction and throws fb::Error naming its line.
ScriptResult runScript(Database &db, const QString &script, const ScriptOptions &options = {});

} // namespace fb
