/*
 * Checks the rules that turn a device record into what a grid cell shows: its background and text
 * colours, and its text. Tables of cases test the single rules for state, summary, input status,
 * value and time stamp. The record tests then go through cellColours, itemDisplayText and
 * itemValue, which pick the rule by the cell's item. Both colours may be unset, which leaves the
 * cell at its default look.
 */
#include "desktop/core/devices/cell_colours.h"
#include "desktop/core/devices/cell_text.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace desktop;
using namespace desktop::gridColour;

namespace {

// Passed to the colour rules as the current time, so ages do not depend on the clock.
const QDateTime now(QDate(2024, 2, 1), QTime(10, 0, 0));

CellColours on(const QColor &background, const QColor &text)
{
    return {background, text};
}

// Colours are compared as text, so a failure shows something like "#ff0000 on #ffffff", with
// "default" for an unset colour.
std::string describe(const CellColours &c)
{
    auto name = [](const std::optional<QColor> &colour) {
        return colour ? colour->name().toStdString() : std::string("default");
    };
    return name(c.background) + " on " + name(c.text);
}

} // namespace

TEST(CellColours, StateCell)
{
    struct Case
    {
        Variant state;
        CellColours expected;
    };
    // States come in German and English and must give the same colours. An empty pair of braces
    // means both colours stay unset.
    const Case cases[] = {
        {"Online", on(lime, black)},
        {"Offline", on(red, white)},
        {"Fehler", on(yellow, black)},
        {"Error", on(yellow, black)},
        {"Konfiguration", on(yellow, black)},
        {"Configuration", on(yellow, black)},
        {Variant::null(), {}},
        {Variant(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state.toText().toStdString());
        EXPECT_EQ(describe(stateCellColours(c.state)), describe(c.expected));
    }
}

TEST(CellColours, SummaryCell)
{
    struct Case
    {
        Variant summary;
        CellColours expected;
    };
    // An empty text counts as no trouble and is lime like OK, while null means nothing is known
    // and stays default.
    const Case cases[] = {
        {"Alarm", on(red, white)},
        {"Warnung", on(yellow, black)},
        {"Warning", on(yellow, black)},
        {"Nicht im Regelbetrieb", on(red, white)},
        {"Not in control mode", on(red, white)},
        {"OK", on(lime, black)},
        {"", on(lime, black)},
        {Variant::null(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary.toText().toStdString());
        EXPECT_EQ(describe(summaryCellColours(c.summary)), describe(c.expected));
    }
}

TEST(CellColours, InputStatusCell)
{
    struct Case
    {
        Variant status;
        CellColours expected;
    };
    // The whole text must match: "+" is coloured, but "++" is not.
    const Case cases[] = {
        {"+", on(orange, black)},
        {"-", on(aqua, black)},
        {"*", on(red, white)},
        {" ", {}},
        {"x", {}},
        {"_", {}},
        {Variant(), {}},
        {"++", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toText().toStdString());
        EXPECT_EQ(describe(inputStatusCellColours(c.status)), describe(c.expected));
    }
}

TEST(CellColours, ValueCellInCardsAndTable)
{
    struct Case
    {
        Variant alarm;
        Variant warnung;
        CellColours cards;
        CellColours table;
    };
    // The table colours just the background for a level; cards set the text colour too.
    const CellColours redOnly{red, std::nullopt};
    const CellColours yellowOnly{yellow, std::nullopt};
    // The alarm level wins over the warning level when both are 1. Levels other than 1, such as 2,
    // count as neither.
    const Case cases[] = {
        {1, 1, on(red, white), redOnly},
        {1, 0, on(red, white), redOnly},
        {0, 1, on(yellow, black), yellowOnly},
        {0, 0, {}, {}},
        {1.0, 0.0, on(red, white), redOnly}, // the snapshot's levels are floats
        {0.0, 1.0, on(yellow, black), yellowOnly},
        // Cards need both levels; the table only the alarm level.
        {1, Variant(), {}, redOnly},
        {0, Variant::null(), {}, {}},
        {Variant(), 1, {}, {}},
        {Variant::null(), 1, {}, {}},
        {2, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alarm.toText().toStdString() + "/" + c.warnung.toText().toStdString());
        EXPECT_EQ(describe(valueCellColours(GridView::Cards, c.alarm, c.warnung)),
                  describe(c.cards));
        EXPECT_EQ(describe(valueCellColours(GridView::Table, c.alarm, c.warnung)),
                  describe(c.table));
    }
}

TEST(CellColours, TimeStampAge)
{
    struct Case
    {
        const char *name;
        Variant stamp;
        CellColours expected;
    };
    // The age is cut to whole minutes before it is compared: 359 s is 5 minutes and stays default,
    // 360 s is 6 and turns yellow, 659 s is 10 and is still yellow, 660 s is 11 and turns red. The
    // sign does not matter, so a stamp 11 minutes ahead is red as well. Null and texts are not
    // judged.
    const Case cases[] = {
        {"now", now, {}},
        {"4:59 old", now.addSecs(-299), {}},
        {"exactly 5 minutes", now.addSecs(-300), {}},
        {"5:59 old", now.addSecs(-359), {}},
        {"6 minutes", now.addSecs(-360), on(yellow, black)},
        {"exactly 10 minutes", now.addSecs(-600), on(yellow, black)},
        {"10:59", now.addSecs(-659), on(yellow, black)},
        {"11 minutes", now.addSecs(-660), on(red, white)},
        {"a day", now.addDays(-1), on(red, white)},
        {"11 minutes ahead", now.addSecs(660), on(red, white)},
        {"6 minutes ahead", now.addSecs(360), on(yellow, black)},
        {"empty counts as now", Variant(), {}},
        {"zero counts as now", 0, {}},
        {"null", Variant::null(), {}},
        {"a text", "01.02.2024 09:00:00", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(timeStampCellColours(c.stamp, now)), describe(c.expected));
    }
}

TEST(CellColours, CellOfARecordByItem)
{
    RVeridane device;
    device.State = "Online";
    device.AlarmWarnung = "Alarm";
    device.TimeStamp = now.addSecs(-700);
    // Inputs counts from 0 but the items count from 1, so index 2 is what inputStatus(3) and
    // inputValue(3) show.
    device.Inputs[2].Status = "+";
    device.Inputs[2].Alarm = 0;
    device.Inputs[2].Warnung = 1;
    EXPECT_EQ(cellColours(GridView::Cards, device, item::State, now), on(lime, black));
    EXPECT_EQ(cellColours(GridView::Overview, device, item::AlarmWarnung, now), on(red, white));
    EXPECT_EQ(cellColours(GridView::Table, device, item::TimeStamp, now), on(red, white));
    EXPECT_EQ(cellColours(GridView::Cards, device, item::inputStatus(3), now), on(orange, black));
    // The same input gives white or black text in cards but leaves the text colour unset in the
    // table, so the view must be passed on.
    EXPECT_EQ(cellColours(GridView::Cards, device, item::inputValue(3), now), on(yellow, black));
    EXPECT_EQ(cellColours(GridView::Table, device, item::inputValue(3), now),
              (CellColours{yellow, std::nullopt}));
    // Input 4 was never filled in, and the device name has no colour rule; both stay default.
    EXPECT_TRUE(cellColours(GridView::Cards, device, item::inputValue(4), now).isDefault());
    EXPECT_TRUE(cellColours(GridView::Cards, device, item::VeridaneName, now).isDefault());
}

TEST(CellText, ValueWithDecimals)
{
    struct Case
    {
        Variant value;
        qint32 decimals;
        QString expected;
    };
    // Numbers, and texts that read as numbers, are rounded to the given decimals. Other texts are
    // shown as they are, and empty or null gives an empty cell.
    const Case cases[] = {
        {7.2, 2, "7.20"},
        {7.26, 1, "7.3"},
        {-0.55, 1, "-0.6"},
        {25, 1, "25.0"}, // an integer value
        {"----", 2, "----"},
        {"Err", 1, "Err"},
        {"7.2", 2, "7.20"}, // a text that reads as a number
        {"7,2", 2, "7,2"},  // not the exchanged form: shown as it is
        {"", 2, ""},
        {Variant(), 2, ""},
        {Variant::null(), 2, ""},
        {7.2, -3, "7"},                 // decimals held to 0..15
        {0.1, 99, "0.100000000000000"}, // 15 decimals at most
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toText().toStdString() + " / " + std::to_string(c.decimals));
        EXPECT_EQ(valueDisplayText(c.value, c.decimals), c.expected);
    }
}

TEST(CellText, NumbersIgnoreTheUserLocale)
{
    // Holds the current default locale, which is put back at the end so that later tests are not
    // affected.
    const QLocale before;
    // German would write 7,20 and group thousands with a dot, so a rule that used the default
    // locale would show up here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(valueDisplayText(7.2, 2), QStringLiteral("7.20"));
    EXPECT_EQ(valueDisplayText(1234.5, 1), QStringLiteral("1234.5"));
    QLocale::setDefault(before);
}

TEST(CellText, DecimalsClamp)
{
    EXPECT_EQ(clampedDecimals(-1), 0);
    EXPECT_EQ(clampedDecimals(0), 0);
    EXPECT_EQ(clampedDecimals(3), 3);
    EXPECT_EQ(clampedDecimals(15), 15);
    EXPECT_EQ(clampedDecimals(16), 15);
    // The smallest possible number must be clamped like any negative one, without overflowing on
    // the way.
    EXPECT_EQ(clampedDecimals(std::numeric_limits<qint32>::min()), 0);
}

TEST(CellText, ItemsOfARecord)
{
    RVeridane device;
    device.ID = 4;
    device.VeridaneID = 12;
    device.VeridaneName = "Becken & Filter";
    // The length is given, so the array holds exactly these four bytes.
    device.VeridaneBild = QByteArray("\x89PNG", 4);
    device.State = "Online";
    device.TimeStamp = QDateTime(QDate(2024, 2, 1), QTime(9, 8, 7));
    device.Memory = 42;
    device.ActionLine = 17;
    // Index 7 is input 8, the last one, so an item number off by one would show here.
    device.Inputs[7].Remark = "pH";
    device.Inputs[7].Value = 7.256;
    device.Inputs[7].Decimal = 2;
    device.Inputs[7].Units = "pH";
    device.Inputs[7].Alarm = 1.0;
    device.Inputs[0].Warnung = 0;

    EXPECT_EQ(itemDisplayText(device, item::ID), "4");
    EXPECT_EQ(itemDisplayText(device, item::VeridaneID), "12");
    EXPECT_EQ(itemDisplayText(device, item::VeridaneName), "Becken & Filter");
    // A picture has no text to show; its bytes are still available through itemValue below.
    EXPECT_EQ(itemDisplayText(device, item::VeridaneBild), "");
    EXPECT_EQ(itemDisplayText(device, item::TimeStamp), "01.02.2024 09:08:07");
    EXPECT_EQ(itemDisplayText(device, item::Memory), "42");
    EXPECT_EQ(itemDisplayText(device, item::ActionLine), "17");
    EXPECT_EQ(itemDisplayText(device, item::Action), "");
    EXPECT_EQ(itemDisplayText(device, item::inputRemark(8)), "pH");
    EXPECT_EQ(itemDisplayText(device, item::inputValue(8)), "7.26");
    EXPECT_EQ(itemDisplayText(device, item::inputUnits(8)), "pH");
    // Levels are stored as floats but shown without decimals: 1.0 reads "1".
    EXPECT_EQ(itemDisplayText(device, item::inputAlarm(8)), "1");
    EXPECT_EQ(itemDisplayText(device, item::inputWarnung(1)), "0");
    // Not a cell of the record, so it must give an empty text.
    EXPECT_EQ(itemDisplayText(device, item::Count), "");

    // itemValue keeps the type instead of making text: 7.256 stays unrounded here, while the
    // display text above is 7.26.
    EXPECT_EQ(itemValue(device, item::Memory), QVariant::fromValue(qint64(42)));
    EXPECT_EQ(itemValue(device, item::inputValue(8)), QVariant(7.256));
    EXPECT_EQ(itemValue(device, item::TimeStamp).toDateTime(), *device.TimeStamp.dateTime());
    // An item without a value gives an invalid QVariant, matching its empty display text.
    EXPECT_FALSE(itemValue(device, item::Action).isValid());
    EXPECT_EQ(itemValue(device, item::VeridaneBild).toByteArray(), QByteArray("\x89PNG", 4));
}
