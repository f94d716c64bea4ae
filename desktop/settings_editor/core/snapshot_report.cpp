/*
 * Builds the HTML report as one growing string: title and header lines, the system table, the
 * sensors, then the remaining groups in a fixed order. The tables share the same helpers, which
 * first choose the visible columns and then write the header and the rows from that one choice.
 * Light functions take their own path because their points are nested between the rows. Texts
 * taken from the snapshot are escaped just before they enter the HTML, so callers pass them
 * unescaped.
 */
#include "desktop/settings_editor/core/snapshot_report.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/settings_table_model.h"

namespace settings_editor {

namespace {

// An empty remark leaves out its whole paragraph. The remark is put into its label first and the
// result escaped as one text.
void appendHeading(QString &html, const QString &caption, const QString &remark)
{
    html += QStringLiteral("<h3>%1</h3>").arg(caption.toHtmlEscaped());
    if (!remark.isEmpty()) {
        html += QStringLiteral("<p>%1</p>")
                    .arg(EditorTexts::tr("Bemerkung: %1").arg(remark).toHtmlEscaped());
    }
}

// Returns column indexes, not specs. The same list has to go to headerRow() and row(), otherwise
// cells would stand under the wrong captions.
std::vector<int> shownColumns(const SettingsTable &table, bool expertLevel)
{
    std::vector<int> shown;
    for (int column = 0; column < table.columnCount(); ++column) {
        const ColumnSpec &spec = table.columns()[static_cast<std::size_t>(column)];
        // A hidden column stays hidden on expert level too; the level only adds the visible
        // columns marked expert.
        if (spec.visible && (!spec.expert || expertLevel)) {
            shown.push_back(column);
        }
    }
    return shown;
}

QString headerRow(const SettingsTable &table, const std::vector<int> &shown)
{
    QString html = QStringLiteral("<tr>");
    for (int column : shown) {
        html += QStringLiteral("<th>%1</th>")
                    .arg(table.columns()[static_cast<std::size_t>(column)].caption.toHtmlEscaped());
    }
    return html + QStringLiteral("</tr>");
}

QString row(const SettingsTable &table, int row, const std::vector<int> &shown)
{
    QString html = QStringLiteral("<tr>");
    for (int column : shown) {
        // The cell goes through the table model's own display function, so the report does not
        // format values itself. Escaping comes after that, on the finished text.
        html += QStringLiteral("<td>%1</td>")
                    .arg(SettingsTableModel::displayText(
                             table.columns()[static_cast<std::size_t>(column)],
                             table.cell(row, column).value)
                             .toHtmlEscaped());
    }
    return html + QStringLiteral("</tr>");
}

const QString tableStart =
    QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");

// A table without rows still gets its heading and header row.
void appendTable(QString &html, const QString &caption, const SettingsTable &table,
                 bool expertLevel, const QString &remark = {})
{
    appendHeading(html, caption, remark);
    const std::vector<int> shown = shownColumns(table, expertLevel);
    html += tableStart + headerRow(table, shown);
    for (int r = 0; r < table.rowCount(); ++r) {
        html += row(table, r, shown);
    }
    html += QStringLiteral("</table>");
}

// Each light function with its switching points in a table beneath its row, as on screen.
void appendLightFunctions(QString &html, const SnapshotTables &tables, bool expertLevel)
{
    const SettingsTable &functions = tables.lightFunction;
    const SettingsTable &points = tables.lightPoints;
    appendHeading(html, EditorTexts::tr("Lichtfunktion"), tables.remarks.value(GroupLichtfunktion));
    const std::vector<int> shown = shownColumns(functions, expertLevel);
    const std::vector<int> pointsShown = shownColumns(points, expertLevel);
    html += tableStart + headerRow(functions, shown);
    for (int f = 0; f < functions.rowCount(); ++f) {
        html += row(functions, f, shown);
        // The number in "Vorgang" links a function to its points, which name it in "VorgangKopf".
        // The row index is not used for this, so the order of the functions does not matter.
        const int number = functions.value(f, QStringLiteral("Vorgang")).toInt();
        // The nested table sits under all columns but the first: with 5 shown columns the empty
        // cell takes one and the span is 4. The minimum of 2 keeps the span at 1 for one or no
        // shown column; the unsigned 0 - 1 would wrap around to a huge number.
        html += QStringLiteral("<tr><td></td><td colspan=\"%1\">")
                    .arg(std::max<std::size_t>(shown.size(), 2) - 1);
        html += tableStart + headerRow(points, pointsShown);
        for (int p = 0; p < points.rowCount(); ++p) {
            // The points are scanned in full for each function and keep their table order. A
            // function without points gets a nested table with just the header row.
            if (points.value(p, QStringLiteral("VorgangKopf")).toInt() == number) {
                html += row(points, p, pointsShown);
            }
        }
        html += QStringLiteral("</table></td></tr>");
    }
    html += QStringLiteral("</table>");
}

} // namespace

QString ReportHtml(const SnapshotTables &tables, const ReportHeader &header, bool expertLevel)
{
    QString html = QStringLiteral("<html><body><h1>%1</h1>").arg(EditorTexts::tr("Einstellungen"));
    // The four texts are filled in by a single arg() call, so a "%1" typed into a remark stays as
    // it is. With chained calls a later text could land inside an earlier one.
    html += QStringLiteral("<p>%1<br>%2<br>%3<br>%4</p>")
                .arg(header.device.toHtmlEscaped(),
                     EditorTexts::tr("vom Gerät gelesen: %1").arg(header.savedAt).toHtmlEscaped(),
                     EditorTexts::tr("Firmwareversion: %1").arg(header.firmware).toHtmlEscaped(),
                     EditorTexts::tr("Bemerkungen: %1").arg(header.remark).toHtmlEscaped());
    appendTable(html, EditorTexts::tr("System"), tables.system, expertLevel);
    for (int s = 1; s <= SensorInputs; ++s) {
        // Sensors count from 1 in the caption and as remark key but from 0 in the arrays: sensor 3
        // uses index 2 and remark 3.
        const auto index = static_cast<std::size_t>(s - 1);
        const QString caption =
            EditorTexts::tr("Sensor %1: %2").arg(s).arg(tables.sensorKindTexts[index]);
        // Kind 0 gets a heading alone, without table or remark.
        if (tables.sensorKinds[index] == 0) {
            html += QStringLiteral("<h3>%1</h3>").arg(caption.toHtmlEscaped());
            continue;
        }
        appendTable(html, caption, tables.sensors[index], expertLevel, tables.remarks.value(s));
    }
    // A null table stands for the light functions with their points.
    const std::tuple<QString, const SettingsTable *, int> groups[] = {
        {EditorTexts::tr("Strömungssimulation"), &tables.current, GroupStroemung},
        {EditorTexts::tr("Tag / Nacht Simulation"), &tables.dayNight, GroupTagNacht},
        {EditorTexts::tr("Mondphase"), &tables.moon, GroupMondphase},
        {EditorTexts::tr("Futterpause"), &tables.feedingPauseControls, 0},
        {EditorTexts::tr("Futterpause Steckdosen"), &tables.feedingPause, GroupFutterpause},
        {QString(), nullptr, GroupLichtfunktion},
        {EditorTexts::tr("Zeitschaltuhr"), &tables.timer, GroupZeitschaltuhr},
        {EditorTexts::tr("Intervall"), &tables.interval, GroupIntervall},
        {EditorTexts::tr("Steckdosen"), &tables.sockets, 0},
    };
    // Group 0 marks a table that has no remark of its own. The pointers refer to the caller's
    // tables, so nothing is copied.
    for (const auto &[caption, table, group] : groups) {
        if (!table) {
            appendLightFunctions(html, tables, expertLevel);
            continue;
        }
        appendTable(html, caption, *table, expertLevel,
                    group ? tables.remarks.value(group) : QString());
    }
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace settings_editor
