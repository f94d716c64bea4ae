/*
 * Fills an editable table with the inputs of active devices and tells how an edited row maps back
 * to VERIDANE_EINSTELLUNGEN. A row has one order for display, that of the enum Column, and another
 * for storage, made by stored() to match table(). These orders, the SELECT list and the column
 * specs are tied together by position alone, so a new column has to be placed in all of them.
 */
#include "desktop/core/options/inputs_model.h"

namespace desktop {

namespace {

QList<ColumnSpec> inputColumns()
{
    // One entry per visible column, in the order of the enum Column. DeviceIdColumn has none,
    // which is why it must stay last.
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
    // The SELECT list follows the enum Column, with the hidden VERIDANE_ID at the end.
    // TOptionsEditor::showInputs stores both models before it calls this, so that a device
    // activated in the dialog already passes the AKTIV filter.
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

RowTable TInputsModel::table() const
{
    // The numbers are positions in this column list, not in the enum: 15 and 16 are the key,
    // VERIDANE_ID and EINGANG_ID. A column inserted before them shifts them.
    return {QStringLiteral("VERIDANE_EINSTELLUNGEN"),
            {QStringLiteral("AKTIV"), QStringLiteral("BEZEICHNUNG"), QStringLiteral("MASSEINHEIT"),
             QStringLiteral("ALARM_HL"), QStringLiteral("ALARM_LL"), QStringLiteral("HYSTERESE"),
             QStringLiteral("WARNUNG_HL"), QStringLiteral("WARNUNG_LL"),
             QStringLiteral("WARNUNG_HYST"), QStringLiteral("FARBE"), QStringLiteral("SKALA_LINKS"),
             QStringLiteral("NACHKOMMASTELLEN"), QStringLiteral("EXPORT_EMONCMS"),
             QStringLiteral("SKALA_MIN"), QStringLiteral("SKALA_MAX"),
             QStringLiteral("VERIDANE_ID"), QStringLiteral("EINGANG_ID")},
            {15, 16},
            {13, 14}}; // FLOAT: a double the user typed is not what the column holds
}

QVariantList TInputsModel::stored(const QVariantList &row) const
{
    // Columns 2 to 16 give 15 values at positions 0 to 14; the device id and the input number
    // follow as 15 and 16, where table() expects the key.
    return row.mid(ActiveColumn, ScaleMaxColumn - ActiveColumn + 1)
           << row.at(DeviceIdColumn) << row.at(InputColumn);
}

QString TInputsModel::rowName(int row) const
{
    return tr("%1, Eingang %2")
        .arg(value(row, DeviceColumn).toString())
        .arg(value(row, InputColumn).toInt());
}

} // namespace desktop
