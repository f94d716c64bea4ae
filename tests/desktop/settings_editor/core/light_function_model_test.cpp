/*
 * Tests the tree model that shows light functions as top rows with their points beneath them, fed
 * from two flat tables. lightSnapshot() gives each point a start time that names its function and
 * point, so a row under the wrong parent is noticed at once. The tests decode that snapshot, hand
 * both tables to the model by pointer, and then read or edit through model indexes. Edits are
 * checked in the tables as well as in the model, because the tables hold the data.
 */
#include "desktop/settings_editor/core/light_function_model.h"
#include "snapshot_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace settings_editor;
using namespace SettingsVeridaneV26_V27I;
using settings_editor_test::Snapshot;

// Point j of function k starts at k:0j, so every detail row tells whose it is.
Snapshot lightSnapshot()
{
    Snapshot snapshot(11);
    // Functions and points are counted from 1 here, as in the block and offset tables; the model's
    // rows start at 0.
    for (int k = 1; k <= 24; ++k) {
        const int element = *RegelDataBlocks::Lichtfunktion.at(k);
        for (int j = 1; j <= rLichtfunktion::PointCount; ++j) {
            // Seconds since midnight. Function 5, point 7 gives 5 * 3600 + 7 * 60 = 18420, which
            // is 05:07; function 24 wraps to hour 0.
            snapshot.image.setSingle(element + *rLichtfunktion::Startzeit.at(j),
                                     static_cast<float>((k % 24) * 3600 + j * 60));
            snapshot.image.setByte(element + *rLichtfunktion::Ein_Proz.at(j),
                                   static_cast<quint8>(j));
        }
    }
    return snapshot;
}

// Finds a column by its caption, so the tests do not depend on the column order. Returns -1 when
// no column has that caption.
int columnOf(const LightFunctionModel &model, const QString &caption)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString() == caption)
            return column;
    }
    return -1;
}

TEST(LightFunctionModel, EveryFunctionHasItsTwelvePointsBeneathIt)
{
    // Declared before the model, which keeps pointers to its tables and so must be destroyed
    // first.
    SnapshotTables tables = lightSnapshot().decode();
    LightFunctionModel model;
    model.setTables(&tables.lightFunction, &tables.lightPoints);
    ASSERT_EQ(model.rowCount(), 24);
    const int start = columnOf(model, QStringLiteral("Startzeit"));
    const int label = columnOf(model, QStringLiteral("Bezeichnung"));
    ASSERT_GE(start, 0);
    ASSERT_GE(label, 0);
    for (int k = 1; k <= 24; ++k) {
        // Children hang beneath the index of column 0, which is also the one parent() has to
        // return below.
        const QModelIndex function = model.index(k - 1, 0);
        EXPECT_EQ(function.data().toString(), QString::number(k));
        EXPECT_EQ(model.index(k - 1, label).data().toString(), QStringLiteral("L104.%1").arg(k));
        // The function's own row shows no point values.
        EXPECT_TRUE(model.index(k - 1, start).data().toString().isEmpty());
        ASSERT_EQ(model.rowCount(function), 12) << k;
        for (int j = 1; j <= 12; ++j) {
            const QModelIndex point = model.index(j - 1, 0, function);
            EXPECT_EQ(model.parent(point), function);
            EXPECT_EQ(point.data().toString(), QString::number(j));
            // Compares hours and minutes, both padded to two digits, and leaves open what follows
            // them.
            EXPECT_TRUE(model.index(j - 1, start, function)
                            .data()
                            .toString()
                            .startsWith(QStringLiteral("%1:%2")
                                            .arg(k % 24, 2, 10, QLatin1Char('0'))
                                            .arg(j, 2, 10, QLatin1Char('0'))))
                << k << "." << j;
            // The reverse of the function's row: a point shows no label of its own.
            EXPECT_TRUE(model.index(j - 1, label, function).data().toString().isEmpty());
            EXPECT_EQ(model.rowCount(point), 0);
        }
    }
}

TEST(LightFunctionModel, EditsReachThePointOfTheirFunctionOnly)
{
    SnapshotTables tables = lightSnapshot().decode();
    LightFunctionModel model;
    model.setTables(&tables.lightFunction, &tables.lightPoints);
    const int on = columnOf(model, QStringLiteral("Ein [%]"));
    const int label = columnOf(model, QStringLiteral("Bezeichnung"));
    ASSERT_GE(on, 0);
    // Row 23 is function 24 and row 4 beneath it is point 5, the pair the loop below looks for in
    // the table.
    const QModelIndex function = model.index(23, 0);
    const QModelIndex point = model.index(4, on, function);
    EXPECT_FALSE(model.setData(point, 42)); // browsing is read-only
    EXPECT_FALSE(model.flags(point) & Qt::ItemIsEditable);

    model.setEditable(true);
    // Set up before the refused value of 101, so the count of 1 further down also shows that a
    // refusal sends no signal.
    QSignalSpy edited(&model, &LightFunctionModel::edited);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.flags(point) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(4, 0, function)) & Qt::ItemIsEditable); // its number
    EXPECT_FALSE(model.flags(model.index(23, on)) & Qt::ItemIsEditable);         // no point here
    EXPECT_FALSE(model.setData(point, 101));                                     // 0..100
    ASSERT_TRUE(model.setData(point, 42));
    EXPECT_EQ(edited.size(), 1);
    ASSERT_FALSE(changed.isEmpty());
    // The changed index must carry its parent; without it a view would refresh a top row and leave
    // the point's old value on screen.
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().parent(), function);
    EXPECT_EQ(point.data().toString(), QStringLiteral("42"));
    // Goes through the whole flat table, because a wrong row calculation would mark the same point
    // of another function as edited.
    for (int row = 0; row < tables.lightPoints.rowCount(); ++row) {
        const bool target = tables.lightPoints.value(row, QStringLiteral("VorgangKopf")) == 24 &&
                            tables.lightPoints.value(row, QStringLiteral("Vorgang")) == 5;
        EXPECT_EQ(tables.lightPoints.isEdited(row, QStringLiteral("Ein_Proz")), target) << row;
    }
    // A label edit goes to the other table, where the row is the function's own.
    ASSERT_TRUE(model.setData(model.index(23, label), QStringLiteral("Mondlicht")));
    EXPECT_EQ(tables.lightFunction.value(23, QStringLiteral("Bezeichnung")),
              QStringLiteral("Mondlicht"));
    EXPECT_EQ(edited.size(), 2);
}

} // namespace
