/*
 * Turns the settings image and the socket image of a device into the tables the editor shows.
 * DecodeSnapshot drives the work: the system table first, then a table for each sensor input, then
 * the function tables, the light points and the sockets. A Reader passed to several helpers
 * fetches values by cell kind from both images, and the device's display settings and firmware
 * decide how the sensor columns are set up. Percentages that a row takes from a socket entry are
 * looked up through the socket number stored in that row. Labels and remarks come from the
 * callback in the context, not from the images.
 */
#include "desktop/settings_editor/core/snapshot_decoder.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/sensor_columns.h"
#include "desktop/settings_editor/core/table_bindings.h"
#include "desktop/settings_editor/core/value_lists.h"
#include "shared/settings_device_time.h"

#include <cmath>

namespace settings_editor {

using namespace SettingsVeridaneV26_V27I;

namespace {

// Fetches single values as the variants that SettingsTable cells hold. It keeps references to both
// images, which have to outlive it, and the offsets given to read count from the start of the
// image, so callers add the element's start themselves.
class Reader
{
public:
    Reader(const rRegelDataV27I &image, const tDosen &sockets)
        : m_image(image)
        , m_sockets(sockets)
    {}

    QVariant read(CellKind kind, int offset) const
    {
        switch (kind) {
        // A Single that holds no number stays one: the table shows it as 0 and keeps its bytes.
        case CellKind::Time: {
            const float seconds = m_image.single(offset);
            return std::isfinite(seconds) ? SecondsToDayFraction(seconds)
                                          : static_cast<double>(seconds);
        }
        case CellKind::Float:
            return static_cast<double>(m_image.single(offset));
        default:
            return static_cast<int>(m_image.byte(offset));
        }
    }

