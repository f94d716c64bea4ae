/*
 * Checks the device lists: records kept by value in TVeridanesList, for the service and the
 * desktop, and the components list that refers to timers it does not own. The rules for single
 * steps run as a table, where a ListCase builds a list from keys, applies one Step and compares
 * keys, count, modified flag and the record read. Reading outside a list gives an empty record,
 * while inserting, deleting or setting outside throws and changes nothing. Plain tests cover what
 * needs several steps: sorting, searching, reloading and the lifetime of referenced objects.
 */
#include "shared/desktop_records.h"
#include "shared/service_records.h"
#include "shared/variant_printing.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace service {
// A short failure message instead of the record's bytes.
void PrintTo(const RVeridane &record, std::ostream *out)
{
    *out << "record with key \"" << record.VeridaneID.toText().toStdString() << '"';
}
} // namespace service

namespace {

using Record = service::RVeridane;
using List = TVeridanesList<Record>;

// The name is built from the key, so records with different keys differ in two fields, and a test
// can tell two records with the same key apart by renaming one.
Record withKey(int key)
{
    Record record;
    record.VeridaneID = key;
    record.VeridaneName = QStringLiteral("Device %1").arg(key);
    return record;
}

// The flag is set last, because Add sets it to true and would overwrite the wanted start value.
List listOf(const std::vector<int> &keys, bool modified)
{
    List list;
    for (const int key : keys) {
        list.Add(withKey(key));
    }
    list.SetModified(modified);
    return list;
}

// A record without an integer key shows up as -1 instead of being left out, so the positions stay
// right.
std::vector<int> keysOf(const List &list)
{
    std::vector<int> keys;
    for (qsizetype i = 0; i < list.Count(); ++i) {
        keys.push_back(static_cast<int>(list.GetVeridane(i).VeridaneID.integer().value_or(-1)));
    }
    return keys;
}

// One step on a list: it may hand back the record it read.
using Step = std::function<std::optional<Record>(List &)>;

// The cases fill these fields by position. One that expects a record must therefore also write out
// refused as false, since read comes after it.
struct ListCase
{
    const char *name;
    std::vector<int> keysBefore;
    bool modifiedBefore;
    Step step;
    std::vector<int> keysAfter;
    bool modifiedAfter;
    bool refused = false;            // the step throws std::out_of_range
    std::optional<Record> read = {}; // the record the step read, when it reads one
};

// Wraps a change that reads nothing into a Step. The empty result matches the default of
// ListCase::read, and an exception from the change passes through to the test.
Step write(const std::function<void(List &)> &change)
{
    return [change](List &list) -> std::optional<Record> {
        change(list);
        return std::nullopt;
    };
}

// Wraps a read at a fixed position. The result is filled even outside the list, because
// GetVeridane then answers with an empty record and does not throw.
Step readAt(qsizetype index)
{
    return [index](List &list) -> std::optional<Record> {
        return list.GetVeridane(index);
    };
}

class DeviceList : public testing::TestWithParam<ListCase>
{};

// The checks after the step also run when it was refused, so a refusal has to leave keys, count
// and modified flag as they were.
TEST_P(DeviceList, FollowsTheListRules)
{
    const ListCase &c = GetParam();
    List list = listOf(c.keysBefore, c.modifiedBefore);

    std::optional<Record> read;
    if (c.refused) {
        EXPECT_THROW(c.step(list), std::out_of_range);
    } else {
        read = c.step(list);
    }

    EXPECT_EQ(keysOf(list), c.keysAfter);
    EXPECT_EQ(list.Count(), static_cast<qsizetype>(c.keysAfter.size()));
    EXPECT_EQ(list.Modified(), c.modifiedAfter);
    EXPECT_EQ(read, c.read);
}

// Adding, inserting, setting and clearing set the modified flag, and Clear does so even on an
// empty list. Delete and Sort leave it as it was. Insert accepts positions from 0 to the count:
// with two records, 2 appends and 3 throws. SetVeridane and Delete need an existing record, so 2
// is already refused there.
INSTANTIATE_TEST_SUITE_P(
    All, DeviceList,
    testing::Values(
        ListCase{"add_appends_and_sets_modified",
                 {1, 2},
                 false,
                 write([](List &l) { EXPECT_EQ(l.Add(withKey(3)), 2); }),
                 {1, 2, 3},
                 true},
        ListCase{"add_takes_a_copy",
                 {},
                 false,
                 write([](List &l) {
                     // The key is changed after the Add. The list must still hold 5, or callers
                     // that reuse one record for several entries would overwrite earlier ones.
                     Record record = withKey(5);
                     l.Add(record);
                     record.VeridaneID = 99;
                 }),
                 {5},
                 true},
        ListCase{"insert_at_front",
                 {1, 2},
                 false,
                 write([](List &l) { l.Insert(0, withKey(7)); }),
                 {7, 1, 2},
                 true},
        ListCase{"insert_at_count_appends",
                 {1, 2},
                 false,
                 write([](List &l) { l.Insert(2, withKey(7)); }),
                 {1, 2, 7},
                 true},
        ListCase{"insert_past_count_refused",
                 {1, 2},
                 false,
                 write([](List &l) { l.Insert(3, withKey(7)); }),
                 {1, 2},
                 false,
                 true},
        ListCase{"insert_before_front_refused",
                 {1},
                 false,
                 write([](List &l) { l.Insert(-1, withKey(7)); }),
                 {1},
                 false,
                 true},
        ListCase{"delete_last_record_keeps_modified_false",
                 {4},
                 false,
                 write([](List &l) { l.Delete(0); }),
                 {},
                 false},
        ListCase{"delete_keeps_modified_true",
                 {1, 2, 3},
                 true,
                 write([](List &l) { l.Delete(1); }),
                 {1, 3},
                 true},
        ListCase{"delete_outside_refused",
                 {1, 2},
                 false,
                 write([](List &l) { l.Delete(2); }),
                 {1, 2},
                 false,
                 true},
        ListCase{"clear_of_empty_list_sets_modified",
                 {},
                 false,
                 write([](List &l) { l.Clear(); }),
                 {},
                 true},
        ListCase{"release_all_items_empties_the_list",
                 {1, 2, 3},
                 false,
                 write([](List &l) { l.ReleaseAllItems(); }),
                 {},
                 true},
        ListCase{"set_replaces_and_sets_modified",
                 {1, 2, 3},
                 false,
                 write([](List &l) { l.SetVeridane(1, withKey(8)); }),
                 {1, 8, 3},
                 true},
        ListCase{"set_takes_a_copy",
                 {1},
                 false,
                 write([](List &l) {
                     // The same check for SetVeridane: the later change to 99 must not reach the
                     // stored record.
                     Record record = withKey(8);
                     l.SetVeridane(0, record);
                     record.VeridaneID = 99;
                 }),
                 {8},
                 true},
        ListCase{"set_at_count_refused",
                 {1, 2},
                 false,
                 write([](List &l) { l.SetVeridane(2, withKey(8)); }),
                 {1, 2},
                 false,
                 true},
        ListCase{"set_before_front_refused",
                 {1, 2},
                 false,
                 write([](List &l) { l.SetVeridane(-1, withKey(8)); }),
                 {1, 2},
                 false,
                 true},
        ListCase{"set_on_empty_list_refused",
                 {},
                 false,
                 write([](List &l) { l.SetVeridane(0, withKey(8)); }),
                 {},
                 false,
                 true},
        ListCase{"changed_copy_not_written_back_changes_nothing",
                 {1, 2},
                 false,
                 write([](List &l) {
                     // A record that was read is the caller's own copy. Without a SetVeridane the
                     // changes are lost, and the modified flag stays false.
                     Record copy = l.GetVeridane(1);
                     copy.VeridaneID = 99;
                     copy.Inputs[0].Value = 1.5;
                 }),
                 {1, 2},
                 false},
        ListCase{"indexed_read_is_a_copy_too",
                 {1, 2},
                 false,
                 write([](List &l) { l[0].VeridaneID = 99; }),
                 {1, 2},
                 false},
        ListCase{
            "read_inside_the_list", {1, 2}, false, readAt(1), {1, 2}, false, false, withKey(2)},
        ListCase{"read_before_front_is_an_empty_record",
                 {1, 2},
                 false,
                 readAt(-1),
                 {1, 2},
                 false,
                 false,
                 Record{}},
        ListCase{"read_at_count_is_an_empty_record",
                 {1, 2},
                 true,
                 readAt(2),
                 {1, 2},
                 true,
                 false,
                 Record{}},
        ListCase{"read_of_empty_list_is_an_empty_record",
                 {},
                 false,
                 readAt(0),
                 {},
                 false,
                 false,
                 Record{}},
        ListCase{"sort_orders_by_key_without_setting_modified",
                 {3, 1, 2},
                 false,
                 write([](List &l) { l.Sort(); }),
                 {1, 2, 3},
                 false}),
    [](const auto &info) { return std::string(info.param.name); });

// Callers may read past the end without a check, so the fields of the answer must be empty, zero
// or unknown and not leftovers.
TEST(DeviceList, RecordOutsideTheListIsZeroFilled)
{
    const List list = listOf({1}, false);
    // The count is 1, so this is the first position behind the last record.
    const Record outside = list.GetVeridane(list.Count());
    EXPECT_TRUE(outside.ID.isEmpty());
    EXPECT_TRUE(outside.VeridaneID.isEmpty());
    EXPECT_TRUE(outside.State.isEmpty());
    EXPECT_TRUE(outside.TimeStamp.isEmpty());
    EXPECT_EQ(outside.NoControl, 0);
    EXPECT_EQ(outside.FW_Typ, tComputerTyp::ctUnknown);
    EXPECT_EQ(outside.FW_Language, tFirmwareLanguage::flUnknown);
    EXPECT_TRUE(outside.DataRAM.isEmpty());
    for (const auto &input : outside.Inputs) {
        EXPECT_TRUE(input.Value.isEmpty());
        EXPECT_TRUE(input.Status.isEmpty());
        EXPECT_FALSE(input.Active);
        EXPECT_EQ(input.HiHi, 0.0);
        EXPECT_EQ(input.Decimal, 0);
    }
}

// The list starts as 2, 1, a second 2 and a record without a key. Sorted it must be: no key, 1,
// "Device 2", "second".
TEST(DeviceList, SortKeepsTheOrderOfEqualKeysAndPutsMissingKeysFirst)
{
    List list = listOf({2, 1}, false);
    Record secondTwo = withKey(2);
    // The other name is what makes the two records with key 2 distinguishable after sorting.
    secondTwo.VeridaneName = QStringLiteral("second");
    list.Add(secondTwo);
    list.Add(Record{});

    list.Sort();

    EXPECT_TRUE(list[0].VeridaneID.isEmpty());
    EXPECT_EQ(list[1].VeridaneID, Variant(1));
    EXPECT_EQ(list[2].VeridaneName, Variant("Device 2"));
    EXPECT_EQ(list[3].VeridaneName, Variant("second"));
}

// The answer is a position in a Variant, and null when there is no such key, so callers have to
// test for null before using it as an index.
TEST(DeviceList, FindVeridaneAnswersThePositionOfTheFirstMatch)
{
    List list = listOf({10, 30, 20, 30}, false);
    EXPECT_EQ(list.FindVeridane(20), Variant(2));
    // Key 30 is at positions 1 and 3; the first one counts.
    EXPECT_EQ(list.FindVeridane(30), Variant(1));
    EXPECT_TRUE(list.FindVeridane(25).isNull());
    EXPECT_TRUE(List().FindVeridane(10).isNull());

    // The order is now 10, 20, 30, 30, so 20 moves from position 2 to 1 and the first 30 from 1 to
    // 2. Positions found earlier are no longer valid after a sort.
    list.Sort();
    EXPECT_EQ(list.FindVeridane(20), Variant(1));
    EXPECT_EQ(list.FindVeridane(30), Variant(2));
    // Neither searching nor sorting counts as a change of the list.
    EXPECT_FALSE(list.Modified());
}

TEST(DeviceList, FindVeridaneIsRightAfterAReloadInAnotherOrder)
{
    // A reload may add the same devices in an order that is not sorted.
    List list = listOf({1, 2, 3}, false);
    list.ReleaseAllItems();
    for (const int key : {3, 1, 2}) {
        list.Add(withKey(key));
    }
    // A search that relied on sorted keys would fail here: looking for 3 in 3, 1, 2 it would start
    // at the 1 in the middle, go on to the right and miss position 0.
    EXPECT_EQ(list.FindVeridane(3), Variant(0));
    EXPECT_EQ(list.FindVeridane(1), Variant(1));
    EXPECT_EQ(list.FindVeridane(2), Variant(2));
}

// The same template with the desktop's record type, to show that copying, searching and reading
// outside the list do not depend on the service's record.
TEST(DesktopDeviceList, HoldsDesktopRecordsByValue)
{
    TVeridanesList<desktop::RVeridane> list;
    desktop::RVeridane record;
    record.VeridaneID = 12;
    record.VeridaneBild = QByteArray("\x89PNG", 4);
    record.Inputs[7].Value = QStringLiteral("---");
    list.Add(record);

    // The index operator gives a copy as well, so the new State reaches the list just through
    // SetVeridane.
    desktop::RVeridane copy = list[0];
    EXPECT_EQ(copy, record);
    copy.State = QStringLiteral("Online");
    EXPECT_TRUE(list[0].State.isEmpty());
    list.SetVeridane(0, copy);
    EXPECT_EQ(list[0].State, Variant("Online"));
    EXPECT_EQ(list.FindVeridane(12), Variant(0));
    // One position past the end: the empty record has the desktop's type here.
    EXPECT_EQ(list[1], desktop::RVeridane{});
}

// The entries refer to objects that belong to someone else. The list must not delete them, and it
// must not keep a dangling pointer when their owner does.
TEST(ComponentsList, RefersToLinkObjectsWithoutOwningThem)
{
    auto timer = std::make_unique<QTimer>();
    service::TVeridanesComponentsList list;
    service::RVeridaneComponents components;
    components.VeridaneID = 4;
    components.tiReconnect = timer.get();
    components.ReceivedText << QStringLiteral("line");
    list.Add(components);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    timer->setInterval(30000); // still alive: the list did not free it

    // The same entry goes in again after the Clear, and its pointer still leads to the living
    // timer.
    list.Add(components);
    EXPECT_EQ(list[0].tiReconnect.data(), timer.get());
    EXPECT_EQ(list[0].ReceivedText, QStringList{QStringLiteral("line")});
    timer.reset();
    // The reference turned null by itself when the owner destroyed the timer, so users of the list
    // can test for null before they use it.
    EXPECT_TRUE(list[0].tiReconnect.isNull());
}

} // namespace
