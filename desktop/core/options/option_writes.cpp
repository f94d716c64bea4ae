/*
 * Reads the option rows and builds the session write that changes one of them. A row travels as a
 * list of ID, name and value, and that order has to agree between the SELECT, the store's
 * statement parameters and the table description. The row key made in OptionWrite() is what
 * OptionOfRow() takes apart again.
 */
#include "desktop/core/options/option_writes.h"

#include "desktop/core/session/row_writes.h"

#include <QCoreApplication>

namespace desktop {

namespace {

struct OptionTexts
{
    Q_DECLARE_TR_FUNCTIONS(desktop::OptionTexts)
};

const QString rowPrefix = QStringLiteral("PROGRAMM_PROPERTY:");

} // namespace

OptionRows StoredOptions(fb::Transaction &transaction)
{
    OptionRows rows;
    for (const fb::Row &row : transaction.query(
             QStringLiteral("SELECT ID, PROPERTY_NAME, PROPERTY_VALUE FROM PROGRAMM_PROPERTY")))
        rows.insert(row.at(0).toInt(), {row.at(0), row.at(1), row.at(2)});
    return rows;
}

int OptionOfRow(const SessionRow &row)
{
    // "PROGRAMM_PROPERTY:12" gives 12; a key such as "LOGGING:12", or one without a number after
    // the prefix, gives -1.
    if (!row.key.startsWith(rowPrefix))
        return -1;
    bool ok = false;
    const int id = row.key.mid(rowPrefix.size()).toInt(&ok);
    return ok ? id : -1;
}

QVariantList OptionRow(const db::ProgramOptionsStore &store, db::OptionId id, const QString &value)
{
    return store.writeStatement(id, value).second;
}

SessionWrite OptionWrite(const QVariantList &wanted, const QVariantList &read,
                         const QVariantList &held)
{
    static const RowTable table{
        QStringLiteral("PROGRAMM_PROPERTY"),
        {QStringLiteral("ID"), QStringLiteral("PROPERTY_NAME"), QStringLiteral("PROPERTY_VALUE")},
        {0}};
    const int id = wanted.at(0).toInt();
    const SessionRow row{
        rowPrefix + QString::number(id),
        OptionTexts::tr("Einstellung %1 (%2)").arg(id).arg(wanted.at(1).toString())};
    // RowWrite takes the wanted row last, while OptionWrite takes it first; all three are plain
    // lists, so the compiler would not notice a swap.
    return RowWrite(table, row, read, held, wanted);
}

} // namespace desktop
