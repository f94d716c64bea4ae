#include "service/value_rows.h"

#include "platform/firebird/transaction.h"

namespace {

QVariantList parameters(const ValueRow &row)
{
    QVariantList values{row.deviceKey, row.at};
    for (const std::optional<double> &v : row.inputs)
        values << (v ? QVariant(*v) : QVariant());
    return values;
}

} // namespace

QString valueRowStatement()
{
    return QStringLiteral(
        "UPDATE OR INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
        "INPUT1, INPUT2, INPUT3, INPUT4, INPUT5, INPUT6, INPUT7, INPUT8) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (VERIDANE_ID, DATUM_ZEIT)");
}

void writeValueRow(fb::Transaction &tr, const ValueRow &row)
{
    tr.execute(valueRowStatement(), parameters(row));
}

void writeValueRow(fb::Statement &prepared, const fb::Transaction &tr, const ValueRow &row)
{
    prepared.execute(tr, parameters(row));
}
