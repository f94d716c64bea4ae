/*
 * Describes, for each kind of element table, which column shows which field of the packed element,
 * and how that column may be edited. A binding starts in bind with name, caption, kind and offset,
 * and then passes through small wrappers that each add one property and hand it on. The table
 * functions join the bindings with a record array and a label group. ElementColumns turns such a
 * table into grid columns by putting Vorgang and Bezeichnung in front; the light function points
 * have columns only, without bindings to an element.
 */
#include "desktop/settings_editor/core/table_bindings.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/snapshot_tables.h"
#include "desktop/settings_editor/core/value_lists.h"
#include "shared/settings_device_time.h"
#include "shared/settings_layout.h"

namespace settings_editor {

namespace {

using namespace SettingsVeridaneV26_V27I;

// The name stays untranslated because other columns refer to it; only the caption is translated,
// and it falls back to the name when none is given. QT_TRANSLATE_NOOP at the callers merely marks
// the literal for translation, the lookup happens here. Since that is done while the table is
// built, a later change of language does not reach existing columns.
FieldBinding bind(const char *name, int offset, CellKind kind, const char *caption = nullptr)
{
    FieldBinding binding;
    binding.column.name = QString::fromLatin1(name);
    binding.column.caption = EditorTexts::tr(caption ? caption : name);
    binding.column.kind = kind;
    binding.offset = offset;
    // Percent columns get their range here; a percentage held in a column of another kind has to
    // set its own, as the moon's brightness does.
    if (kind == CellKind::Percent) {
        binding.column.min = 0;
        binding.column.max = 100;
    }
    return binding;
}

// Like the other wrappers it takes the binding by value and returns it, so calls can be nested in
// any order and touch no other column.
FieldBinding withItems(FieldBinding binding, QStringList items)
{
    binding.column.items = std::move(items);
    return binding;
}

// Marks a column that belongs to the expert level; ExpertLevel reads from the system block whether
// that level is set.
FieldBinding expert(FieldBinding binding)
{
    binding.column.expert = true;
    return binding;
}

// Sets only the flag; the binding keeps its offset, so the column still names its field in the
// element.
FieldBinding readOnly(FieldBinding binding)
{
    binding.column.readOnly = true;
    return binding;
}

// A time of day: typed values stay below 24:00:00 (durations may be longer).
FieldBinding timeOfDay(FieldBinding binding)
{
    // Times are fractions of a day, so the limit is one second short of a whole one: 86399 /
    // 86400, about 0.99999, which is 23:59:59. The 1.0 keeps the calculation in floating point.
    binding.column.max = (SecondsPerDay - 1.0) / SecondsPerDay;
    return binding;
}

// A percentage kept in the socket table entry that the row's column `socketColumn` names.
FieldBinding socketValue(FieldBinding binding, const char *socketColumn, int field)
{
    // This has to be the exact name of a socket column in the same table, since the row's socket
    // is looked up by it. The field is added to the start of the socket's entry, so it counts from
    // there and not from the start of the element.
    binding.column.socketOf = QString::fromLatin1(socketColumn);
    binding.column.socketField = field;
    return binding;
}

// The names are copied into the column when it is built, so a table made earlier keeps its old
// list after the device's socket names change.
FieldBinding socket(const char *name, int offset, const QStringList &socketNames,
                    const char *caption = nullptr)
{
    return withItems(bind(name, offset, CellKind::Socket, caption), socketNames);
}

} // namespace

// The two Ebbe percentages have offset -1 because they live in the socket table: they follow
// Dose_Ebbe, and choosing another socket there replaces both. Dose_Flut has no percentage columns
// of its own, so choosing a socket there refreshes no other cell. The order of the bindings is the
// order of the columns.
ElementTable CurrentSimulationTable(const QStringList &socketNames)
{
    using R = rStroemungsSimulation;
    return {
        RegelDataBlocks::StroemungsSimulation,
        GroupStroemung,
        {withItems(bind("Stroemungsart", R::Stroemungsart, CellKind::Byte,
                        QT_TRANSLATE_NOOP("SettingsEditor", "Regelart")),
                   lists::Stroemungsart()),
         readOnly(bind("DauerEbbeFlut", R::DauerEbbeFlut, CellKind::Time,
                       QT_TRANSLATE_NOOP("SettingsEditor", "Dauer Ebbe / Flut"))),
         readOnly(expert(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Zufallsvariation"),
                              R::Zufallsvariation, CellKind::Time))),
         socket("Dose_Ebbe", R::Dose_Ebbe, socketNames,
                QT_TRANSLATE_NOOP("SettingsEditor", "Steckdose Ebbe")),
         socketValue(bind("Ein_Ebbe_Proz", -1, CellKind::Percent,
                          QT_TRANSLATE_NOOP("SettingsEditor", "Ein [%]")),
                     "Dose_Ebbe", rDosen::ValueOn),
         socketValue(bind("Aus_Ebbe_Proz", -1, CellKind::Percent,
                          QT_TRANSLATE_NOOP("SettingsEditor", "Aus [%]")),
                     "Dose_Ebbe", rDosen::ValueOff),
         bind(QT_TRANSLATE_NOOP("SettingsEditor", "Wellendauer"), R::Wellendauer, CellKind::Time),
         expert(bind("Nachtabsenkung", R::Nachtabsenkung, CellKind::Byte,
                     QT_TRANSLATE_NOOP("SettingsEditor", "Nachtabsenkung [%]"))),
         socket("Dose_Flut", R::Dose_Flut, socketNames,
                QT_TRANSLATE_NOOP("SettingsEditor", "Steckdose Flut"))}};
}