    // ValueOn / ValueOff of socket entry `entry`; nothing for an entry above 16.
    QVariant socketValue(int entry, int field) const
    {
        const std::optional<int> offset = tDosen::EntryOffset(entry);
        return offset ? QVariant(static_cast<int>(m_sockets.byte(*offset + field))) : QVariant();
    }

private:
    const rRegelDataV27I &m_image;
    const tDosen &m_sockets;
};

// The callback is optional; without it all labels and remarks are empty. k counts the rows from 1,
// and 0 asks for the remark of the whole group.
QString label(const DecodeContext &context, int group, int k)
{
    return context.label ? context.label(group, k) : QString();
}

// Puts the values into column order by name. A column missing from the map gets an invalid
// variant, which shows as an empty cell.
void appendNamed(SettingsTable &table, const QVariantMap &values)
{
    QVariantList row;
    for (const ColumnSpec &column : table.columns()) {
        row << values.value(column.name);
    }
    table.appendRow(row);
}

// Builds a table with a row for each record of the binding. Records are numbered from 1, and a
// field's place in the image is the record's start plus the field's offset: a record at 400 with a
// field offset of 12 is read at 412.
SettingsTable elementTable(const ElementTable &binding, const Reader &reader,
                           const DecodeContext &context)
{
    SettingsTable table(ElementColumns(binding));
    for (int k = 1; k <= binding.records.count; ++k) {
        const int element = *binding.records.at(k);
        QVariantMap values{{QStringLiteral("Vorgang"), k},
                           {QStringLiteral("Bezeichnung"), label(context, binding.labelGroup, k)}};
        for (const FieldBinding &field : binding.fields) {
            // A negative offset marks a field that is not read here; its cell stays empty.
            if (field.offset >= 0) {
                values.insert(field.column.name,
                              reader.read(field.column.kind, element + field.offset));
            }
        }
        appendNamed(table, values);
    }
    return table;
}

SettingsTable systemTable(const rRegelDataV27I &image, const Reader &reader)
{
    using S = rSystemEinstellungen;
    auto spec = [](const char *name, const char *caption, CellKind kind, QStringList items = {}) {
        ColumnSpec column;
        column.name = QString::fromLatin1(name);
        column.caption = EditorTexts::tr(caption);
        column.kind = kind;
        column.items = std::move(items);
        return column;
    };
    // The order matters: the set-up below picks columns by position and the row is filled by
    // position, so a new column can shift the numbers 2, 3 and 9 to 12 and needs its value at the
    // same place.
    std::vector<ColumnSpec> columns{
        spec("ProgStufe", QT_TRANSLATE_NOOP("SettingsEditor", "Programmierstufe"), CellKind::Byte,
             lists::ProgrammingLevel()),
        spec("AkustAlarm", QT_TRANSLATE_NOOP("SettingsEditor", "Akustischer Alarm"), CellKind::Byte,
             lists::AcousticAlarm()),
        spec("AnzeigeIntervallInt", QT_TRANSLATE_NOOP("SettingsEditor", "internes Display"),
             CellKind::Byte),
        spec("AnzeigeIntervallExt", QT_TRANSLATE_NOOP("SettingsEditor", "externes Display"),
             CellKind::Byte),
        spec("AnzLeitwert", QT_TRANSLATE_NOOP("SettingsEditor", "Leitwert"), CellKind::Byte,
             lists::ConductivityDisplay()),
        spec("AnzSauerstoff", QT_TRANSLATE_NOOP("SettingsEditor", "Sauerstoff"), CellKind::Byte,
             lists::OxygenDisplay()),
        spec("AnzRedox", QT_TRANSLATE_NOOP("SettingsEditor", "Redox"), CellKind::Byte,
             lists::RedoxDisplay()),
        spec("AnzTemp", QT_TRANSLATE_NOOP("SettingsEditor", "Temperatur"), CellKind::Byte,
             lists::TemperatureDisplay()),
        spec("SpeicherIntervall", QT_TRANSLATE_NOOP("SettingsEditor", "Speicherintervall"),
             CellKind::Time),
        spec("Breitengrad", QT_TRANSLATE_NOOP("SettingsEditor", "Breitengrad"), CellKind::Float),
        spec("Laengengrad", QT_TRANSLATE_NOOP("SettingsEditor", "Längengrad"), CellKind::Float),
        spec("TimeZone", QT_TRANSLATE_NOOP("SettingsEditor", "Zeitzone"), CellKind::Text),
        spec("DatumZeit", QT_TRANSLATE_NOOP("SettingsEditor", "Datum / Zeit im Gerät"),
             CellKind::Date),
    };
    for (int i : {2, 3}) {
        columns[i].expert = true;
        columns[i].min = 1;
        columns[i].max = 4;
        columns[i].format = QStringLiteral("0 Sekunden");
    }
    columns[9].format = columns[10].format = QStringLiteral("0.0000");
    columns[11].maxLength = 1;
    columns[12].readOnly = true;

    SettingsTable table(std::move(columns));
    // A zero character becomes an empty text instead of a text holding a NUL character.
    const char zone = image.character(S::TimeZone);
    // When no date can be made from the stored date and time, the last cell stays empty.
    const std::optional<QDateTime> deviceTime =
        DeviceDateTime(image.single(S::Datum), image.single(S::Uhrzeit));
    table.appendRow(
        {reader.read(CellKind::Byte, S::ProgStufe), reader.read(CellKind::Byte, S::AkustAlarm),
         reader.read(CellKind::Byte, S::AnzeigeIntervallInt),
         reader.read(CellKind::Byte, S::AnzeigeIntervallExt),
         reader.read(CellKind::Byte, S::AnzLeitwert), reader.read(CellKind::Byte, S::AnzSauerstoff),
         reader.read(CellKind::Byte, S::AnzRedox), reader.read(CellKind::Byte, S::AnzTemp),
         reader.read(CellKind::Time, S::SpeicherIntervall),
         reader.read(CellKind::Float, S::Breitengrad), reader.read(CellKind::Float, S::Laengengrad),
         zone == 0 ? QString() : QString(QLatin1Char(zone)),
         deviceTime ? QVariant(*deviceTime) : QVariant()});
    return table;
}

SettingsTable feedingPauseControls(const rRegelDataV27I &image)
{
    using F = rFutterpauseGE;
    const int base = RegelDataBlocks::FutterpauseGE;
    auto spec = [](const char *name, const char *caption, CellKind kind) {
        ColumnSpec column;
        column.name = QString::fromLatin1(name);
        column.caption = EditorTexts::tr(caption);
        column.kind = kind;
        column.readOnly = true;
        return column;
    };
    std::vector<ColumnSpec> columns{
        spec("AktivInaktiv", QT_TRANSLATE_NOOP("SettingsEditor", "Regelart"), CellKind::Byte),
        spec("Beginn", QT_TRANSLATE_NOOP("SettingsEditor", "Futterpause an"), CellKind::Float),
        spec("DauerFutterpause", QT_TRANSLATE_NOOP("SettingsEditor", "Pausendauer"),
             CellKind::Float),
        spec("FP_AutoAktivBis", QT_TRANSLATE_NOOP("SettingsEditor", "Futterpause aus"),
             CellKind::Float)};
    columns[0].items = lists::FeedingPauseMode();
    SettingsTable table(std::move(columns));
    // The three times are shown as stored, without the conversion of every other time.
    auto stored = [&](int offset) {
        // Erased memory is replaced by 0 before appendRow sees it, so these cells do not get the
        // notANumber mark.
        const float value = image.single(base + offset);
        return std::isfinite(value) ? static_cast<double>(value) : 0.0;
    };
    table.appendRow({static_cast<int>(image.byte(base + F::AktivInaktiv)), stored(F::Beginn),
                     stored(F::DauerFutterpause), stored(F::FP_AutoAktivBis)});
    return table;
}

// Builds one sensor's table with a row per control process. The kind changes how the columns are
// set up, not which bytes are read, so a column hidden for the kind is still filled.
SettingsTable sensorTable(int sensor, int kind, const Reader &reader, const rRegelDataV27I &image,
                          const DecodeContext &context, const SensorColumnContext &columnContext)
{
    using W = rWerteRegelung;
    std::vector<ColumnSpec> columns = SensorColumns(context.socketNames);
    SetupSensorColumns(columns, kind, columnContext);
    SettingsTable table(std::move(columns));
    for (int p = 1; p <= RegelDataBlocks::ProcessCount; ++p) {
        const int element = *RegelDataBlocks::WerteRegelungAt(sensor, p);
        auto at = [&](CellKind cellKind, int offset) {
            return reader.read(cellKind, element + offset);
        };
        // The socket number serves twice: as the value of its own cell and as the key to the entry
        // that holds the on and off percentages.
        const int dose = image.byte(element + W::Dose);
        // SchalthystereseAt counts from the start of the image, while at adds the element's start,
        // so that start is taken off first: 900 with an element at 600 is passed as 300 and read
        // at 900. Images other than V27I get a plain 0, as they hold no such value.
        const QVariant hysteresis =
            context.isV27I
                ? at(CellKind::Float, *rRegelDataV27I::SchalthystereseAt(sensor, p) - element)
                : QVariant(0.0);
        // Firmware with second alarm limits leaves the Alarm_Nach cell empty and fills the second
        // pair; other firmware does the reverse.
        const bool second = columnContext.secondAlarmLimits;
        // Eighteen values in the order of SensorColumns; leaving one out would move the rest into
        // the wrong columns, so a value that does not apply is passed as an empty variant.
        table.appendRow(
            {p, label(context, sensor, p), at(CellKind::Byte, W::Regelart),
             at(CellKind::Byte, W::Anwendungsort),
             second ? QVariant() : at(CellKind::Time, W::Alarm_Nach),
             at(CellKind::Float, W::Sommer_Tag), at(CellKind::Float, W::Sommer_Nacht),
             at(CellKind::Float, W::Winter_Tag), at(CellKind::Float, W::Winter_Nacht), hysteresis,
             at(CellKind::Float, W::Alarm_Hoch), at(CellKind::Float, W::Alarm_Tief),
             second ? at(CellKind::Float, W::Alarm_Hoch_2) : QVariant(),
             second ? at(CellKind::Float, W::Alarm_Tief_2) : QVariant(),
             at(CellKind::Socket, W::Sensor_Max), dose, reader.socketValue(dose, rDosen::ValueOn),
             reader.socketValue(dose, rDosen::ValueOff)});
    }
    return table;
}

// Lists the sockets for display only. Row numbers equal socket numbers, 0 to 16, which makes 17
// rows.
SettingsTable socketTable(const tDosen &sockets, const QStringList &socketNames)
{
    auto spec = [](const char *name, const char *caption, CellKind kind, QStringList items = {}) {
        ColumnSpec column;
        column.name = QString::fromLatin1(name);
        column.caption = EditorTexts::tr(caption);
        column.kind = kind;
        column.readOnly = true;
        column.items = std::move(items);
        return column;
    };
    SettingsTable table(
        {spec("ID", QT_TRANSLATE_NOOP("SettingsEditor", "ID"), CellKind::Number),
         spec("Name", QT_TRANSLATE_NOOP("SettingsEditor", "Name"), CellKind::Text),
         spec("Dosentyp", QT_TRANSLATE_NOOP("SettingsEditor", "Dosentyp"), CellKind::Byte,
              lists::Dosentyp()),
         spec("Regeltyp", QT_TRANSLATE_NOOP("SettingsEditor", "Regeltyp"), CellKind::Byte,
              lists::Regeltyp()),
         spec("CurrentValue", QT_TRANSLATE_NOOP("SettingsEditor", "Akt. Wert [%]"),
              CellKind::Percent),
         spec("ValueOn", QT_TRANSLATE_NOOP("SettingsEditor", "Ein [%]"), CellKind::Percent),
         spec("ValueOff", QT_TRANSLATE_NOOP("SettingsEditor", "Aus [%]"), CellKind::Percent),
         spec("Alarm", QT_TRANSLATE_NOOP("SettingsEditor", "Alarm"), CellKind::Byte,
              lists::SocketAlarm())});
    for (int id = 0; id <= 16; ++id) {
        const QString name = lists::ItemText(socketNames, id);
        // 0 means that no socket is chosen. It has a name but no entry is read, and appendRow
        // leaves the other six cells empty.
        if (id == 0) {
            table.appendRow({id, name});
            continue;
        }
        const int entry = *tDosen::EntryOffset(id);
        auto byte = [&](int field) {
            return static_cast<int>(sockets.byte(entry + field));
        };
        table.appendRow({id, name, byte(rDosen::DosenType), byte(rDosen::ConnectedTo),
                         byte(rDosen::CurValue), byte(rDosen::ValueOn), byte(rDosen::ValueOff),
                         byte(rDosen::Alarm)});
    }
    return table;
}

} // namespace

// Gives 17 texts, so that a stored socket number is also the index of its text: 0 gives the text
// for no socket and 16 gives "16".
QStringList DefaultSocketNames()
{
    QStringList names{EditorTexts::tr("Nicht ausgewählt")};
    for (int i = 1; i <= 16; ++i) {
        names << QString::number(i);
    }
    return names;
}

SnapshotTables DecodeSnapshot(const rRegelDataV27I &image, const tDosen &sockets,
                              const DecodeContext &context)
{
    using S = rSystemEinstellungen;
    const Reader reader(image, sockets);
    SnapshotTables tables;
    tables.system = systemTable(image, reader);
    // From firmware 28 on, every oxygen process carries both units.
    tables.oxygenDisplayShown = !HasSecondAlarmLimits(context.fwTyp, context.fwVersion);
    tables.system.column(QStringLiteral("AnzSauerstoff")).visible = tables.oxygenDisplayShown;

    SensorColumnContext columnContext;
    columnContext.secondAlarmLimits = HasSecondAlarmLimits(context.fwTyp, context.fwVersion);
    columnContext.dadSpez = context.dadSpez;
    columnContext.isV27I = context.isV27I;
    columnContext.anzTemp = image.byte(S::AnzTemp);
    columnContext.anzRedox = image.byte(S::AnzRedox);
    columnContext.anzLeitwert = image.byte(S::AnzLeitwert);
    columnContext.anzSauerstoff = image.byte(S::AnzSauerstoff);
    for (int s = 1; s <= SensorInputs; ++s) {
        // The kind is taken from the first process and applied to the whole sensor; the kind bytes
        // of the other processes are not read.
        const int kind =
            image.byte(*RegelDataBlocks::WerteRegelungAt(s, 1) + rWerteRegelung::Sensorart);
        const auto index = static_cast<std::size_t>(s - 1);
        tables.sensorKinds[index] = kind;
        tables.sensorKindTexts[index] = lists::SensorKindText(kind);
        tables.sensors[index] = sensorTable(s, kind, reader, image, context, columnContext);
        // Sensor numbers and the group constants used further down are keys of the same map, so
        // they must not overlap: a later insert would replace an earlier remark.
        tables.remarks.insert(s, label(context, s, 0));
    }

    const QStringList &names = context.socketNames;
    tables.current = elementTable(CurrentSimulationTable(names), reader, context);
    // The percentages lie in the socket image, so they are filled in once the row's socket number
    // is known. For socket 5, entry 5 supplies both values.
    for (int row = 0; row < tables.current.rowCount(); ++row) {
        const int dose = tables.current.value(row, QStringLiteral("Dose_Ebbe")).toInt();
        tables.current.setValue(row, QStringLiteral("Ein_Ebbe_Proz"),
                                reader.socketValue(dose, rDosen::ValueOn));
        tables.current.setValue(row, QStringLiteral("Aus_Ebbe_Proz"),
                                reader.socketValue(dose, rDosen::ValueOff));
    }
    // setValue has marked those cells as edits. Without this call a freshly decoded snapshot would
    // report changes that the user never made.
    tables.current.acceptEdits();
    tables.dayNight = elementTable(DayNightTable(names), reader, context);
    tables.moon = elementTable(MoonTable(names), reader, context);
    tables.feedingPauseControls = feedingPauseControls(image);
    tables.feedingPause = elementTable(FeedingPauseTable(names), reader, context);
    tables.lightFunction = elementTable(LightFunctionTable(names), reader, context);

    tables.lightPoints = SettingsTable(LightPointColumns());
    // One row per point, not per light function: point j of function k lands in row (k - 1) *
    // PointCount + j - 1, counted from 0.
    for (int k = 1; k <= RegelDataBlocks::Lichtfunktion.count; ++k) {
        const int element = *RegelDataBlocks::Lichtfunktion.at(k);
        using L = rLichtfunktion;
        for (int j = 1; j <= L::PointCount; ++j) {
            tables.lightPoints.appendRow(
                {k, j, reader.read(CellKind::Byte, element + *L::Zeitpunkt.at(j)),
                 reader.read(CellKind::Time, element + *L::Startzeit.at(j)),
                 reader.read(CellKind::Byte, element + *L::Ein_Proz.at(j)),
                 reader.read(CellKind::Byte, element + *L::Aus_Proz.at(j))});
        }
    }
    tables.timer = elementTable(TimerTable(names), reader, context);
    tables.interval = elementTable(IntervalTable(names), reader, context);
    tables.sockets = socketTable(sockets, names);

    // The groups are listed by hand, so a new one needs an entry here for its remark to be read.
    for (int group : {GroupStroemung, GroupTagNacht, GroupMondphase, GroupFutterpause,
                      GroupLichtfunktion, GroupZeitschaltuhr, GroupIntervall}) {
        tables.remarks.insert(group, label(context, group, 0));
    }
    return tables;
}

} // namespace settings_editor
