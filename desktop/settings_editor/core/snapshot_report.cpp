#include "desktop/settings_editor/core/snapshot_report.h"

#include "desktop/settings_editor/core/settings_table_model.h"

namespace settings_editor {

namespace {

void appendTable(QString &html, const QString &caption, const SettingsTable &table,
                 bool expertLevel, const QString &remark = {})
{
    html += QStringLiteral("<h3>%1</h3>").arg(caption.toHtmlEscaped());
    if (!remark.isEmpty()) {
        html += QStringLiteral("<p>Bemerkung: %1</p>").arg(remark.toHtmlEscaped());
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
    QString html = QStringLiteral("<html><body><h1>Einstellungen</h1>");
    html += QStringLiteral("<p>%1<br>vom Gerät gelesen: %2<br>Firmwareversion: %3<br>"
                           "Bemerkungen: %4</p>")
                .arg(header.device.toHtmlEscaped(), header.savedAt.toHtmlEscaped(),
                     header.firmware.toHtmlEscaped(), header.remark.toHtmlEscaped());
    appendTable(html, QStringLiteral("System"), tables.system, expertLevel);
    for (int s = 1; s <= SensorInputs; ++s) {
        const auto index = static_cast<std::size_t>(s - 1);
        const QString caption =
            QStringLiteral("Sensor %1: %2").arg(s).arg(tables.sensorKindTexts[index]);
        if (tables.sensorKinds[index] == 0) {
            html += QStringLiteral("<h3>%1</h3>").arg(caption.toHtmlEscaped());
            continue;
        }
        appendTable(html, caption, tables.sensors[index], expertLevel, tables.remarks.value(s));
    }
    const std::tuple<QString, const SettingsTable *, int> groups[] = {
        {QStringLiteral("Strömungssimulation"), &tables.current, GroupStroemung},
        {QStringLiteral("Tag / Nacht Simulation"), &tables.dayNight, GroupTagNacht},
        {QStringLiteral("Mondphase"), &tables.moon, GroupMondphase},
        {QStringLiteral("Futterpause"), &tables.feedingPauseControls, 0},
        {QStringLiteral("Futterpause Steckdosen"), &tables.feedingPause, GroupFutterpause},
        {QStringLiteral("Lichtfunktion"), &tables.lightFunction, GroupLichtfunktion},
        {QStringLiteral("Schaltpunkte"), &tables.lightPoints, 0},
        {QStringLiteral("Zeitschaltuhr"), &tables.timer, GroupZeitschaltuhr},
        {QStringLiteral("Intervall"), &tables.interval, GroupIntervall},
        {QStringLiteral("Steckdosen"), &tables.sockets, 0},
    };
    for (const auto &[caption, table, group] : groups) {
        appendTable(html, caption, *table, expertLevel,
                    group ? tables.remarks.value(group) : QString());
    }
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace settings_editor