// All four times are points in the day and therefore capped below 24:00:00; no order among them is
// enforced here.
ElementTable DayNightTable(const QStringList &socketNames)
{
    using R = rLichtSimulation;
    return {RegelDataBlocks::LichtSimulation,
            GroupTagNacht,
            {withItems(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Simulationsart"),
                            R::Simulationsart, CellKind::Byte),
                       lists::Simulationsart()),
             timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Sonnenaufgang_Start"),
                            R::Sonnenaufgang_Start, CellKind::Time)),
             timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Sonnenaufgang_Ende"),
                            R::Sonnenaufgang_Ende, CellKind::Time)),
             timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Sonnenuntergang_Start"),
                            R::Sonnenuntergang_Start, CellKind::Time)),
             timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Sonnenuntergang_Ende"),
                            R::Sonnenuntergang_Ende, CellKind::Time)),
             socket(QT_TRANSLATE_NOOP("SettingsEditor", "Dose"), R::Dose, socketNames)}};
}

ElementTable MoonTable(const QStringList &socketNames)
{
    using R = rMondSimulation;
    FieldBinding brightness =
        bind(QT_TRANSLATE_NOOP("SettingsEditor", "Helligkeit"), R::Helligkeit, CellKind::Byte);
    // The brightness is bound as Byte, for which bind sets no range, so 0 to 100 is given by hand.
    brightness.column.min = 0;
    brightness.column.max = 100;
    return {RegelDataBlocks::MondSimulation,
            GroupMondphase,
            {withItems(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Simulationsart"),
                            R::Simulationsart, CellKind::Byte),
                       lists::Simulationsart()),
             timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Mondaufgang"), R::Mondaufgang,
                            CellKind::Time)),
             timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Monduntergang"), R::Monduntergang,
                            CellKind::Time)),
             brightness,
             socket(QT_TRANSLATE_NOOP("SettingsEditor", "Dose"), R::Dose, socketNames)}};
}

// Aus_Proz has an offset in the element itself and names no socket column. Two rows on the same
// socket can therefore hold different values, unlike the percentages of the current simulation.
ElementTable FeedingPauseTable(const QStringList &socketNames)
{
    using R = rFutterpause;
    return {RegelDataBlocks::Futterpause,
            GroupFutterpause,
            {socket(QT_TRANSLATE_NOOP("SettingsEditor", "Dose"), R::Dose, socketNames),
             bind("Aus_Proz", R::Aus_Proz, CellKind::Percent,
                  QT_TRANSLATE_NOOP("SettingsEditor", "Aus [%]"))}};
}

// An element carries only the mode, the weekday and the socket; times and percentages are columns
// of the points, see LightPointColumns.
ElementTable LightFunctionTable(const QStringList &socketNames)
{
    using R = rLichtfunktion;
    return {RegelDataBlocks::Lichtfunktion,
            GroupLichtfunktion,
            {withItems(
                 bind(QT_TRANSLATE_NOOP("SettingsEditor", "Regelart"), R::Regelart, CellKind::Byte),
                 lists::RegelartSwitching()),
             withItems(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Wochentag"), R::Wochentag,
                            CellKind::Byte),
                       lists::Wochentag()),
             socket(QT_TRANSLATE_NOOP("SettingsEditor", "Dose"), R::Dose, socketNames)}};
}

// Each row keeps its own on and off percentages in the element, so editing one leaves other rows
// on that socket unchanged. The mode uses the same value list as the light function.
ElementTable TimerTable(const QStringList &socketNames)
{
    using R = rZeitschaltUhr;
    return {
        RegelDataBlocks::ZeitschaltUhr,
        GroupZeitschaltuhr,
        {withItems(
             bind(QT_TRANSLATE_NOOP("SettingsEditor", "Regelart"), R::Regelart, CellKind::Byte),
             lists::RegelartSwitching()),
         withItems(
             bind(QT_TRANSLATE_NOOP("SettingsEditor", "Wochentag"), R::Wochentag, CellKind::Byte),
             lists::Wochentag()),
         timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Beginn"), R::Beginn, CellKind::Time)),
         timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Ende"), R::Ende, CellKind::Time)),
         socket(QT_TRANSLATE_NOOP("SettingsEditor", "Dose"), R::Dose, socketNames),
         bind("Ein_Proz", R::Ein_Proz, CellKind::Percent,
              QT_TRANSLATE_NOOP("SettingsEditor", "Ein [%]")),
         bind("Aus_Proz", R::Aus_Proz, CellKind::Percent,
              QT_TRANSLATE_NOOP("SettingsEditor", "Aus [%]"))}};
}

