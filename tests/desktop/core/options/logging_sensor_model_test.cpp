/*
 * Tests the sensor event log: the text of its columns, the time range, and deletions that last
 * only after commit(). SetUp() stores four events on two devices. Over the whole of March the
 * newest-first grid shows the open event in row 0, the one across midnight in row 1, the
 * device-level one in row 2 and that of 2 March in row 3. The model asks a function for the
 * current time, which lets a test set the duration of an open event.
 */
#include "desktop/core/options/logging_sensor_model.h"
#include "log_rows.h"

#include <gtest/gtest.h>

using namespace desktop;
using testing_support::at;

namespace {

class LoggingSensorModel : public ::testing::Test, protected testing_support::LogRows
{
protected:
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        addDevice(2, "Teich");
        renameInput(1, 3, "pH");
        // Must follow addDevice(), since the settings rows come into being with the device. The
        // event on this input then has no name to show.
        dropInput(2, 5);
        addSensorEvent(1, 0, 1, at(3, 10, 8), at(3, 10, 9));  // device-level
        addSensorEvent(1, 3, 2, at(3, 10, 23), at(3, 11, 1)); // across midnight
        addSensorEvent(2, 5, 5, at(3, 11, 6));                // open, no settings row
        addSensorEvent(2, 1, 7, at(3, 2, 6), at(3, 2, 7));    // out of range
    }
    std::unique_ptr<TLoggingSensorModel> model()
    {
        // The lambda captures the fixture and not a copy of now, so a test can move the clock
        // after the model is made. The model must not outlive the fixture.
        return std::make_unique<TLoggingSensorModel>(fixture.database(), [this] { return now; });
    }
    static QString text(const TLoggingSensorModel &m, int row, int column)
    {
        return m.index(row, column).data().toString();
    }
    QDateTime now = at(3, 12, 7, 30);
};

} // namespace

TEST_F(LoggingSensorModel, ColumnsOfEachEvent)
{
    auto m = model();
    ASSERT_EQ(m->open(at(3, 10, 0), at(3, 11, 23, 59, 59)), "");
    ASSERT_EQ(m->rowCount(), 3);
    using C = TLoggingSensorModel;

    // Newest first: the open event of device 2.
    EXPECT_EQ(text(*m, 0, C::DeviceColumn), "Teich");
    EXPECT_EQ(text(*m, 0, C::SensorColumn), ""); // its settings row is gone
    EXPECT_EQ(text(*m, 0, C::TypeColumn), "Alarm Sensor (Hardware)");
    EXPECT_EQ(text(*m, 0, C::GoesColumn), "");
    // From 11 March 06:00:00 to now, 12 March 07:30:00, is 25 h 30 min: one day and 01:30:00.
    EXPECT_EQ(text(*m, 0, C::DurationColumn), "1 d, 01:30:00");
    now = now.addSecs(60); // an open event grows with the clock
    // The model was not opened again, so the duration is worked out when the cell is read.
    EXPECT_EQ(text(*m, 0, C::DurationColumn), "1 d, 01:31:00");

    EXPECT_EQ(text(*m, 1, C::DeviceColumn), "Aquarium");
    EXPECT_EQ(text(*m, 1, C::SensorColumn), "Eingang 3, pH");
    EXPECT_EQ(text(*m, 1, C::TypeColumn), "unterer Alarm (Software)");
    EXPECT_EQ(text(*m, 1, C::DurationColumn), "0 d, 02:00:00");
    EXPECT_TRUE(text(*m, 1, C::ComesColumn).endsWith(" 23:00:00"));
    EXPECT_TRUE(text(*m, 1, C::GoesColumn).endsWith(" 01:00:00"));

    // A device-level event shows "Offline" as sensor, whatever its type.
    EXPECT_EQ(text(*m, 2, C::SensorColumn), "Offline");
    EXPECT_EQ(text(*m, 2, C::TypeColumn), "oberer Alarm (Software)");
    EXPECT_EQ(text(*m, 2, C::DurationColumn), "0 d, 01:00:00");
}

