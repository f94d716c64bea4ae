/*
 * Puts two tables side by side that choose sockets in differently named columns, couples them
 * through one shared socket table, and edits them through their models as a user would. The setup
 * fills the socket table and the rows, hands both to the shared object, and then connects the
 * models to it. A typed percentage goes from the model to the shared working copy and from there
 * to the rows of both tables on the same socket, while the loaded socket table stays as the
 * baseline to compare with.
 */
#include "desktop/settings_editor/core/settings_table_model.h"
#include "desktop/settings_editor/core/socket_percents.h"
#include "shared/settings_layout.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace settings_editor;
using namespace SettingsVeridaneV26_V27I;

// A table whose rows choose a socket in `socketColumn` and show its on and off percentages.
SettingsTable socketTable(const char *socketColumn, const char *on, const char *off)
{
    // The socket column comes first and the two percentages follow in the order on, off, so the
    // tests address them as columns 0, 1 and 2.
    ColumnSpec socket{QString::fromLatin1(socketColumn), QString(), CellKind::Socket};
    std::vector<ColumnSpec> columns{socket};
    for (const auto &[name, field] : {std::pair{on, rDosen::ValueOn}, {off, rDosen::ValueOff}}) {
        ColumnSpec percent{QString::fromLatin1(name), QString(), CellKind::Percent};
        percent.min = 0;
        percent.max = 100;
        // Ties the percentage to the column that picks the socket; the tables name that column
        // differently, so the link goes by its name.
        percent.socketOf = socket.name;
        percent.socketField = field;
        columns.push_back(percent);
    }
    return SettingsTable(columns);
}

class SharedSockets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 150 lies above the column's maximum of 100 but fits in a byte: a loaded value is shown
        // as it is, without being cut to the range.
        for (const auto &[entry, on, off] : {std::tuple{3, 150, 10}, {5, 20, 30}}) {
            loaded.setByte(*tDosen::EntryOffset(entry) + rDosen::ValueOn, quint8(on));
            loaded.setByte(*tDosen::EntryOffset(entry) + rDosen::ValueOff, quint8(off));
        }
        // Sensor processes on sockets 3, 5 and 3, and current simulations on 3 and 40, the
        // last one decoded from a byte that names no socket.
        sensor.appendRow({3, 150, 10});
        sensor.appendRow({5, 20, 30});
        sensor.appendRow({3, 150, 10});
        current.appendRow({3, 150, 10});
        current.appendRow({40, QVariant(), QVariant()});
        // The rows are in place before the reset, which takes both tables by pointer; the models
        // are connected to the shared object afterwards.
        shared.reset(loaded, {&sensor, &current});
        for (auto &[model, table] : {std::pair{&sensorModel, &sensor}, {&currentModel, &current}}) {
            model->setTable(table);
            model->setSockets(&shared);
            model->setEditable(true);
        }
    }

    // Stays as loaded throughout; typed values go to the working copy inside `shared`.
    tDosen loaded;
    SettingsTable sensor = socketTable("Dose", "Ein_Proz", "Aus_Proz");
    SettingsTable current = socketTable("Dose_Ebbe", "Ein_Ebbe_Proz", "Aus_Ebbe_Proz");
    SocketPercents shared;
    SettingsTableModel sensorModel;
    SettingsTableModel currentModel;
};

TEST_F(SharedSockets, ATypedPercentShowsInEveryRowOnItsSocket)
{
    QSignalSpy repainted(&currentModel, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(sensorModel.setData(sensorModel.index(0, 1), 55));

    EXPECT_EQ(sensor.value(2, QStringLiteral("Ein_Proz")).toInt(), 55);
    EXPECT_EQ(current.value(0, QStringLiteral("Ein_Ebbe_Proz")).toInt(), 55);
    // One signal is enough: of the two rows in this table just row 0 is on socket 3, so the change
    // is reported for that one cell.
    ASSERT_EQ(repainted.size(), 1);
    EXPECT_EQ(repainted[0][0].value<QModelIndex>(), currentModel.index(0, 1));
    // The off value, the other socket and the row without a socket stay as they were.
    EXPECT_EQ(current.value(0, QStringLiteral("Aus_Ebbe_Proz")).toInt(), 10);
    EXPECT_EQ(sensor.value(1, QStringLiteral("Ein_Proz")).toInt(), 20);
    EXPECT_FALSE(current.value(1, QStringLiteral("Ein_Ebbe_Proz")).isValid());
    EXPECT_EQ(shared.working().byte(*tDosen::EntryOffset(3) + rDosen::ValueOn), 55);
    EXPECT_EQ(loaded.byte(*tDosen::EntryOffset(3) + rDosen::ValueOn), 150);
}

TEST_F(SharedSockets, ARowMovedToASocketShowsWhatWasTypedForIt)
{
    ASSERT_TRUE(sensorModel.setData(sensorModel.index(0, 2), 44));
    // The typing row leaves socket 3: its value stays what socket 3 holds.
    ASSERT_TRUE(sensorModel.setData(sensorModel.index(0, 0), 5));
    // Socket 5 was loaded with 20 and 30, so the moved row shows 30 and no longer the typed 44.
    EXPECT_EQ(sensor.value(0, QStringLiteral("Aus_Proz")).toInt(), 30);
    ASSERT_TRUE(sensorModel.setData(sensorModel.index(1, 0), 3));
    // The on value of socket 3 was not typed, so it is still the loaded 150 next to the typed 44.
    EXPECT_EQ(sensor.value(1, QStringLiteral("Ein_Proz")).toInt(), 150);
    EXPECT_EQ(sensor.value(1, QStringLiteral("Aus_Proz")).toInt(), 44);
    ASSERT_TRUE(currentModel.setData(currentModel.index(1, 0), 3));
    EXPECT_EQ(current.value(1, QStringLiteral("Aus_Ebbe_Proz")).toInt(), 44);
}

TEST_F(SharedSockets, APercentOfARowWithoutASocketStaysInItsRow)
{
    // Row 1 holds socket 40, which has no entry to share, so 66 must reach neither the other table
    // nor the working copy.
    ASSERT_TRUE(currentModel.setData(currentModel.index(1, 1), 66));
    EXPECT_EQ(current.value(1, QStringLiteral("Ein_Ebbe_Proz")).toInt(), 66);
    for (int row = 0; row < sensor.rowCount(); ++row)
        EXPECT_NE(sensor.value(row, QStringLiteral("Ein_Proz")).toInt(), 66);
    EXPECT_EQ(shared.working(), loaded);
}

// A new snapshot starts from its own socket table, whatever was typed before.
TEST_F(SharedSockets, ResetForgetsWhatWasTyped)
{
    ASSERT_TRUE(sensorModel.setData(sensorModel.index(0, 1), 55));
    shared.reset(loaded, {&sensor, &current});
    // Moving row 1 to socket 3 makes it read the shared entry again: 150 as loaded, not the 55
    // typed before the reset.
    ASSERT_TRUE(sensorModel.setData(sensorModel.index(1, 0), 3));
    EXPECT_EQ(sensor.value(1, QStringLiteral("Ein_Proz")).toInt(), 150);
}

} // namespace
