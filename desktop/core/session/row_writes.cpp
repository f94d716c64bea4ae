/*
 * Builds the SQL for one grid row from up to three snapshots: as read, as held by the transaction
 * and as wanted. RowWrite() chooses insert, update or delete by which snapshots are empty and adds
 * the replay, check and undo that the session runs later. The old values stand in the WHERE
 * clause, so a row someone else changed yields a count of 0 instead of being overwritten. Values
 * are bound as parameters, in the order of their question marks.
 */
#include "desktop/core/session/row_writes.h"

#include "platform/firebird/statement.h"

namespace desktop {

namespace {

// Two NULLs are the same and NULL differs from every value, so clearing a field that held 0 counts
// as a change.
bool same(const QVariant &a, const QVariant &b)
{
    if (fb::isNull(a) || fb::isNull(b))
        return fb::isNull(a) && fb::isNull(b);
    return a == b;
}

// The row as `values` hold it: its key, and every compared column as it is (NULL as NULL).
QString matching(const RowTable &table, const QVariantList &values, QVariantList &params)
{
    QStringList terms;
    for (const int i : table.key) {
        terms << table.columns.at(i) + QStringLiteral(" = ?");
        params << values.at(i);
    }
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.key.contains(i) || table.uncompared.contains(i))
            continue;
        // Plain "=" is not true for two NULLs, so a row with an empty column would never be found.
        // Key columns use "=" and therefore must not be NULL.
        terms << table.columns.at(i) + QStringLiteral(" IS NOT DISTINCT FROM ?");
        params << values.at(i);
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

SqlStatement insert(const RowTable &table, const QVariantList &values)
{
    // Three columns give "?, ?, ?, ", and chopping two characters leaves "?, ?, ?". `values` must
    // hold one value per column, in column order.
    const QString marks = QStringLiteral("?, ").repeated(table.columns.size()).chopped(2);
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table.table, table.columns.join(QStringLiteral(", ")), marks),
            values};
}

// Empty when `to` changes nothing of `from`.
SqlStatement update(const RowTable &table, const QVariantList &from, const QVariantList &to)
{
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < table.columns.size(); ++i) {
        if (same(from.at(i), to.at(i)))
            continue;
        sets << table.columns.at(i) + QStringLiteral(" = ?");
        params << to.at(i);
    }
    if (sets.isEmpty())
        return {};
    const QString sql = QStringLiteral("UPDATE %1 SET %2").arg(table.table, sets.join(", "));
    // Braced initialisers run left to right, so matching() has appended its values before params
    // is copied. With ID as key, changing NAME from A to B in row 7 binds B, 7, A: first SET, then
    // WHERE.
    return {sql + matching(table, from, params), params};
}

SqlStatement remove(const RowTable &table, const QVariantList &values)
{
    QVariantList params;
    const QString sql = QStringLiteral("DELETE FROM %1").arg(table.table);
    return {sql + matching(table, values, params), params};
}

SqlStatement present(const RowTable &table, const QVariantList &values)
{
    QVariantList params;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.table);
    return {sql + matching(table, values, params), params};
}

// The row under its key with the columns `to` changed of `from` as `to` holds them.
SqlStatement changed(const RowTable &table, const QVariantList &from, const QVariantList &to)
{
    QStringList terms;
    QVariantList params;
    for (int i = 0; i < table.columns.size(); ++i) {
        // Key columns are always included, and unchanged ones are left out so that another user's
        // edit to them does not make the write look absent.
        if (!table.key.contains(i) && (same(from.at(i), to.at(i)) || table.uncompared.contains(i)))
            continue;
        terms << table.columns.at(i) + QStringLiteral(" IS NOT DISTINCT FROM ?");
        params << to.at(i);
    }
    return {QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                .arg(table.table, terms.join(QStringLiteral(" AND "))),
            params};
}

SqlStatement absent(const RowTable &table, const QVariantList &values)
{
    QVariantList params;
    // RDB$DATABASE holds exactly one row, so the count is 1 when the row is gone and 0 while it
    // exists, which gives a removal the non-zero answer a check needs.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS "
                                       "(SELECT 1 FROM %1")
                            .arg(table.table);
    return {sql + matching(table, values, params) + QLatin1Char(')'), params};
}

} // namespace

SessionWrite RowWrite(const RowTable &table, const SessionRow &row, const QVariantList &read,
                      const QVariantList &held, const QVariantList &wanted)
{
    SessionWrite write;
    write.row = row;
    write.rows = 1;
    if (wanted.isEmpty()) {
        // A row the transaction does not hold needs no statement, and `write` stays empty.
        if (!held.isEmpty())
            write.write = remove(table, held);
        if (read.isEmpty()) {
            write.nothing = true; // added and removed again
            return write;
        }
        // If A was read, edited to B and then removed, `write` deletes the row holding B, while
        // the replay must delete the one holding A.
        write.replay = remove(table, read);
        write.check = absent(table, read);
        write.undo = insert(table, read);
        return write;
    }
    // `held` is also empty for a read row that was removed and is now put back, which takes an
    // insert. If `held` equals `wanted`, the update is empty and nothing runs.
    write.write = held.isEmpty() ? insert(table, wanted) : update(table, held, wanted);
    write.check = present(table, wanted);
    if (read.isEmpty()) {
        write.replay = insert(table, wanted);
        write.undo = remove(table, wanted);
        return write;
    }
    write.replay = update(table, read, wanted);
    // What the user changed, whatever another user changed beside it since.
    write.check = changed(table, read, wanted);
    write.undo = update(table, wanted, read);
    // Read A, held B, wanted A: `write` still turns B into A, but the replay is empty, so the
    // session drops the row's entry.
    if (write.replay.isEmpty())
        write.nothing = true; // back to what was read
    return write;
}

} // namespace desktop