// Beginn and Ende are times of day and capped, while the on and off durations and their random
// variations are lengths of time and take no such limit. The mode has a value list of its own, so
// it must not be swapped for the one the timer uses.
ElementTable IntervalTable(const QStringList &socketNames)
{
    using R = rIntervallSteuerung;
    return {
        RegelDataBlocks::IntervallSteuerung,
        GroupIntervall,
        {withItems(
             bind(QT_TRANSLATE_NOOP("SettingsEditor", "Regelart"), R::Regelart, CellKind::Byte),
             lists::RegelartInterval()),
         timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Beginn"), R::Beginn, CellKind::Time)),
         timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Ende"), R::Ende, CellKind::Time)),
         bind("Dauer_Ein", R::Dauer_Ein, CellKind::Time,
              QT_TRANSLATE_NOOP("SettingsEditor", "wie lange an")),
         bind("Dauer_Aus", R::Dauer_Aus, CellKind::Time,
              QT_TRANSLATE_NOOP("SettingsEditor", "wie lange aus")),
         expert(bind("Zufall_Ein", R::Zufall_Ein, CellKind::Time,
                     QT_TRANSLATE_NOOP("SettingsEditor", "Zufallsvariation an"))),
         expert(bind("Zufall_Aus", R::Zufall_Aus, CellKind::Time,
                     QT_TRANSLATE_NOOP("SettingsEditor", "Zufallsvariation aus"))),
         socket(QT_TRANSLATE_NOOP("SettingsEditor", "Dose"), R::Dose, socketNames),
         bind("Ein_Proz", R::Ein_Proz, CellKind::Percent,
              QT_TRANSLATE_NOOP("SettingsEditor", "Ein [%]")),
         bind("Aus_Proz", R::Aus_Proz, CellKind::Percent,
              QT_TRANSLATE_NOOP("SettingsEditor", "Aus [%]"))}};
}

// Only the column part of each binding is kept, so the -1 offsets have no effect here and whoever
// fills these columns has to know the fields by other means.
std::vector<ColumnSpec> LightPointColumns()
{
    std::vector<ColumnSpec> columns{
        bind(QT_TRANSLATE_NOOP("SettingsEditor", "VorgangKopf"), -1, CellKind::Number).column,
        bind(QT_TRANSLATE_NOOP("SettingsEditor", "Vorgang"), -1, CellKind::Number).column,
        withItems(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Zeitpunkt"), -1, CellKind::Byte),
                  lists::Zeitpunkt())
            .column,
        timeOfDay(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Startzeit"), -1, CellKind::Time))
            .column,
        bind("Ein_Proz", -1, CellKind::Percent, QT_TRANSLATE_NOOP("SettingsEditor", "Ein [%]"))
            .column,
        bind("Aus_Proz", -1, CellKind::Percent, QT_TRANSLATE_NOOP("SettingsEditor", "Aus [%]"))
            .column,
    };
    // These settings go by position: 0 is VorgangKopf and 1 is Vorgang. Putting a column in front
    // would make the wrong ones read-only or hidden.
    columns[0].readOnly = true;
    // Hidden but still present, so the columns after it keep their index; Vorgang is column 1
    // here, while it is column 0 in ElementColumns.
    columns[0].visible = false;
    columns[1].readOnly = true;
    return columns;
}

// The two leading columns shift the bound ones, so field i of the table is column i + 2: in the
// current simulation Dose_Ebbe is field 3 and thus column 5. A further leading column would change
// that distance for anything that counts on it.
std::vector<ColumnSpec> ElementColumns(const ElementTable &table)
{
    std::vector<ColumnSpec> columns{
        readOnly(bind(QT_TRANSLATE_NOOP("SettingsEditor", "Vorgang"), -1, CellKind::Number)).column,
        bind(QT_TRANSLATE_NOOP("SettingsEditor", "Bezeichnung"), -1, CellKind::Text).column};
    // Bezeichnung is the one free text column among these tables, so it alone needs a length
    // limit.
    columns[1].maxLength = 30;
    for (const FieldBinding &field : table.fields) {
        // The offset is left behind; code that needs it goes back to the table's fields by index.
        columns.push_back(field.column);
    }
    return columns;
}

} // namespace settings_editor
