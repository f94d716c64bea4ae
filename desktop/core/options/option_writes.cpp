#include "desktop/core/options/option_writes.h"

namespace desktop {

QMap<int, StoredOption> StoredOptions(fb::Transaction &transaction)
{
    QMap<int, StoredOption> rows;
    for (const fb::Row &row : transaction.query(
             QStringLiteral("SELECT ID, PROPERTY_NAME, PROPERTY_VALUE FROM PROGRAMM_PROPERTY")))
        rows.insert(row.at(0).toInt(), {row.at(1), row.at(2)});
    return rows;
}

SessionWrite OptionWrite(const db::ProgramOptionsStore &store, db::OptionId id,
                         const QString &value, const QMap<int, StoredOption> &before)
{
    const auto [sql, params] = store.writeStatement(id, value);
    const auto found = before.constFind(int(id));
    SqlStatement undo =
        found != before.cend()
            ? SqlStatement{QStringLiteral("UPDATE PROGRAMM_PROPERTY SET PROPERTY_NAME = ?, "
                                          "PROPERTY_VALUE = ? WHERE ID = ?"),
                           {found->name, found->value, int(id)}}
            : SqlStatement{QStringLiteral("DELETE FROM PROGRAMM_PROPERTY WHERE ID = ?"), {int(id)}};
    return {{sql, params}, {}, std::move(undo)};
}

} // namespace desktop
