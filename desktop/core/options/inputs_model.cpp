#include "desktop/core/options/inputs_model.h"

namespace desktop {

namespace {

QList<ColumnSpec> inputColumns()
{
    return {
        {TInputsModel::tr("Gerät")},
        {TInputsModel::tr("Eingang")},
        {TInputsModel::tr("Aktiv"), ColumnKind::Check},
        {TInputsModel::tr("Bezeichnung"), ColumnKind::Text, 0, 0, 100},
        {TInputsModel::tr("Masseinheit"), ColumnKind::Text, 0, 0, 20},
        {TInputsModel::tr("Hochalarm"), ColumnKind::Number2},
        {TInputsModel::tr("Tiefalarm"), ColumnKind::Number2},
        {TInputsModel::tr("Hysterese"), ColumnKind::Number2},
        {TInputsModel::tr("Warnung Hoch"), ColumnKind::Number2},
        {TInputsModel::tr("Warnung Tief"), ColumnKind::Number2},
        {TInputsModel::tr("Warnung Hysterese"), ColumnKind::Number2},
        {TInputsModel::tr("Farbe"), ColumnKind::Colour},
        {TInputsModel::tr("Skala links"), ColumnKind::Check},
        {TInputsModel::tr("Nachkommast."), ColumnKind::Integer, 0, 3},
        {TInputsModel::tr("Exportieren (Vyk-Cloud)"), ColumnKind::Check},
        // FLOAT columns.
        {TInputsModel::tr("Skalierung Min."), ColumnKind::Number3, 0, 0, 0, {}, false, true},
        {TInputsModel::tr("Skalierung Max."), ColumnKind::Number3, 0, 0, 0, {}, false, true},
    };
}

} // namespace

TInputsModel::TInputsModel(TEditSession &session, QObject *parent)
    : TRowEditModel(session, inputColumns(), parent)
{
    reload();
}

void TInputsModel::reload()
{
    QList<QVariantList> rows;
    for (const fb::Row &row : session().read([](fb::Transaction &t) {
             return t.query(QStringLiteral(
                 "SELECT V.BEZEICHNUNG, E.EINGANG_ID, E.AKTIV, E.BEZEICHNUNG, E.MASSEINHEIT, "
                 "E.ALARM_HL, E.ALARM_LL, E.HYSTERESE, E.WARNUNG_HL, E.WARNUNG_LL, E.WARNUNG_HYST, "
                 "E.FARBE, E.SKALA_LINKS, E.NACHKOMMASTELLEN, E.EXPORT_EMONCMS, E.SKALA_MIN, "
                 "E.SKALA_MAX, E.VERIDANE_ID FROM VERIDANE_EINSTELLUNGEN E "
                 "JOIN VERIDANE V ON V.VERIDANE_ID = E.VERIDANE_ID WHERE V.AKTIV = TRUE "
                 "ORDER BY V.BEZEICHNUNG, E.EINGANG_ID"));
         }))
        rows.append(row);
    resetRows(std::move(rows));
}

void TInputsModel::writeRow(int row, bool)
{
    const auto params = [this, row](const auto &at) {
        QVariantList list;
        for (int column = ActiveColumn; column <= ScaleMaxColumn; ++column)
            list << at(column);
        list << value(row, DeviceIdColumn) << value(row, InputColumn);
        return list;
    };
    const QString sql = QStringLiteral(
        "UPDATE VERIDANE_EINSTELLUNGEN SET AKTIV = ?, BEZEICHNUNG = ?, MASSEINHEIT = ?, "
        "ALARM_HL = ?, ALARM_LL = ?, HYSTERESE = ?, WARNUNG_HL = ?, WARNUNG_LL = ?, "
        "WARNUNG_HYST = ?, FARBE = ?, SKALA_LINKS = ?, NACHKOMMASTELLEN = ?, EXPORT_EMONCMS = ?, "
        "SKALA_MIN = ?, SKALA_MAX = ? WHERE VERIDANE_ID = ? AND EINGANG_ID = ?");
    // Taken back by writing the row as the transaction held it before.
    execute(SessionWrite{{sql, params([&](int column) { return value(row, column); })},
                         {},
                         {sql, params([&](int column) { return written(row).at(column); })}});
}

} // namespace desktop
