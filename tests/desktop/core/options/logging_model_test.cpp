/*
 * Tests the message log model on a database: which rows a time range loads, in what order, and
 * that deletions leave the grid at once but the table only with commit(). SetUp() stores five
 * messages whose IDs rise with their times, so over the whole of March the newest-first grid holds
 * ID 5 in row 0 and ID 1 in row 4. The tests delete by these row numbers and check the table
 * through a second attachment.
 */
#include "desktop/core/options/logging_model.h"
#include "log_rows.h"

#include <gtest/gtest.h>

using namespace desktop;
using testing_support::at;

namespace {

class LoggingModel : public ::testing::Test, protected testing_support::LogRows
{
protected:
    // IDs 2 and 4 lie exactly on the ends of the range 10 March 00:00:00 to 11 March 00:00:00, IDs
    // 1 and 5 one second outside it.
    void SetUp() override
    {
        addLogging(1, at(3, 9, 23, 59, 59), "before");
        addLogging(2, at(3, 10, 0, 0, 0), "first");
        addLogging(3, at(3, 10, 12, 0, 0), "middle");
        addLogging(4, at(3, 11, 0, 0, 0), "last");
        addLogging(5, at(3, 11, 0, 0, 1), "after");
    }
    static QStringList messages(const TLoggingModel &model)
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            list << model.index(row, 2).data().toString();
        return list;
    }
};

} // namespace

TEST_F(LoggingModel, RangeIsInclusiveAndNewestFirst)
{
    TLoggingModel model(fixture.database());
    ASSERT_EQ(model.open(at(3, 10, 0), at(3, 11, 0)), "");
    EXPECT_EQ(messages(model), (QStringList{"last", "middle", "first"}));
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Datum / Zeit");
    EXPECT_EQ(model.index(0, 1).data().toString(), "PC1");
    EXPECT_TRUE(model.index(0, 0).data().toString().endsWith(" 00:00:00"));

    model.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isOpen());
    // A closed model can be opened again, and a range without rows is no error.
    ASSERT_EQ(model.open(at(3, 12, 0), at(3, 13, 0)), "");
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(LoggingModel, DeletionsStayPendingUntilCommit)
{
    {
        TLoggingModel model(fixture.database());
        ASSERT_EQ(model.open(at(3, 1, 0), at(3, 31, 0)), "");
        // Row 0 is named twice but counted once. The numbers mean the grid as it was before the
        // call: 0 is "after", 4 is "before".
        const DeleteRowsResult result = model.deleteRows({0, 4, 0});
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(result.deleted, 2);
        EXPECT_EQ(messages(model), (QStringList{"last", "middle", "first"}));
        EXPECT_EQ(count("LOGGING"), 5); // not yet visible to others
        model.rollback();
        EXPECT_FALSE(model.isActive());
    }
    EXPECT_EQ(count("LOGGING"), 5);
    {
        // Destroyed without OK: the same as cancel.
        TLoggingModel model(fixture.database());
        ASSERT_EQ(model.open(at(3, 1, 0), at(3, 31, 0)), "");
        model.deleteRows({1, 2});
    }
    EXPECT_EQ(count("LOGGING"), 5);

    TLoggingModel model(fixture.database());
    ASSERT_EQ(model.open(at(3, 1, 0), at(3, 31, 0)), "");
    EXPECT_EQ(model.deleteRows({1, 3}).deleted, 2); // "last" and "first"
    ASSERT_TRUE(model.commit().stored());
    EXPECT_FALSE(model.isActive());

    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    const fb::Rows left = tr.query("SELECT ID FROM LOGGING ORDER BY ID");
    // Rows 1 and 3 were IDs 4 and 2, so 1, 3 and 5 remain.
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(left[0][0].toInt(), 1);
    EXPECT_EQ(left[1][0].toInt(), 3);
    EXPECT_EQ(left[2][0].toInt(), 5);
}

TEST_F(LoggingModel, RowDeletedElsewhereIsReportedAsMissing)
{
    TLoggingModel model(fixture.database());
    ASSERT_EQ(model.open(at(3, 1, 0), at(3, 31, 0)), "");
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        tr.execute("DELETE FROM LOGGING WHERE ID = 3");
        tr.commit();
    }
    // The model loaded ID 3 before the other attachment deleted it, so its own deletion finds
    // nothing there.
    const DeleteRowsResult result = model.deleteRows({2, 3}); // "middle" (gone), "first"
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(result.missing, 1);
    EXPECT_EQ(result.error, "");
    // The missing row leaves the grid as well, together with the one deleted here.
    EXPECT_EQ(messages(model), (QStringList{"after", "last", "before"}));
}
