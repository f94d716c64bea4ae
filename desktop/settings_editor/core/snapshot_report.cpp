#include "desktop/settings_editor/core/snapshot_report.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/settings_table_model.h"

namespace settings_editor {

namespace {

void appendTable(QString &html, const QString &caption, const SettingsTable &table,
                 bool expertLevel, const QString &remark = {})
{
    html += QStringLiteral("<h3>%1</h3>").arg(caption.toHtmlEscaped());
    if (!remark.isEmpty()) {
        html += QStringLiteral("<p>%1</p>")
                    .arg(EditorTexts::tr("Bemerkung: %1").arg(remark).toHtmlEscaped());
    }
    std::vector<int> shown;
    for (int column = 0; column < table.columnCount(); ++column) {
        const ColumnSpec &spec = table.columns()[static_cast<std::size_t>(column)];
        if (spec.visible && (!spec.expert || expertLevel)) {
            shown.push_back(column);
        }
    }
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    for (int column : shown) {
        html += QStringLiteral("<th>%1</th>")
                    .arg(table.columns()[static_cast<std::size_t>(column)].caption.toHtmlEscaped());
    }
    html += QStringLiteral("</tr>");
    for (int row = 0; row < table.rowCount(); ++row) {
        html += QStringLiteral("<tr>");
        for (int column : shown) {
            html += QStringLiteral("<td>%1</td>")
                        .arg(SettingsTableModel::displayText(
                                 table.columns()[static_cast<std::size_t>(column)],
                                 table.cell(row, column).value)
                                 .toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
}

} // namespace

QString ReportHtml(const SnapshotTables &tables, const ReportHeader &header, bool expertLevel)
{
    QString html = QStringLiteral("<html><body><h1>%1</h1>").arg(EditorTexts::tr("Einstellungen"));
    html += QStringLiteral("<p>%1<br>%2<br>%3<br>%4</p>")
                .arg(header.device.toHtmlEscaped(),
                     EditorTexts::tr("vom Gerät gelesen: %1").arg(header.savedAt).toHtmlEscaped(),
                     EditorTexts::tr("Firmwareversion: %1").arg(header.firmware).toHtmlEscaped(),
                     EditorTexts::tr("Bemerkungen: %1").arg(header.remark).toHtmlEscaped());
    appendTable(html, EditorTexts::tr("System"), tables.system, expertLevel);
    for (int s = 1; s <= SensorInputs; ++s) {
        const auto index = static_cast<std::size_t>(s - 1);
        const QString caption =
            EditorTexts::tr("Sensor %1: %2").arg(s).arg(tables.sensorKindTexts[index]);
        if (tables.sensorKinds[index] == 0) {
            html += QStringLiteral("<h3>%1</h3>").arg(caption.toHtmlEscaped());
            continue;
        }
        appendTable(html, caption, tables.sensors[index], expertLevel, tables.remarks.value(s));
    }
    const std::tuple<QString, const SettingsTable *, int> groups[] = {
        {EditorTexts::tr("Strömungssimulation"), &tables.current, GroupStroemung},
        {EditorTexts::tr("Tag / Nacht Simulation"), &tables.dayNight, GroupTagNacht},
        {EditorTexts::tr("Mondphase"), &tables.moon, GroupMondphase},
        {EditorTexts::tr("Futterpause"), &tables.feedingPauseControls, 0},
        {EditorTexts::tr("Futterpause Steckdosen"), &tables.feedingPause, GroupFutterpause},
        {EditorTexts::tr("Lichtfunktion"), &tables.lightFunction, GroupLichtfunktion},
        {EditorTexts::tr("Schaltpunkte"), &tables.lightPoints, 0},
        {EditorTexts::tr("Zeitschaltuhr"), &tables.timer, GroupZeitschaltuhr},
        {EditorTexts::tr("Intervall"), &tables.interval, GroupIntervall},
        {EditorTexts::tr("Steckdosen"), &tables.sockets, 0},
    };
    for (const auto &[caption, table, group] : groups) {
        appendTable(html, caption, *table, expertLevel,
                    group ? tables.remarks.value(group) : QString());
    }
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace settings_editor