TEST(SensorEventType, Texts)
{
    EXPECT_EQ(SensorEventTypeText(0), "Offline");
    EXPECT_EQ(SensorEventTypeText(3), "obere Warnung (Software)");
    EXPECT_EQ(SensorEventTypeText(4), "untere Warnung (Software)");
    EXPECT_EQ(SensorEventTypeText(6), "Regelung nach oben (+) (Hardware)");
    // A number without a text gives an empty string, not an error.
    EXPECT_EQ(SensorEventTypeText(8), "");
}

TEST_F(LoggingSensorModel, PruningDeletesExactlyTheChosenRows)
{
    {
        auto m = model();
        ASSERT_EQ(m->open(at(3, 1, 0), at(3, 31, 0)), "");
        ASSERT_EQ(m->rowCount(), 4);
        EXPECT_TRUE(m->deleteRows({1, 3}).ok());
        m->rollback();
    }
    // After the rollback all four events are still there.
    EXPECT_EQ(count("LOGGING_SENSOR"), 4);

    auto m = model();
    ASSERT_EQ(m->open(at(3, 1, 0), at(3, 31, 0)), "");
    const DeleteRowsResult result = m->deleteRows({1, 3}); // across midnight, out-of-range one
    EXPECT_EQ(result.deleted, 2);
    ASSERT_TRUE(m->commit().stored());

    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    const fb::Rows left =
        tr.query("SELECT VERIDANE_ID, EINGANG_ID, TYP FROM LOGGING_SENSOR ORDER BY KOMMT");
    // By coming time the device-level event of 10 March is first and the open one of 11 March
    // second.
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0], (fb::Row{1, 0, 1}));
    EXPECT_EQ(left[1], (fb::Row{2, 5, 5}));
}

TEST_F(LoggingSensorModel, EventGoneElsewhereCountsAsMissing)
{
    auto m = model();
    ASSERT_EQ(m->open(at(3, 1, 0), at(3, 31, 0)), "");
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        tr.execute("DELETE FROM LOGGING_SENSOR WHERE TYP = 5");
        tr.commit();
    }
    // Row 0 is the open event with TYP 5, the one just removed.
    const DeleteRowsResult result = m->deleteRows({0});
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(result.missing, 1);
    // Though nothing was deleted here, the missing row leaves the grid: 4 become 3.
    EXPECT_EQ(m->rowCount(), 3);
}

TEST_F(LoggingSensorModel, RangeTakesTheComingTimeWithBothEnds)
{
    addSensorEvent(1, 4, 3, at(3, 20, 6), at(3, 20, 7));         // comes on "Von:"
    addSensorEvent(1, 4, 4, at(3, 21, 6));                       // comes on "Bis:"
    addSensorEvent(1, 4, 5, at(3, 20, 5, 59, 59), at(3, 20, 8)); // came before, went within
    addSensorEvent(1, 4, 6, at(3, 21, 6, 0, 1));                 // a second too late
    auto m = model();
    ASSERT_EQ(m->open(at(3, 20, 6), at(3, 21, 6)), "");
    // Only KOMMT decides. The events that came at exactly 06:00:00 on either day are in; 05:59:59
    // is out although that event ended within the range, and so is 06:00:01.
    ASSERT_EQ(m->rowCount(), 2);
    using C = TLoggingSensorModel;
    EXPECT_EQ(text(*m, 0, C::TypeColumn), "untere Warnung (Software)");
    EXPECT_TRUE(text(*m, 0, C::ComesColumn).endsWith(" 06:00:00"));
    EXPECT_EQ(text(*m, 1, C::TypeColumn), "obere Warnung (Software)");
    EXPECT_EQ(text(*m, 1, C::DurationColumn), "0 d, 01:00:00");
}
