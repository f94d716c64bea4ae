/*
 * Checks the path of a comment from a clicked point to its stored row and back to the chart. The
 * editor first turns a tag and a point index into a target naming device, input, time and present
 * text; storing that target writes to the database and updates the point in the view. The fixture
 * commits its rows before the view loads them, so a test that adds rows has to load again. A
 * target can outlive its row, and storing has to cope with that.
 */
#include "desktop/core/charts/comment_edit.h"
#include "test_environment.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace desktop::charts;
using testing_support::TestDatabase;

namespace {

QDateTime at(int minute, int second = 0)
{
    return QDateTime(QDate(2026, 5, 10), QTime(10, minute, second));
}

const TimeRange morning{at(0), at(59, 59)};
// The tag is the device times ten plus the input.
constexpr int tag = 23; // device 2, input 3

// Device 2 with input 3: rows at 10:00 (no comment), 10:10 ("Futter") and 10:20 (a stored
// empty text).
class CommentEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT, GERAETE_TYP) VALUES (2, TRUE, 'Becken', 0, "
                                  "'127.0.0.1', 4001, 0)"));
        // The first entry binds SQL NULL, the last a text without characters. The two are stored
        // differently but have to look the same to the editor.
        const QVariant texts[] = {QVariant::fromValue(nullptr), QStringLiteral("Futter"),
                                  QString()};
        for (int i = 0; i < 3; ++i)
            tr.execute(QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
                                      "INPUT3, TEXT3) VALUES (2, ?, ?, ?)"),
                       {at(i * 10), 7.0 + i, texts[i]});
        tr.commit();
        // Three rows on 1000 columns are kept one by one, so point indices 0, 1 and 2 are the rows
        // at 10:00, 10:10 and 10:20.
        view.load({2}, morning, 1000);
    }
    void deleteRow(const QDateTime &time)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("DELETE FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = 2 AND "
                                  "DATUM_ZEIT = ?"),
                   {time});
        tr.commit();
    }

    // The order of these members matters: each is built from those above it and destroyed before
    // them.
    TestDatabase fixture;
    ChartData data{fixture.database()};
    ChartView view{data};
    CommentEditor editor{data, view};
};

} // namespace

TEST_F(CommentEditorTest, APointNamesItsRowAndItsComment)
{
    struct Case
    {
        const char *name;
        int index;
        QDateTime at;
        QString existing;
    };
    const Case cases[] = {
        {"no comment", 0, at(0), {}},
        {"a comment", 1, at(10), "Futter"},
        {"a stored empty text offers to add", 2, at(20), {}},
    };
    for (const Case &c : cases) {
        const std::optional<CommentTarget> target = editor.target(tag, c.index);
        ASSERT_TRUE(target) << c.name;
        EXPECT_EQ(target->device, 2) << c.name;
        EXPECT_EQ(target->input, 3) << c.name;
        EXPECT_EQ(target->at, c.at) << c.name;
        EXPECT_EQ(target->x, chartX(c.at)) << c.name;
        EXPECT_EQ(target->existing, c.existing) << c.name;
    }
}

TEST_F(CommentEditorTest, NoTargetOutsideTheSeries)
{
    // Three points make 2 the last valid index. The tags further down split the same way as above:
    // 93 would be input 3 of device 9.
    EXPECT_EQ(editor.target(tag, 3), std::nullopt);
    EXPECT_EQ(editor.target(tag, -1), std::nullopt);
    EXPECT_EQ(editor.target(20, 0), std::nullopt); // input 0
    EXPECT_EQ(editor.target(24, 0), std::nullopt); // input 4 has no points
    EXPECT_EQ(editor.target(93, 0), std::nullopt); // a device not loaded
}

TEST_F(CommentEditorTest, StoredAndRemovedInTheDatabaseAndOnThePoint)
{
    const CommentTarget first = *editor.target(tag, 0);
    ASSERT_TRUE(editor.store(first, QStringLiteral("Wasserwechsel")));
    EXPECT_EQ(data.comment(2, 3, at(0)), "Wasserwechsel");
    EXPECT_EQ(view.points(tag).comments.value(chartX(at(0))), "Wasserwechsel");
    EXPECT_EQ(editor.target(tag, 0)->existing, "Wasserwechsel");

    const CommentTarget second = *editor.target(tag, 1);
    // Storing an empty text removes the comment. The row stays, so reading it back gives an empty
    // text, not a missing value.
    ASSERT_TRUE(editor.store(second, QString()));
    EXPECT_EQ(data.comment(2, 3, at(10)), QString());
    EXPECT_FALSE(view.points(tag).comments.contains(chartX(at(10))));
    // Only the new comment at 10:00 is left; the empty text at 10:20 does not count as a mark.
    EXPECT_EQ(commentMarks(view.points(tag)).size(), 1);
}

TEST_F(CommentEditorTest, ARowGoneMeanwhileIsRefusedAndThePointKeepsItsMark)
{
    const CommentTarget target = *editor.target(tag, 1);
    // The target is taken before the row goes, as when another program deletes it while the text
    // is being typed.
    deleteRow(at(10));
    EXPECT_FALSE(editor.store(target, QStringLiteral("zu spät")));
    EXPECT_EQ(view.points(tag).comments.value(chartX(at(10))), "Futter");
    // No value at all means that the row is missing, unlike the empty text of a row without a
    // comment.
    EXPECT_FALSE(data.comment(2, 3, at(10)).has_value());
}

TEST_F(CommentEditorTest, InAViewPerColumnAnExtremeReachesItsRow)
{
    // Twenty rows in one column: its first and last row and its extremes between them.
    {
        fb::Transaction tr = fixture.database().begin();
        for (int i = 0; i < 20; ++i)
            tr.execute(QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
                                      "INPUT3) VALUES (2, ?, ?)"),
                       {at(30).addSecs(i * 10), double(i % 7)});
        tr.commit();
    }
    const TimeRange column{at(30), at(35)};
    // With a single column the 20 rows, from 10:30:00 to 10:33:10, have to be reduced.
    view.load({2}, column, 1);
    ASSERT_TRUE(view.isReduced(2));
    const SeriesPoints &points = view.points(tag);
    ASSERT_GE(points.x.size(), 3);
    EXPECT_EQ(points.x[0], chartX(at(30))); // the column's first row
    const std::optional<CommentTarget> row = editor.target(tag, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->at, at(30));

    // The highest value, 6, first stored at 10:31:00.
    const int highest = int(std::find(points.y.cbegin(), points.y.cend(), 6.0) - points.y.cbegin());
    ASSERT_LT(highest, points.y.size());
    const std::optional<CommentTarget> extreme = editor.target(tag, highest);
    ASSERT_TRUE(extreme);
    EXPECT_EQ(extreme->at, at(31));
    EXPECT_EQ(extreme->existing, QString());
    ASSERT_TRUE(editor.store(*extreme, QStringLiteral("Spitze")));
    EXPECT_EQ(data.comment(2, 3, at(31)), "Spitze");
    // A mark needs a point at exactly the comment's x, so this also shows that the extreme now
    // stands at the time of its row.
    EXPECT_EQ(commentMarks(view.points(tag)),
              (QList<CommentMark>{{chartX(at(31)), 6, QStringLiteral("Spitze")}}));
}
