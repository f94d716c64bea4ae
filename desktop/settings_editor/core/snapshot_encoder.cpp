/*
 * Turns the edited tables back into a settings image and socket data by changing a copy of what
 * was loaded. Only edited cells are written, each at the offset of its element plus the offset of
 * its field, and the element comes from the number in the row rather than from the row's position.
 * All steps share one result through the writer: the first invalid cell leaves its message there,
 * and the later steps see it and write nothing more. The caller gets either the fully encoded data
 * or the loaded data with an error.
 */
#include "desktop/settings_editor/core/snapshot_encoder.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/snapshot_decoder.h"
#include "desktop/settings_editor/core/table_bindings.h"
#include "shared/settings_device_time.h"

namespace settings_editor {

using namespace SettingsVeridaneV26_V27I;

namespace {

// Checks the range of a value before it goes into the result. It keeps only a reference, so the
// result must outlive it, and it has no failure flag of its own: failed() follows the result.
class Writer
{
public:
    explicit Writer(EncodeResult &result)
        : m_result(result)
    {}

    bool failed() const { return !m_result.ok(); }

    void fail(const QString &table, int row, const QString &column)
    {
        // Only the first error is kept, so the message names the cell that stopped the encoding.
        // Rows count from 0 here and from 1 in the text: row 2 is reported as "Zeile 3".
        if (m_result.ok()) {
            m_result.error = EditorTexts::tr("Ungültiger Wert in %1, Zeile %2, Spalte %3.")
                                 .arg(table)
                                 .arg(row + 1)
                                 .arg(column);
        }
    }

    // Writes one cell of `kind` at `offset`; false when the value does not fit.
    bool write(CellKind kind, int offset, const QVariant &value)
    {
        bool ok = true;
        switch (kind) {
        case CellKind::Time:
            // The number is written before `ok` is looked at. A text that is no number thus leaves
            // a converted 0 behind, which EncodeSnapshot discards with the rest of the failed
            // result. An empty cell also converts as 0 but is accepted.
            m_result.image.setSingle(offset, DayFractionToSeconds(value.toDouble(&ok)));
            return ok || value.isNull();
        case CellKind::Float:
            m_result.image.setSingle(offset, static_cast<float>(value.toDouble(&ok)));
            return ok || value.isNull();
        case CellKind::Socket:
        case CellKind::Percent:
        case CellKind::Byte: {
            // An empty cell counts as 0, and `ok` then keeps its initial true.
            const int number = value.isNull() ? 0 : value.toInt(&ok);
            const int max = kind == CellKind::Socket ? 16 : 255;
            // The range is checked before the cast, which would otherwise turn 256 into 0. A
            // socket of 16 passes and 17 is refused, while 17 is fine for the other two kinds.
            if (!ok || number < 0 || number > max) {
                return false;
            }
            m_result.image.setByte(offset, static_cast<quint8>(number));
            return true;
        }
        // Any other kind cannot be written here. Its column needs a negative offset in the
        // binding, or an edited cell is reported as invalid.
        default:
            return false;
        }
    }

    // ValueOn or ValueOff of socket entry `entry`.
    bool writeSocket(const QVariant &entry, int field, const QVariant &value)
    {
        bool entryOk = true;
        // An empty socket cell stands for entry 0. Whether a number has an entry is decided by
        // EntryOffset, and without one the value is refused.
        const std::optional<int> offset =
            tDosen::EntryOffset(entry.isNull() ? 0 : entry.toInt(&entryOk));
        bool ok = true;
        const int number = value.isNull() ? 0 : value.toInt(&ok);
        if (!entryOk || !offset || !ok || number < 0 || number > 255) {
            return false;
        }
        // Reached only when entry and value have both passed, so a refused value leaves the socket
        // data unchanged. `field` is the distance from the start of the entry.
        m_result.sockets.setByte(*offset + field, static_cast<quint8>(number));
        return true;
    }

