#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

// The items of the three device grids. Every item reads one field of a device record, named by
// its id; a view shows its items in id order, so a model column is the item id.
namespace desktop {

enum class GridView
{
    Overview, // tab "Übersicht": cards with name, picture, summary and state
    Cards,    // tab "Kartenansicht": one detailed card per device
    Table,    // tab "Listenansicht": banded table
};

namespace item {
inline constexpr int ID = 0; // list position
inline constexpr int VeridaneID = 1;
inline constexpr int VeridaneName = 2;
inline constexpr int VeridaneBild = 3;
inline constexpr int AlarmWarnung = 4;
inline constexpr int VeridaneVersion = 5;
inline constexpr int State = 6;
inline constexpr int TimeStamp = 7;
inline constexpr int Memory = 8;
inline constexpr int Action = 9;
inline constexpr int ActionLine = 10;
// Input k = 1..8.
constexpr int inputRemark(int k)
{
    return 11 + 4 * (k - 1);
}
constexpr int inputStatus(int k)
{
    return 12 + 4 * (k - 1);
}
constexpr int inputValue(int k)
{
    return 13 + 4 * (k - 1);
}
constexpr int inputUnits(int k)
{
    return 14 + 4 * (k - 1);
}
constexpr int inputAlarm(int k)
{
    return 43 + (k - 1);
}
constexpr int inputWarnung(int k)
{
    return 51 + (k - 1);
}
inline constexpr int Count = 59; // ids 0..58; the overview uses 0..6
} // namespace item

// What an item id reads.
enum class ItemKind
{
    Position,
    VeridaneID,
    Name,
    Picture,
    Summary,
    Firmware,
    State,
    TimeStamp,
    Memory,
    Action,
    ActionLine,
    InputRemark,
    InputStatus,
    InputValue,
    InputUnits,
    InputAlarm,
    InputWarnung,
    None, // an id outside 0..58 reads nothing
};
struct ItemInfo
{
    ItemKind kind = ItemKind::None;
    int input = 0; // 1..8 for the input items, else 0

    bool operator==(const ItemInfo &) const = default;
};
ItemInfo itemInfo(int id);

// Number of items (model columns) of a view.
int itemCount(GridView view);

struct GridItemDefinition
{
    int id = 0;
    QString caption;
    bool visible = true;
    bool captionVisible = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int band = -1; // table view: index into tableBands(), -1 outside every band
};
// The items of a view in id order, with their captions in the current language.
QList<GridItemDefinition> gridItems(GridView view);

// The bands of the table view: "Bezeichnung", "Status", "Eingang 1".."Eingang 8".
struct GridBand
{
    QString caption;
    QList<int> items; // visible item ids in the band, in order
};
QList<GridBand> tableBands();

// The widest text an item usually shows (empty for items without one), so that column and
// card widths need not follow every update.
QString widestSampleText(int id);

// Layout constants the views share.
inline constexpr int cardViewCardWidth = 380;
inline constexpr int memoryBarMaximum = 100;
inline constexpr int memoryBarOverloadFrom = 90;
inline constexpr int zoomSliderMinimum = 95;
inline constexpr int zoomSliderMaximum = 115;
// The grid's font size in points for a zoom slider position (95..115 gives 7..27).
int gridFontSize(int sliderPosition);

class GridTexts
{
    Q_DECLARE_TR_FUNCTIONS(GridTexts)

public:
    static QString overviewTab() { return tr("Übersicht"); }
    static QString cardsTab() { return tr("Kartenansicht"); }
    static QString tableTab() { return tr("Listenansicht"); }
};

} // namespace desktop
