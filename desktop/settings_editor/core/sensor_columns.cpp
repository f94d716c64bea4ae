/*
 * Describes the columns of the sensor table and adapts them to the kind of sensor being shown.
 * SensorColumns builds the full set once, with names, cell kinds and socket lists;
 * SetupSensorColumns then changes that same vector in place for a kind from 1 to 8. It clears what
 * an earlier kind left behind, gathers the wanted columns as a list of Shown entries and applies
 * them in one loop at the end. Both functions find a column by its place in the enum Column, so
 * the vector must keep that order.
 */
#include "desktop/settings_editor/core/sensor_columns.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "shared/settings_layout.h"

#include <array>

namespace settings_editor {

namespace {

// Positions in the vector that SensorColumns returns, so the order here and in its list must stay
// the same. SetupSensorColumns also resets the stretch from Anwendungsort to Sensor_Max as one
// range: a column added between these two is hidden for each kind that does not show it, one added
// outside keeps its state.
enum Column
{
    Vorgang,
    Bezeichnung,
    Regelart,
    Anwendungsort,
    Alarm_nach,
    Sommer_Tag,
    Sommer_Nacht,
    Winter_Tag,
    Winter_Nacht,
    Hysterese,
    Alarm_Hoch,
    Alarm_Tief,
    Alarm_Hoch_2,
    Alarm_Tief_2,
    Sensor_Max,
    Dose,
    Ein_Proz,
    Aus_Proz,
};

// What a kind sets for one column.
struct Shown
{
    Column column;
    // The untranslated text. It is looked up only when the entry is applied, so it has to be
    // marked with QT_TRANSLATE_NOOP where it is written.
    const char *caption;
    const char *format;
    double min;
    double max;
    QString unit; // replaces %s in the caption
    // Entries may leave this out; only the winter columns of kind 2 set it.
    bool expert = false;
};

QString captionWith(const char *caption, const QString &unit)
{
    // Translate first, then fill in the unit: with the unit already inside, the text would no
    // longer match its key in the translation. A translation must therefore keep the %s. A caption
    // without %s comes back unchanged.
    QString text = EditorTexts::tr(caption);
    return text.replace(QStringLiteral("%s"), unit);
}

} // namespace

// Builds the columns in the order of the enum and translates the captions on the spot, so a later
// change of language needs a new set. The captions and limits of the measuring columns are only a
// start; SetupSensorColumns replaces them for the columns it shows.
std::vector<ColumnSpec> SensorColumns(const QStringList &socketNames)
{
    auto spec = [](const char *name, const char *caption, CellKind kind) {
        ColumnSpec column;
        column.name = QString::fromLatin1(name);
        column.caption = EditorTexts::tr(caption);
        column.kind = kind;
        return column;
    };
    std::vector<ColumnSpec> columns{
        spec("Vorgang", QT_TRANSLATE_NOOP("SettingsEditor", "Vorgang"), CellKind::Number),
        spec("Bezeichnung", QT_TRANSLATE_NOOP("SettingsEditor", "Bezeichnung"), CellKind::Text),
        spec("Regelart", QT_TRANSLATE_NOOP("SettingsEditor", "Regelart"), CellKind::Byte),
        spec("Anwendungsort", QT_TRANSLATE_NOOP("SettingsEditor", "Anwendungsort"), CellKind::Byte),
        spec("Alarm_nach", QT_TRANSLATE_NOOP("SettingsEditor", "Alarm nach"), CellKind::Time),
        spec("Sommer_Tag", QT_TRANSLATE_NOOP("SettingsEditor", "Sommer Tag"), CellKind::Float),
        spec("Sommer_Nacht", QT_TRANSLATE_NOOP("SettingsEditor", "Sommer Nacht"), CellKind::Float),
        spec("Winter_Tag", QT_TRANSLATE_NOOP("SettingsEditor", "Winter Tag"), CellKind::Float),
        spec("Winter_Nacht", QT_TRANSLATE_NOOP("SettingsEditor", "Winter Nacht"), CellKind::Float),
        spec("Hysterese", QT_TRANSLATE_NOOP("SettingsEditor", "Hysterese"), CellKind::Float),
        spec("Alarm_Hoch", QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm"), CellKind::Float),
        spec("Alarm_Tief", QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm"), CellKind::Float),
        spec("Alarm_Hoch_2", QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm"), CellKind::Float),
        spec("Alarm_Tief_2", QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm"), CellKind::Float),
        spec("Sensor_Max", QT_TRANSLATE_NOOP("SettingsEditor", "Sensor max."), CellKind::Socket),
        spec("Dose", QT_TRANSLATE_NOOP("SettingsEditor", "Dose"), CellKind::Socket),
        spec("Ein_Proz", QT_TRANSLATE_NOOP("SettingsEditor", "Ein [%]"), CellKind::Percent),
        spec("Aus_Proz", QT_TRANSLATE_NOOP("SettingsEditor", "Aus [%]"), CellKind::Percent),
    };
    columns[Vorgang].readOnly = true;
    columns[Bezeichnung].maxLength = 30;
    // These lists survive a change of kind, because SetupSensorColumns empties only the items of
    // Anwendungsort and replaces those of Regelart.
    columns[Sensor_Max].items = socketNames;
    columns[Dose].items = socketNames;
    for (Column percent : {Ein_Proz, Aus_Proz}) {
        columns[percent].min = 0;
        columns[percent].max = 100;
        // Refers to the column by its name, not its position, so the text has to stay equal to the
        // name given in the list above. The two percent columns differ only in the socketField set
        // below, ValueOn or ValueOff.
        columns[percent].socketOf = QStringLiteral("Dose");
    }
    columns[Ein_Proz].socketField = SettingsVeridaneV26_V27I::rDosen::ValueOn;
    columns[Aus_Proz].socketField = SettingsVeridaneV26_V27I::rDosen::ValueOff;
    return columns;
}

// Can be called again and again on the same vector with changing kinds, since the old state is
// cleared before the new one is set. The vector must come from SensorColumns or at least reach
// Sensor_Max, as positions are not checked.
void SetupSensorColumns(std::vector<ColumnSpec> &columns, int kind,
                        const SensorColumnContext &context)
{
    // A V26 image has no switching hysteresis, whatever the kind.
    if (!context.isV27I) {
        columns[Hysterese].visible = false;
    }
    // Any other kind leaves the columns as they stand, including those of the kind shown before;
    // only Hysterese has been hidden by then if the image is not V27I.
    if (kind < 1 || kind > 8) {
        return;
    }
    // Translates at run time through a variable, which the translation tools cannot follow; that
    // is why each text passed in is wrapped in QT_TRANSLATE_NOOP.
    auto items = [](std::initializer_list<const char *> texts) {
        QStringList list;
        for (const char *text : texts) {
            list << EditorTexts::tr(text);
        }
        return list;
    };
    columns[Anwendungsort].items.clear();
    // Hides the whole stretch and drops formats and limits, so that nothing of the last kind shows
    // through: after kind 2, kind 3 would otherwise still show the winter columns. Captions are
    // not cleared, because whatever makes a column visible again also sets its caption. Regelart
    // lies before this range and gets a new list in each case below.
    for (int column = Anwendungsort; column <= Sensor_Max; ++column) {
        ColumnSpec &spec = columns[static_cast<std::size_t>(column)];
        spec.visible = false;
        spec.expert = false;
        spec.format.clear();
        spec.min.reset();
        spec.max.reset();
    }

    std::vector<Shown> shown;
    switch (kind) {
    case 1:
        columns[Regelart].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "Aus"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "pH senken"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "pH erhöhen")});
        columns[Anwendungsort].visible = true;
        columns[Anwendungsort].caption = EditorTexts::tr("Anwendungsort");
        columns[Anwendungsort].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "Aquarium"),
                                              QT_TRANSLATE_NOOP("SettingsEditor", "Teich")});
        // pH goes without a unit, so these captions have no %s and the unit stays empty. dadSpez
        // raises the smallest hysteresis here from 0.01 to 0.05, whereas for kind 2 it lowers it.
        shown = {
            {Sommer_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "pH am Tag"), "0.00", 3, 13, {}},
            {Sommer_Nacht, QT_TRANSLATE_NOOP("SettingsEditor", "pH am Nacht"), "0.00", 3, 13, {}},
            {Hysterese,
             QT_TRANSLATE_NOOP("SettingsEditor", "Hysterese"),
             "0.00",
             context.dadSpez ? 0.05 : 0.01,
             2,
             {}},
            {Alarm_Hoch, QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm"), "0.00", 3, 13, {}},
            {Alarm_Tief, QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm"), "0.00", 3, 13, {}}};
        break;
    case 2: {
        columns[Regelart].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "Aus"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "Kühlen"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "Heizen")});
        const QString unit = context.anzTemp != 0 ? QStringLiteral("°F") : QStringLiteral("°C");
        // dadSpez widens the range downwards from 0 to -50 and, further below, lowers the smallest
        // hysteresis from 0.2 to 0.05.
        const double low = context.dadSpez ? -50 : 0;
        shown = {{Sommer_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "Sommer Tag [%s]"), "0.00", low,
                  50, unit},
                 {Sommer_Nacht, QT_TRANSLATE_NOOP("SettingsEditor", "Sommer Nacht [%s]"), "0.00",
                  low, 50, unit},
                 {Winter_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "Winter Tag [%s]"), "0.00", low,
                  50, unit, true},
                 {Winter_Nacht, QT_TRANSLATE_NOOP("SettingsEditor", "Winter Nacht [%s]"), "0.00",
                  low, 50, unit, true},
                 {Hysterese, QT_TRANSLATE_NOOP("SettingsEditor", "Hysterese [%s]"), "0.00",
                  context.dadSpez ? 0.05 : 0.2, 5, unit},
                 {Alarm_Hoch, QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm [%s]"), "0.00", low,
                  50, unit},
                 {Alarm_Tief, QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm [%s]"), "0.00",
                  low, 50, unit}};
        break;
    }
    case 3: {
        columns[Regelart].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "Aus"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "Redox senken"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "Redox erhöhen")});
        const QString unit = context.anzRedox != 0 ? QStringLiteral("RH") : QStringLiteral("mV");
        // A single setpoint, kept in Sommer_Tag. The night and winter columns are not listed and
        // so stay hidden.
        shown = {
            {Sommer_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "Redox [%s]"), "0", -300, 600, unit},
            {Hysterese, QT_TRANSLATE_NOOP("SettingsEditor", "Hysterese [%s]"), "0", 5, 200, unit},
            {Alarm_Hoch, QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm [%s]"), "0", -300, 600,
             unit},
            {Alarm_Tief, QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm [%s]"), "0", -300, 600,
             unit}};
        break;
    }
    case 4:
    case 5: {
        // Raising stands before lowering here and for kind 8, the other way round from kinds 1, 3
        // and 6.
        columns[Regelart].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "Aus"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "Leitwert erhöhen"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "Leitwert senken")});
        QString unit;
        if (context.anzLeitwert == 0) {
            unit = kind == 4 ? QStringLiteral("mS") : QStringLiteral("μS");
        }
        // Both kinds share the columns and differ in the hysteresis: 0.2 to 10 for kind 4, 10 to
        // 100 for kind 5.
        shown = {
            {Sommer_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "Wert [%s]"), "0.0", 0, 999, unit},
            {Hysterese, QT_TRANSLATE_NOOP("SettingsEditor", "Hysterese [%s]"), "0.0",
             kind == 4 ? 0.2 : 10.0, kind == 4 ? 10.0 : 100.0, unit},
            {Alarm_Hoch, QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm [%s]"), "0.0", 0, 999,
             unit},
            {Alarm_Tief, QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm [%s]"), "0.0", 0, 999,
             unit}};
        break;
    }
    case 6:
        columns[Regelart].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "Aus"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "O2 senken"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "O2 erhöhen")});
        if (context.secondAlarmLimits) {
            const QString percent = QStringLiteral("%");
            const QString mgl = QStringLiteral("mg/l");
            columns[Anwendungsort].visible = true;
            columns[Anwendungsort].caption = EditorTexts::tr("Regeleinheit");
            columns[Anwendungsort].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "%"),
                                                  QT_TRANSLATE_NOOP("SettingsEditor", "mg/l")});
            // Both units are shown side by side, so the column names mislead here: the Sommer
            // columns carry the day and night values in percent, the Winter columns the same pair
            // in mg/l. The alarms are doubled likewise, the first pair in percent and the second
            // in mg/l; no other case shows Alarm_Hoch_2 and Alarm_Tief_2. Hysterese exists once,
            // in mg/l.
            shown = {{Sommer_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "O2 am Tag [%s]"), "0.0", 0,
                      150, percent},
                     {Sommer_Nacht, QT_TRANSLATE_NOOP("SettingsEditor", "O2 bei Nacht [%s]"), "0.0",
                      0, 150, percent},
                     {Winter_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "O2 am Tag [%s]"), "0.00", 0,
                      20, mgl},
                     {Winter_Nacht, QT_TRANSLATE_NOOP("SettingsEditor", "O2 bei Nacht [%s]"),
                      "0.00", 0, 20, mgl},
                     {Hysterese, QT_TRANSLATE_NOOP("SettingsEditor", "Hysterese [%s]"), "0.00", 0.5,
                      40, mgl},
                     {Alarm_Hoch, QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm [%s]"), "0.0",
                      0, 150, percent},
                     {Alarm_Tief, QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm [%s]"), "0.0",
                      0, 150, percent},
                     {Alarm_Hoch_2, QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm [%s]"),
                      "0.00", 0, 100, mgl},
                     {Alarm_Tief_2, QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm [%s]"),
                      "0.00", 0, 100, mgl}};
        } else {
            // One unit for all captions, picked by anzSauerstoff. The winter columns, the second
            // alarm pair and Anwendungsort stay hidden.
            const QString unit =
                context.anzSauerstoff != 0 ? QStringLiteral("mg/l") : QStringLiteral("%");
            shown = {{Sommer_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "O2 am Tag [%s]"), "0.0", 0,
                      150, unit},
                     {Sommer_Nacht, QT_TRANSLATE_NOOP("SettingsEditor", "O2 bei Nacht [%s]"), "0.0",
                      0, 150, unit},
                     {Hysterese, QT_TRANSLATE_NOOP("SettingsEditor", "Hysterese [%s]"), "0.0", 1,
                      40, unit},
                     {Alarm_Hoch, QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm [%s]"), "0.0",
                      0, 150, unit},
                     {Alarm_Tief, QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm [%s]"), "0.0",
                      0, 150, unit}};
        }
        break;
    case 7:
        columns[Regelart].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "Aus"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "ablassen"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "nachfüllen")});
        // Neither column takes a number format or limits, so they are set directly and the list
        // stays empty; the loop at the end then has nothing to do. Sensor_Max still has its socket
        // names from SensorColumns.
        columns[Alarm_nach].visible = true;
        columns[Alarm_nach].caption = EditorTexts::tr("Alarm nach");
        columns[Sensor_Max].visible = true;
        columns[Sensor_Max].caption = EditorTexts::tr("Sensor max.");
        break;
    case 8: {
        columns[Regelart].items = items({QT_TRANSLATE_NOOP("SettingsEditor", "Aus"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "Druck erhöhen"),
                                         QT_TRANSLATE_NOOP("SettingsEditor", "Druck senken")});
        const QString unit = QStringLiteral("mbar");
        // No hysteresis for this kind, not even with a V27I image.
        shown = {{Sommer_Tag, QT_TRANSLATE_NOOP("SettingsEditor", "Druck [%s]"), "0", 0, 150, unit},
                 {Alarm_Hoch, QT_TRANSLATE_NOOP("SettingsEditor", "oberer Alarm [%s]"), "0", 0, 150,
                  unit},
                 {Alarm_Tief, QT_TRANSLATE_NOOP("SettingsEditor", "unterer Alarm [%s]"), "0", 0,
                  150, unit}};
        break;
    }
    default:
        break;
    }

    // Only listed columns become visible again. For kind 2 in °C without dadSpez, the Hysterese
    // entry gives the untranslated caption "Hysterese [°C]", the format "0.00" and the limits 0.2
    // and 5.
    for (const Shown &item : shown) {
        ColumnSpec &spec = columns[static_cast<std::size_t>(item.column)];
        spec.visible = true;
        spec.expert = item.expert;
        spec.caption = captionWith(item.caption, item.unit);
        spec.format = QString::fromLatin1(item.format);
        spec.min = item.min;
        spec.max = item.max;
    }
    // Needed a second time, because the loop has just made Hysterese visible again for kinds 1 to
    // 6. The check at the start covers the kinds that return early.
    if (!context.isV27I) {
        columns[Hysterese].visible = false;
    }
}

} // namespace settings_editor