    rRegelDataV27I &image() { return m_result.image; }

private:
    EncodeResult &m_result;
};

// The row's element number, from its Vorgang cell.
std::optional<int> elementOf(const SettingsTable &table, int row, const RecordArray &records,
                             const QString &column = QStringLiteral("Vorgang"))
{
    bool ok = false;
    const int k = table.value(row, column).toInt(&ok);
    // Without the check a text that is no number would be looked up as element 0. A number outside
    // the records gives no element either, and the callers report both as an invalid Vorgang.
    return ok ? records.at(k) : std::nullopt;
}

// The percentages belong to the socket, not to the row's element, so rows that name the same
// socket write the same byte and the last one wins: if one row writes 40 for socket 5 and a later
// one 60, 60 remains. The socket is taken from the cell as it stands now, whether or not it was
// edited.
void writeSocketPercent(Writer &writer, const SettingsTable &table, const QString &name, int row,
                        const QString &doseColumn, const QString &percentColumn, int field)
{
    if (table.isEdited(row, percentColumn) &&
        !writer.writeSocket(table.value(row, doseColumn), field, table.value(row, percentColumn))) {
        writer.fail(name, row, percentColumn);
    }
}

// Works for any table whose rows each stand for one element. With an element at 100 and a field
// offset of 4, the cell goes to 104. A row without a valid element fails even if none of its cells
// was edited.
void encodeElementTable(Writer &writer, const SettingsTable &table, const ElementTable &binding,
                        const QString &name)
{
    for (int row = 0; row < table.rowCount() && !writer.failed(); ++row) {
        const std::optional<int> element = elementOf(table, row, binding.records);
        if (!element) {
            writer.fail(name, row, QStringLiteral("Vorgang"));
            return;
        }
        for (const FieldBinding &field : binding.fields) {
            // A negative offset marks a column that has no place in the element. Unedited cells
            // are skipped because the decoder leaves a cell empty when it cannot show the value: a
            // loaded socket number of 20 would otherwise be overwritten with 0.
            if (field.offset < 0 || !table.isEdited(row, field.column.name)) {
                continue;
            }
            if (!writer.write(field.column.kind, *element + field.offset,
                              table.value(row, field.column.name))) {
                writer.fail(name, row, field.column.name);
                return;
            }
        }
    }
}

// The system settings form a single row, so everything is read from row 0.
void encodeSystem(Writer &writer, const SettingsTable &table)
{
    using S = rSystemEinstellungen;
    const std::pair<const char *, int> bytes[] = {
        {"ProgStufe", S::ProgStufe},
        {"AkustAlarm", S::AkustAlarm},
        {"AnzeigeIntervallInt", S::AnzeigeIntervallInt},
        {"AnzeigeIntervallExt", S::AnzeigeIntervallExt},
        {"AnzLeitwert", S::AnzLeitwert},
        {"AnzSauerstoff", S::AnzSauerstoff},
        {"AnzRedox", S::AnzRedox},
        {"AnzTemp", S::AnzTemp},
        {"SpeicherIntervall", S::SpeicherIntervall},
        {"Breitengrad", S::Breitengrad},
        {"Laengengrad", S::Laengengrad},
    };
    const QString name = EditorTexts::tr("System");
    for (const auto &[column, offset] : bytes) {
        const QString columnName = QString::fromLatin1(column);
        if (!table.isEdited(0, columnName)) {
            continue;
        }
        const QVariant value = table.value(0, columnName);
        // An empty cell is refused here, although the writer itself would store it as 0.
        if (value.isNull() || !writer.write(table.column(columnName).kind, offset, value)) {
            writer.fail(name, 0, table.column(columnName).caption);
            return;
        }
    }
    if (table.isEdited(0, QStringLiteral("TimeZone"))) {
        const QString zone = table.value(0, QStringLiteral("TimeZone")).toString();
        // The zone is kept as one character in one byte, so an empty text or a character above
        // 0xff is invalid. Of a longer text only the first character is stored.
        if (zone.isEmpty() || zone.at(0).unicode() > 0xff) {
            writer.fail(name, 0, QStringLiteral("Zeitzone"));
            return;
        }
        writer.image().setCharacter(S::TimeZone, static_cast<char>(zone.at(0).unicode()));
    }
}

// Has its own field list because the columns depend on the firmware and on the kind of sensor, and
// because an element is found by two numbers, sensor and Vorgang.
void encodeSensors(Writer &writer, const SnapshotTables &tables, const EncodeContext &context)
{
    using W = rWerteRegelung;
    struct Field
    {
        const char *column;
        int offset;
        CellKind kind;
    };
    std::vector<Field> fields{{"Regelart", W::Regelart, CellKind::Byte},
                              {"Sommer_Tag", W::Sommer_Tag, CellKind::Float},
                              {"Sommer_Nacht", W::Sommer_Nacht, CellKind::Float},
                              {"Winter_Tag", W::Winter_Tag, CellKind::Float},
                              {"Winter_Nacht", W::Winter_Nacht, CellKind::Float},
                              {"Alarm_Tief", W::Alarm_Tief, CellKind::Float},
                              {"Alarm_Hoch", W::Alarm_Hoch, CellKind::Float},
                              {"Dose", W::Dose, CellKind::Socket}};
    // Either the second pair of limits or the delay is encoded, never both; an edit in the column
    // left out has no effect on the image.
    if (context.secondAlarmLimits) {
        fields.push_back({"Alarm_Tief_2", W::Alarm_Tief_2, CellKind::Float});
        fields.push_back({"Alarm_Hoch_2", W::Alarm_Hoch_2, CellKind::Float});
    } else {
        fields.push_back({"Alarm_nach", W::Alarm_Nach, CellKind::Time});
    }

    for (int s = 1; s <= SensorInputs && !writer.failed(); ++s) {
        const auto index = static_cast<std::size_t>(s - 1);
        const SettingsTable &table = tables.sensors[index];
        const QString name = EditorTexts::tr("Sensor %1").arg(s);
        // A level sensor keeps its maximum sensor's socket in the place-of-use byte.
        const bool level = tables.sensorKinds[index] == 7;
        // Copied anew for each sensor, so that the field added for this one does not carry over to
        // the next.
        std::vector<Field> sensorFields = fields;
        sensorFields.push_back(level ? Field{"Sensor_Max", W::Sensor_Max, CellKind::Socket}
                                     : Field{"Anwendungsort", W::Anwendungsort, CellKind::Byte});
        for (int row = 0; row < table.rowCount() && !writer.failed(); ++row) {
            bool ok = false;
            const int p = table.value(row, QStringLiteral("Vorgang")).toInt(&ok);
            const std::optional<int> element =
                ok ? RegelDataBlocks::WerteRegelungAt(s, p) : std::nullopt;
            if (!element) {
                writer.fail(name, row, QStringLiteral("Vorgang"));
                return;
            }
            for (const Field &field : sensorFields) {
                const QString column = QString::fromLatin1(field.column);
                if (table.isEdited(row, column) &&
                    !writer.write(field.kind, *element + field.offset, table.value(row, column))) {
                    writer.fail(name, row, column);
                    return;
                }
            }
            // The hysteresis lies outside the sensor's element and is addressed by the same two
            // numbers. The offset is dereferenced unchecked, which relies on the element check
            // above having accepted `s` and `p`.
            if (context.isV27I && table.isEdited(row, QStringLiteral("Hysterese")) &&
                !writer.write(CellKind::Float, *rRegelDataV27I::SchalthystereseAt(s, p),
                              table.value(row, QStringLiteral("Hysterese")))) {
                writer.fail(name, row, QStringLiteral("Hysterese"));
                return;
            }
            const QString dose = QStringLiteral("Dose");
            // The percentages follow the Dose cell, so after a change of socket they go to the
            // newly chosen one and the entry of the former socket is left alone.
            writeSocketPercent(writer, table, name, row, dose, QStringLiteral("Ein_Proz"),
                               rDosen::ValueOn);
            writeSocketPercent(writer, table, name, row, dose, QStringLiteral("Aus_Proz"),
                               rDosen::ValueOff);
        }
    }
}

// Each row is one point within a light function, so two numbers are needed: VorgangKopf selects
// the function's element, Vorgang the point inside it. The cell goes to the element's start plus
// the offset of that point in the column's array.
void encodeLightPoints(Writer &writer, const SettingsTable &table)
{
    using L = rLichtfunktion;
    const QString name = EditorTexts::tr("Lichtfunktion");
    const std::pair<const char *, RecordArray> fields[] = {{"Zeitpunkt", L::Zeitpunkt},
                                                           {"Startzeit", L::Startzeit},
                                                           {"Ein_Proz", L::Ein_Proz},
                                                           {"Aus_Proz", L::Aus_Proz}};
    for (int row = 0; row < table.rowCount() && !writer.failed(); ++row) {
        const std::optional<int> element =
            elementOf(table, row, RegelDataBlocks::Lichtfunktion, QStringLiteral("VorgangKopf"));
        bool ok = false;
        const int j = table.value(row, QStringLiteral("Vorgang")).toInt(&ok);
        // Only Zeitpunkt is asked whether point `j` exists. The loop below dereferences the
        // offsets of all four arrays with the same `j`, so they must have the same number of
        // points.
        if (!element || !ok || !L::Zeitpunkt.at(j)) {
            writer.fail(name, row, QStringLiteral("Vorgang"));
            return;
        }
        for (const auto &[column, points] : fields) {
            const QString columnName = QString::fromLatin1(column);
            if (table.isEdited(row, columnName) &&
                !writer.write(table.column(columnName).kind, *element + *points.at(j),
                              table.value(row, columnName))) {
                writer.fail(name, row, columnName);
                return;
            }
        }
    }
}

} // namespace

EncodeResult EncodeSnapshot(const SnapshotTables &tables, const rRegelDataV27I &loadedImage,
                            const tDosen &loadedSockets, const EncodeContext &context)
{
    // Starting from the loaded data keeps every byte that no column covers and every cell the user
    // did not edit.
    EncodeResult result{loadedImage, loadedSockets, {}};
    Writer writer(result);
    const QStringList names = DefaultSocketNames(); // captions only; names do not matter here

    encodeSystem(writer, tables.system);
    encodeSensors(writer, tables, context);
    if (!writer.failed()) {
        encodeElementTable(writer, tables.current, CurrentSimulationTable(names),
                           EditorTexts::tr("Strömungssimulation"));
        // A second pass over the same rows, because the element binding reaches only the image
        // while these percentages go into the socket data.
        for (int row = 0; row < tables.current.rowCount() && !writer.failed(); ++row) {
            const QString dose = QStringLiteral("Dose_Ebbe");
            const QString name = EditorTexts::tr("Strömungssimulation");
            writeSocketPercent(writer, tables.current, name, row, dose,
                               QStringLiteral("Ein_Ebbe_Proz"), rDosen::ValueOn);
            writeSocketPercent(writer, tables.current, name, row, dose,
                               QStringLiteral("Aus_Ebbe_Proz"), rDosen::ValueOff);
        }
    }
    const std::pair<const SettingsTable *, ElementTable> elementTables[] = {
        {&tables.dayNight, DayNightTable(names)},
        {&tables.moon, MoonTable(names)},
        {&tables.feedingPause, FeedingPauseTable(names)},
        {&tables.lightFunction, LightFunctionTable(names)},
        {&tables.timer, TimerTable(names)},
        {&tables.interval, IntervalTable(names)},
    };
    // Matched to the tables above by index alone. A table added or moved there needs the same
    // change here, or errors would name the wrong table.
    const QString captions[] = {EditorTexts::tr("Tag / Nacht"),   EditorTexts::tr("Mondphase"),
                                EditorTexts::tr("Futterpause"),   EditorTexts::tr("Lichtfunktion"),
                                EditorTexts::tr("Zeitschaltuhr"), EditorTexts::tr("Intervall")};
    for (std::size_t i = 0; i < std::size(elementTables) && !writer.failed(); ++i) {
        encodeElementTable(writer, *elementTables[i].first, elementTables[i].second, captions[i]);
    }
    if (!writer.failed()) {
        encodeLightPoints(writer, tables.lightPoints);
    }
    // Some cells may already have been written when a later one fails. Putting the loaded data
    // back keeps a half-encoded image from reaching the caller.
    if (!result.ok()) {
        result.image = loadedImage;
        result.sockets = loadedSockets;
    }
    return result;
}

} // namespace settings_editor
