/*
 * Pins the numbering of the grid items and how the three views use it. An id stands for one field
 * of a device or of one of its eight inputs, and itemInfo turns it back into a kind and an input
 * number. gridItems lists a view's items so that the index equals the id, which lets the tests
 * look items up by id. The table's bands group the same ids, and each item has to name the band
 * that lists it.
 */
#include "desktop/core/devices/grid_items.h"

#include <gtest/gtest.h>

using namespace desktop;

TEST(GridItems, IdsReadTheirFields)
{
    struct Case
    {
        int id;
        // The second value is the input number from 1 to 8, or 0 for fields that belong to the
        // device as a whole.
        ItemInfo expected;
    };
    // Inputs take four ids each from 11 on, in the order remark, status, value and units. Alarms
    // follow at 43 to 50 and warnings at 51 to 58, so 59 and -1 lie outside and give None.
    const Case cases[] = {
        {0, {ItemKind::Position, 0}},      {1, {ItemKind::VeridaneID, 0}},
        {3, {ItemKind::Picture, 0}},       {4, {ItemKind::Summary, 0}},
        {5, {ItemKind::Firmware, 0}},      {6, {ItemKind::State, 0}},
        {7, {ItemKind::TimeStamp, 0}},     {10, {ItemKind::ActionLine, 0}},
        {11, {ItemKind::InputRemark, 1}},  {12, {ItemKind::InputStatus, 1}},
        {13, {ItemKind::InputValue, 1}},   {14, {ItemKind::InputUnits, 1}},
        {15, {ItemKind::InputRemark, 2}},  {40, {ItemKind::InputStatus, 8}},
        {41, {ItemKind::InputValue, 8}},   {42, {ItemKind::InputUnits, 8}},
        {43, {ItemKind::InputAlarm, 1}},   {50, {ItemKind::InputAlarm, 8}},
        {51, {ItemKind::InputWarnung, 1}}, {58, {ItemKind::InputWarnung, 8}},
        {59, {ItemKind::None, 0}},         {-1, {ItemKind::None, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(itemInfo(c.id), c.expected);
    }
    // The value of input 1 has id 13 and each further input adds 4, so input 3 gives 13 + 8 = 21.
    // The status of input 8 is 12 + 28 = 40 in the same way.
    EXPECT_EQ(item::inputValue(3), 21);
    EXPECT_EQ(item::inputStatus(8), 40);
}

TEST(GridItems, ViewsDeclareTheirItemsInIdOrder)
{
    for (GridView view : {GridView::Overview, GridView::Cards, GridView::Table}) {
        const QList<GridItemDefinition> items = gridItems(view);
        ASSERT_EQ(items.size(), itemCount(view));
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i].id, i);
        EXPECT_FALSE(items[item::ID].visible); // the list position is never shown
    }
    // The overview stops at id 6, before the time stamp and all inputs, while the cards hold every
    // id from 0 to 58.
    EXPECT_EQ(itemCount(GridView::Overview), 7);
    EXPECT_EQ(itemCount(GridView::Cards), 59);

    const QList<GridItemDefinition> overview = gridItems(GridView::Overview);
    // Indexing by id works only because the loop above has shown that position and id agree.
    EXPECT_EQ(overview[item::AlarmWarnung].caption, QStringLiteral("Alarm / Warnung"));
    EXPECT_FALSE(overview[item::VeridaneVersion].visible);
    EXPECT_FALSE(overview[item::VeridaneBild].captionVisible);

    const QList<GridItemDefinition> cards = gridItems(GridView::Cards);
    EXPECT_FALSE(cards[item::VeridaneBild].visible);
    EXPECT_FALSE(cards[item::AlarmWarnung].visible);
    EXPECT_TRUE(cards[item::Memory].visible);
    EXPECT_EQ(cards[item::TimeStamp].caption, QStringLiteral("Datum / Zeit"));
    EXPECT_EQ(cards[item::inputValue(2)].alignment, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(cards[item::inputStatus(2)].alignment, Qt::AlignCenter);
    EXPECT_FALSE(cards[item::inputValue(2)].captionVisible);
    EXPECT_FALSE(cards[item::inputAlarm(1)].visible);
    EXPECT_EQ(cards[item::inputWarnung(8)].caption, QStringLiteral("Warnung 8"));

    const QList<GridItemDefinition> table = gridItems(GridView::Table);
    // Hidden items are still declared in the table; leaving them out would shift the index of the
    // items after them.
    for (int id : {item::VeridaneBild, item::AlarmWarnung, item::Memory, item::inputAlarm(3),
                   item::inputWarnung(3)})
        EXPECT_FALSE(table[id].visible) << id;
    EXPECT_EQ(table[item::inputUnits(1)].caption, QStringLiteral("Masseinheit"));
}

TEST(GridItems, TableBands)
{
    const QList<GridBand> bands = tableBands();
    // Two bands for the device and one for each of the eight inputs make 10, so input n is band n
    // + 1.
    ASSERT_EQ(bands.size(), 10);
    EXPECT_EQ(bands[0].caption, QStringLiteral("Bezeichnung"));
    EXPECT_EQ(bands[0].items, (QList<int>{1, 2, 5}));
    EXPECT_EQ(bands[1].caption, QStringLiteral("Status"));
    EXPECT_EQ(bands[1].items, (QList<int>{6, 7, 9, 10}));
    EXPECT_EQ(bands[9].caption, QStringLiteral("Eingang 8"));
    // The ids of input 8 start at 11 + 7 * 4 = 39.
    EXPECT_EQ(bands[9].items, (QList<int>{39, 40, 41, 42}));
    // The band is recorded twice, in the band's item list and in the item itself, and the loop
    // checks that both agree.
    const QList<GridItemDefinition> table = gridItems(GridView::Table);
    for (int b = 0; b < bands.size(); ++b)
        for (int id : bands[b].items)
            EXPECT_EQ(table[id].band, b) << id;
}

TEST(GridItems, ZoomGivesFontSize)
{
    EXPECT_EQ(gridFontSize(100), 12);
    // The ends are taken from the slider's constants, so a change to its range shows up here as
    // well as a change to the formula.
    EXPECT_EQ(gridFontSize(zoomSliderMinimum), 7);
    EXPECT_EQ(gridFontSize(zoomSliderMaximum), 27);
}
