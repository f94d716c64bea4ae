/*
 * Drives the browser that ties a device list, a loaded table of values and a text search together.
 * Choosing another device or searching first has to store a changed row; if the database refuses
 * it, the old device, rows and search stay as they were. Devices are named in two ways here: the
 * browser reports the list index, the model the database ID, so index 0 goes with ID 1.
 */
#include "desktop/core/options/values_browser.h"
#include "log_rows.h"

#include <gtest/gtest.h>

using namespace desktop;
using testing_support::at;

namespace {

// Each test starts with four hourly rows for Aquarium, with "Futter" at hours 0 and 2, and one row
// for Teich. No device called Pool exists, which the tests use for the cleared case.
class ValuesBrowser : public ::testing::Test, protected testing_support::LogRows
{
protected:
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        addDevice(2, "Teich");
        for (int hour = 0; hour < 4; ++hour)
            addValue(1, at(3, 10, hour), 7.0 + hour, hour % 2 == 0 ? "Futter" : "");
        addValue(2, at(3, 10, 1), 20.0, "");
    }
    // A row of the shown device that the database will refuse: its time clashes with another.
    static void makeClash(TValuesModel &model)
    {
        // Moves the 01:00 row onto 00:00, already taken by row 0. setData() itself succeeds; the
        // clash shows only when the row is written.
        ASSERT_TRUE(model.setData(model.index(1, TValuesModel::TimeColumn), at(3, 10, 0)));
    }

    // Covers all rows of the fixture, which lie on 10 March.
    const QDateTime from = at(3, 1, 0);
    const QDateTime to = at(3, 31, 0);
};

TEST_F(ValuesBrowser, ChosenDeviceLoadsOrClears)
{
    TValuesBrowser browser(fixture.database(), 500000);
    const struct
    {
        int index;
        const char *name;
        ValuesLoad::Result result;
        int rows;
    } cases[] = {
        {0, "Aquarium", ValuesLoad::Result::Loaded, 4},
        {1, "Teich", ValuesLoad::Result::Loaded, 1},
        {2, "Pool", ValuesLoad::Result::Cleared, 0},
    };
    // One browser runs through all cases, so the last one also shows that Teich's row disappears
    // when an unknown name is chosen, while the chosen index still moves to 2.
    for (const auto &c : cases) {
        const ValuesLoad load = browser.chooseDevice(c.index, c.name, from, to);
        EXPECT_EQ(load.result, c.result) << c.name;
        EXPECT_EQ(browser.shownRows().rowCount(), c.rows) << c.name;
        EXPECT_EQ(browser.shownDevice(), c.index) << c.name;
    }
}

TEST_F(ValuesBrowser, TooManyRowsShowNone)
{
    // With a limit of 3, Aquarium's four rows are too many and none is shown, not the first three.
    // The browser stays usable: Teich's single row loads afterwards.
    TValuesBrowser browser(fixture.database(), 3);
    EXPECT_EQ(browser.chooseDevice(0, "Aquarium", from, to).result,
              ValuesLoad::Result::TooManyRows);
    EXPECT_EQ(browser.shownRows().rowCount(), 0);
    EXPECT_EQ(browser.chooseDevice(1, "Teich", from, to).result, ValuesLoad::Result::Loaded);
}

// A row the database refuses stays in sight with its device and its search for a correction.
TEST_F(ValuesBrowser, ARefusedRowKeepsItsDeviceAndSearch)
{
    TValuesBrowser browser(fixture.database(), 500000);
    ASSERT_EQ(browser.chooseDevice(0, "Aquarium", from, to).result, ValuesLoad::Result::Loaded);
    makeClash(browser.model());

    const ValuesLoad refused = browser.chooseDevice(1, "Teich", from, to);
    EXPECT_EQ(refused.result, ValuesLoad::Result::Refused);
    EXPECT_FALSE(refused.error.isEmpty());
    // List index 0 and database ID 1 both mean Aquarium, so neither view has moved on to Teich.
    EXPECT_EQ(browser.shownDevice(), 0);
    EXPECT_EQ(browser.model().loadedDevice(), 1);

    QString error;
    EXPECT_EQ(browser.search("Futter", &error), TValuesBrowser::Search::Refused);
    EXPECT_FALSE(error.isEmpty());
    // All four rows are still visible; an applied search would have left two.
    EXPECT_EQ(browser.shownRows().rowCount(), 4);

    // 05:00 is free, since the device's rows end at 03:00, so the pending row can now be stored
    // and the same search goes through.
    ASSERT_TRUE(
        browser.model().setData(browser.model().index(1, TValuesModel::TimeColumn), at(3, 10, 5)));
    EXPECT_EQ(browser.search("Futter", &error), TValuesBrowser::Search::Applied);
    EXPECT_EQ(browser.shownRows().rowCount(), 2);
    EXPECT_EQ(browser.search("Futter", &error), TValuesBrowser::Search::Unchanged);
    EXPECT_EQ(browser.chooseDevice(1, "Teich", from, to).result, ValuesLoad::Result::Loaded);
    EXPECT_EQ(browser.shownDevice(), 1);
}

TEST_F(ValuesBrowser, ReloadKeepsTheLoadedDevice)
{
    TValuesBrowser browser(fixture.database(), 500000);
    ASSERT_EQ(browser.chooseDevice(1, "Teich", from, to).result, ValuesLoad::Result::Loaded);
    // The list's text no longer decides once a device is loaded.
    EXPECT_EQ(browser.reload("Aquarium", from, to).result, ValuesLoad::Result::Loaded);
    EXPECT_EQ(browser.model().loadedDevice(), 2);
    // A range without rows still counts as Loaded with zero rows; Cleared is the result for a name
    // without a device.
    EXPECT_EQ(browser.reload("Aquarium", at(4, 1, 0), at(4, 30, 0)).result,
              ValuesLoad::Result::Loaded);
    EXPECT_EQ(browser.shownRows().rowCount(), 0);

    // After Cleared no device is loaded, so here the name passed to reload() decides.
    TValuesBrowser fresh(fixture.database(), 500000);
    ASSERT_EQ(fresh.chooseDevice(2, "Pool", from, to).result, ValuesLoad::Result::Cleared);
    EXPECT_EQ(fresh.reload("Aquarium", from, to).result, ValuesLoad::Result::Loaded);
    EXPECT_EQ(fresh.model().loadedDevice(), 1);
}

TEST_F(ValuesBrowser, ChosenRowsAreModelRowsInOrder)
{
    TValuesBrowser browser(fixture.database(), 500000);
    ASSERT_EQ(browser.chooseDevice(0, "Aquarium", from, to).result, ValuesLoad::Result::Loaded);
    QString error;
    ASSERT_EQ(browser.search("Futter", &error), TValuesBrowser::Search::Applied);
    QSortFilterProxyModel &shown = browser.shownRows();
    ASSERT_EQ(shown.rowCount(), 2); // model rows 0 and 2
    // The selection is passed in reverse, yet the result is ascending. Shown rows 0 and 1 map back
    // to model rows 0 and 2 because the filter hides row 1.
    EXPECT_EQ(browser.modelRows({shown.index(1, 0), shown.index(0, 0)}, shown.index(1, 0)),
              (QList<int>{0, 2}));
    EXPECT_EQ(browser.modelRows({}, shown.index(1, 3)), QList<int>{2}); // the current row
    // With neither a selection nor a valid current index the list is empty.
    EXPECT_EQ(browser.modelRows({}, {}), QList<int>{});
}

} // namespace
