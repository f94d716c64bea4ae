#include "desktop/core/options/values_model.h"
#include "log_rows.h"

#include <gtest/gtest.h>

using namespace desktop;
using testing_support::at;

// The real limit against a generated table: one row more than the limit is refused, exactly
// the limit loads.
TEST(ValuesRowLimit, FiveHundredThousandRows)
{
    testing_support::LogRows rows;
    rows.addDevice(1, "Aquarium");
    {
        fb::Transaction tr = rows.fixture.database().begin();
        tr.execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                   "WHILE (I < 500001) DO BEGIN "
                   "INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1) "
                   "VALUES (1, DATEADD(:I SECOND TO TIMESTAMP '2026-01-01 00:00:00'), :I); "
                   "I = I + 1; END END");
        tr.commit();
    }
    const QDateTime from = at(1, 1, 0);
    const QDateTime to = at(12, 31, 23, 59, 59);
    TValuesModel model(rows.fixture.database());
    EXPECT_EQ(model.load(1, from, to), TValuesModel::LoadResult::TooManyRows);
    EXPECT_EQ(model.rowCount(), 0);

    // The newest row is one second past 500,000 seconds from the start.
    const QDateTime lastButOne = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(499999);
    EXPECT_EQ(model.load(1, from, lastButOne), TValuesModel::LoadResult::Loaded);
    EXPECT_EQ(model.rowCount(), 500000);
    model.rollback();
}
