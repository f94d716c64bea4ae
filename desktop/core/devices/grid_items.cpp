/*
 * Turns item ids into kinds, captions and layout for the three grid views. itemInfo splits an id
 * into kind and input number, gridItems builds a view's definitions, and tableBands groups the
 * table's columns. Two agreements tie them together: a definition's place in its list equals its
 * id, since TVeridanesDataSource looks definitions up by column, and a band number is an index
 * into the list from tableBands. Nothing is kept between calls, so captions follow the language in
 * force when a function runs.
 */
#include "desktop/core/devices/grid_items.h"

namespace desktop {

namespace {

// Captions of the items as the views declare them.
class ItemCaptions
{
    // The translation context is GridTexts, not this class's own name, so the captions are looked
    // up in the same context as the tab titles of grid_items.h.
    Q_DECLARE_TR_FUNCTIONS(GridTexts)

public:
    static QString id() { return tr("ID"); }
    static QString name() { return tr("Bezeichnung"); }
    static QString picture() { return tr("Bild"); }
    static QString summary() { return tr("Alarm / Warnung"); }
    static QString overviewFirmware() { return tr("FW_Version"); }
    static QString firmware() { return tr("Firmware-Version"); }
    static QString state() { return tr("Status"); }
    static QString timeStamp() { return tr("Datum / Zeit"); }
    static QString memory() { return tr("Speicherbelegung"); }
    static QString action() { return tr("Aktion"); }
    static QString actionLine() { return tr("Zeile"); }
    static QString value() { return tr("Wert"); }
    static QString units() { return tr("Masseinheit"); }
    static QString alarm(int k) { return tr("Alarm %1").arg(k); }
    static QString warning(int k) { return tr("Warnung %1").arg(k); }
    static QString inputBand(int k) { return tr("Eingang %1").arg(k); }
};

// Indexes into the list that tableBands returns. Input k lies in band firstInputBand + k - 1, so
// input 1 has band 2 and input 8 band 9; a band inserted there moves these numbers too.
constexpr int nameBand = 0;
constexpr int stateBand = 1;
constexpr int firstInputBand = 2;

} // namespace

ItemInfo itemInfo(int id)
{
    // Indexed by the id itself, so the order must follow the constants 0 to 10 in namespace item.
    static constexpr ItemKind fixed[] = {
        ItemKind::Position, ItemKind::VeridaneID, ItemKind::Name,       ItemKind::Picture,
        ItemKind::Summary,  ItemKind::Firmware,   ItemKind::State,      ItemKind::TimeStamp,
        ItemKind::Memory,   ItemKind::Action,     ItemKind::ActionLine,
    };
    // Without this check a negative id would read before the table, and id 59 would come out as
    // the warning of an input 9.
    if (id < 0 || id >= item::Count)
        return {};
    if (id < item::inputRemark(1))
        return {fixed[id], 0};
    if (id < item::inputAlarm(1)) {
        static constexpr ItemKind perInput[] = {ItemKind::InputRemark, ItemKind::InputStatus,
                                                ItemKind::InputValue, ItemKind::InputUnits};
        // Each input takes four ids in a row. Id 27 gives offset 16: 16 % 4 = 0 selects
        // InputRemark and 16 / 4 + 1 = 5 is the input, the reverse of inputRemark(5).
        const int offset = id - item::inputRemark(1);
        return {perInput[offset % 4], offset / 4 + 1};
    }
    // Alarms hold ids 43 to 50 and warnings 51 to 58, one per input: id 47 is 47 - 43 + 1, the
    // alarm of input 5.
    if (id < item::inputWarnung(1))
        return {ItemKind::InputAlarm, id - item::inputAlarm(1) + 1};
    return {ItemKind::InputWarnung, id - item::inputWarnung(1) + 1};
}

int itemCount(GridView view)
{
    // Must equal the length of gridItems for the same view, because the data source takes its
    // column count from here and indexes the definitions with it: 7 for the overview, otherwise
    // 59.
    return view == GridView::Overview ? item::State + 1 : item::Count;
}

QList<GridItemDefinition> gridItems(GridView view)
{
    QList<GridItemDefinition> items;
    if (view == GridView::Overview) {
        items = {
            {item::ID, ItemCaptions::id(), false},
            {item::VeridaneID, ItemCaptions::id()},
            {item::VeridaneName, ItemCaptions::name()},
            {item::VeridaneBild, ItemCaptions::picture(), true, false},
            {item::AlarmWarnung, ItemCaptions::summary()},
            {item::VeridaneVersion, ItemCaptions::overviewFirmware(), false},
            {item::State, ItemCaptions::state()},
        };
        return items;
    }
    const bool table = view == GridView::Table;
    // Hidden items are listed too: leaving one out would shift those after it, and a lookup by id
    // would hit the wrong definition.
    items = {
        {item::ID, ItemCaptions::id(), false},
        {item::VeridaneID, ItemCaptions::id(), true, true, Qt::AlignLeft | Qt::AlignVCenter,
         nameBand},
        {item::VeridaneName, ItemCaptions::name(), true, true, Qt::AlignLeft | Qt::AlignVCenter,
         nameBand},
        {item::VeridaneBild, ItemCaptions::picture(), false},
        {item::AlarmWarnung, ItemCaptions::summary(), false},
        {item::VeridaneVersion, ItemCaptions::firmware(), true, true,
         Qt::AlignLeft | Qt::AlignVCenter, nameBand},
        {item::State, ItemCaptions::state(), true, true, Qt::AlignLeft | Qt::AlignVCenter,
         stateBand},
        {item::TimeStamp, ItemCaptions::timeStamp(), true, true, Qt::AlignLeft | Qt::AlignVCenter,
         stateBand},
        {item::Memory, ItemCaptions::memory(), !table, true, Qt::AlignLeft | Qt::AlignVCenter},
        {item::Action, ItemCaptions::action(), true, true, Qt::AlignLeft | Qt::AlignVCenter,
         stateBand},
        {item::ActionLine, ItemCaptions::actionLine(), true, true, Qt::AlignLeft | Qt::AlignVCenter,
         stateBand},
    };
    if (!table) {
        // The list above carries the table's bands; the cards have none, so the numbers are taken
        // out again.
        for (GridItemDefinition &definition : items)
            definition.band = -1;
    }
    // Each pass appends four consecutive ids, 11 to 42 over the eight inputs, so that list place
    // and id stay equal.
    for (int k = 1; k <= 8; ++k) {
        const int band = table ? firstInputBand + k - 1 : -1;
        // Cards show an input as one line of name, status, value and unit without captions.
        items.append({item::inputRemark(k), ItemCaptions::name(), true, table,
                      Qt::AlignLeft | Qt::AlignVCenter, band});
        items.append(
            {item::inputStatus(k), ItemCaptions::state(), true, table, Qt::AlignCenter, band});
        items.append({item::inputValue(k), ItemCaptions::value(), true, table,
                      Qt::AlignRight | Qt::AlignVCenter, band});
        items.append({item::inputUnits(k), ItemCaptions::units(), true, table,
                      Qt::AlignLeft | Qt::AlignVCenter, band});
    }
    // Alarms and warnings need separate loops because their ids are not interleaved as the four
    // input fields are.
    for (int k = 1; k <= 8; ++k)
        items.append({item::inputAlarm(k), ItemCaptions::alarm(k), false});
    for (int k = 1; k <= 8; ++k)
        items.append({item::inputWarnung(k), ItemCaptions::warning(k), false});
    return items;
}

// The items named in a band must be the ones gridItems gives that band's index. Memory is in none,
// as the table hides it.
QList<GridBand> tableBands()
{
    QList<GridBand> bands = {
        {ItemCaptions::name(), {item::VeridaneID, item::VeridaneName, item::VeridaneVersion}},
        {ItemCaptions::state(), {item::State, item::TimeStamp, item::Action, item::ActionLine}},
    };
    for (int k = 1; k <= 8; ++k)
        bands.append({ItemCaptions::inputBand(k),
                      {item::inputRemark(k), item::inputStatus(k), item::inputValue(k),
                       item::inputUnits(k)}});
    return bands;
}

int gridFontSize(int sliderPosition)
{
    // Nothing is clamped here: the slider limits keep the size positive, while a position of 88 or
    // less would give zero or a negative one.
    return sliderPosition - 88;
}

QString widestSampleText(int id)
{
    // Choosing by kind lets the eight inputs share their samples: inputValue(1) and inputValue(8)
    // both give "-8888.88".
    switch (itemInfo(id).kind) {
    case ItemKind::VeridaneID:
    case ItemKind::ActionLine:
        return QStringLiteral("8888");
    case ItemKind::Name:
        return QStringLiteral("Meerwasseraquarium");
    case ItemKind::Firmware:
        return QStringLiteral("veridaneI V28 DE");
    case ItemKind::State:
        return QStringLiteral("Konfiguration");
    case ItemKind::TimeStamp:
        return QStringLiteral("88.88.8888 88:88:88");
    case ItemKind::Action:
        return QStringLiteral("Konfig. empf.");
    case ItemKind::InputRemark:
        return QStringLiteral("Temperatur");
    case ItemKind::InputStatus:
        return QStringLiteral("W");
    case ItemKind::InputValue:
        return QStringLiteral("-8888.88");
    case ItemKind::InputUnits:
        return QStringLiteral("mS/cm");
    default:
        return QString();
    }
}

} // namespace desktop
