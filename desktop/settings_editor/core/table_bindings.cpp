#include "desktop/settings_editor/core/table_bindings.h"

#include "desktop/settings_editor/core/snapshot_tables.h"
#include "desktop/settings_editor/core/value_lists.h"
#include "shared/settings_layout.h"

namespace settings_editor {

namespace {

using namespace SettingsVeridaneV26_V27I;

FieldBinding bind(const char *name, int offset, CellKind kind, const char *caption = nullptr)
{
    FieldBinding binding;
    binding.column.name = QString::fromLatin1(name);
    binding.column.caption = QString::fromUtf8(caption ? caption : name);
    binding.column.kind = kind;
    binding.offset = offset;
    if (kind == CellKind::Percent) {
        binding.column.min = 0;
        binding.column.max = 100;
    }
    return binding;
}

FieldBinding withItems(FieldBinding binding, QStringList items)
{
    binding.column.items = std::move(items);
    return binding;
}

FieldBinding expert(FieldBinding binding)
{
    binding.column.expert = true;
    return binding;
}

FieldBinding readOnly(FieldBinding binding)
{
    binding.column.readOnly = true;
    return binding;
}

FieldBinding socket(const char *name, int offset, const QStringList &socketNames,
                    const char *caption = nullptr)
{
    return withItems(bind(name, offset, CellKind::Socket, caption), socketNames);
}

} // namespace

ElementTable CurrentSimulationTable(const QStringList &socketNames)
{
    using R = rStroemungsSimulation;
    return {
        RegelDataBlocks::StroemungsSimulation,
        GroupStroemung,
        {withItems(bind("Stroemungsart", R::Stroemungsart, CellKind::Byte, "Regelart"),
                   lists::Stroemungsart()),
         readOnly(bind("DauerEbbeFlut", R::DauerEbbeFlut, CellKind::Time, "Dauer Ebbe / Flut")),
         readOnly(expert(bind("Zufallsvariation", R::Zufallsvariation, CellKind::Time))),
         socket("Dose_Ebbe", R::Dose_Ebbe, socketNames, "Steckdose Ebbe"),
         bind("Ein_Ebbe_Proz", -1, CellKind::Percent, "Ein [%]"),
         bind("Aus_Ebbe_Proz", -1, CellKind::Percent, "Aus [%]"),
         bind("Wellendauer", R::Wellendauer, CellKind::Time),
         expert(bind("Nachtabsenkung", R::Nachtabsenkung, CellKind::Byte, "Nachtabsenkung [%]")),
         socket("Dose_Flut", R::Dose_Flut, socketNames, "Steckdose Flut")}};
}

ElementTable DayNightTable(const QStringList &socketNames)
{
    using R = rLichtSimulation;
    return {RegelDataBlocks::LichtSimulation,
            GroupTagNacht,
            {withItems(bind("Simulationsart", R::Simulationsart, CellKind::Byte),
                       lists::Simulationsart()),
             bind("Sonnenaufgang_Start", R::Sonnenaufgang_Start, CellKind::Time),
             bind("Sonnenaufgang_Ende", R::Sonnenaufgang_Ende, CellKind::Time),
             bind("Sonnenuntergang_Start", R::Sonnenuntergang_Start, CellKind::Time),
             bind("Sonnenuntergang_Ende", R::Sonnenuntergang_Ende, CellKind::Time),
             socket("Dose", R::Dose, socketNames)}};
}

ElementTable MoonTable(const QStringList &socketNames)
{
    using R = rMondSimulation;
    FieldBinding brightness = bind("Helligkeit", R::Helligkeit, CellKind::Byte);
    brightness.column.min = 0;
    brightness.column.max = 100;
    return {RegelDataBlocks::MondSimulation,
            GroupMondphase,
            {withItems(bind("Simulationsart", R::Simulationsart, CellKind::Byte),
                       lists::Simulationsart()),
             bind("Mondaufgang", R::Mondaufgang, CellKind::Time),
             bind("Monduntergang", R::Monduntergang, CellKind::Time), brightness,
             socket("Dose", R::Dose, socketNames)}};
}

ElementTable FeedingPauseTable(const QStringList &socketNames)
{
    using R = rFutterpause;
    return {RegelDataBlocks::Futterpause,
            GroupFutterpause,
            {socket("Dose", R::Dose, socketNames),
             bind("Aus_Proz", R::Aus_Proz, CellKind::Percent, "Aus [%]")}};
}

ElementTable LightFunctionTable(const QStringList &socketNames)
{
    using R = rLichtfunktion;
    return {RegelDataBlocks::Lichtfunktion,
            GroupLichtfunktion,
            {withItems(bind("Regelart", R::Regelart, CellKind::Byte), lists::RegelartSwitching()),
             withItems(bind("Wochentag", R::Wochentag, CellKind::Byte), lists::Wochentag()),
             socket("Dose", R::Dose, socketNames)}};
}

ElementTable TimerTable(const QStringList &socketNames)
{
    using R = rZeitschaltUhr;
    return {RegelDataBlocks::ZeitschaltUhr,
            GroupZeitschaltuhr,
            {withItems(bind("Regelart", R::Regelart, CellKind::Byte), lists::RegelartSwitching()),
             withItems(bind("Wochentag", R::Wochentag, CellKind::Byte), lists::Wochentag()),
             bind("Beginn", R::Beginn, CellKind::Time), bind("Ende", R::Ende, CellKind::Time),
             socket("Dose", R::Dose, socketNames),
             bind("Ein_Proz", R::Ein_Proz, CellKind::Percent, "Ein [%]"),
             bind("Aus_Proz", R::Aus_Proz, CellKind::Percent, "Aus [%]")}};
}

ElementTable IntervalTable(const QStringList &socketNames)
{
    using R = rIntervallSteuerung;
    return {RegelDataBlocks::IntervallSteuerung,
            GroupIntervall,
            {withItems(bind("Regelart", R::Regelart, CellKind::Byte), lists::RegelartInterval()),
             bind("Beginn", R::Beginn, CellKind::Time), bind("Ende", R::Ende, CellKind::Time),
             bind("Dauer_Ein", R::Dauer_Ein, CellKind::Time, "wie lange an"),
             bind("Dauer_Aus", R::Dauer_Aus, CellKind::Time, "wie lange aus"),
             expert(bind("Zufall_Ein", R::Zufall_Ein, CellKind::Time, "Zufallsvariation an")),
             expert(bind("Zufall_Aus", R::Zufall_Aus, CellKind::Time, "Zufallsvariation aus")),
             socket("Dose", R::Dose, socketNames),
             bind("Ein_Proz", R::Ein_Proz, CellKind::Percent, "Ein [%]"),
             bind("Aus_Proz", R::Aus_Proz, CellKind::Percent, "Aus [%]")}};
}

std::vector<ColumnSpec> LightPointColumns()
{
    std::vector<ColumnSpec> columns{
        bind("VorgangKopf", -1, CellKind::Number).column,
        bind("Vorgang", -1, CellKind::Number).column,
        withItems(bind("Zeitpunkt", -1, CellKind::Byte), lists::Zeitpunkt()).column,
        bind("Startzeit", -1, CellKind::Time).column,
        bind("Ein_Proz", -1, CellKind::Percent, "Ein [%]").column,
        bind("Aus_Proz", -1, CellKind::Percent, "Aus [%]").column,
    };
    columns[0].readOnly = true;
    columns[0].visible = false;
    columns[1].readOnly = true;
    return columns;
}

std::vector<ColumnSpec> ElementColumns(const ElementTable &table)
{
    std::vector<ColumnSpec> columns{readOnly(bind("Vorgang", -1, CellKind::Number)).column,
                                    bind("Bezeichnung", -1, CellKind::Text).column};
    columns[1].maxLength = 30;
    for (const FieldBinding &field : table.fields) {
        columns.push_back(field.column);
    }
    return columns;
}

} // namespace settings_editor
