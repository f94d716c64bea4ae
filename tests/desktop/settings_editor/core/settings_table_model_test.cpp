/*
 * Checks how a Qt table model presents and edits a SettingsTable, together with the two functions
 * that turn day fractions into text and back. The model works on the table through a pointer, so a
 * change made with setData can be read from the table itself, and a change to a column's limits in
 * the table counts for the model's next edit. An edit has to pass two gates: the model must be
 * switched to editable, and the value must fit the column's rules. Times are held as fractions of
 * a day throughout, so 0.25 stands for 06:00:00.
 */
#include "desktop/settings_editor/core/settings_table_model.h"
#include "desktop/settings_editor/core/time_text.h"

#include <QSignalSpy>
#include <QTime>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace settings_editor;

// Builds one row under six columns. The tests address the columns by position, 0 for the number up
// to 5 for the socket, so a column inserted or moved here shifts the meaning of their indices.
SettingsTable table()
{
    ColumnSpec number{QStringLiteral("Vorgang"), QStringLiteral("Vorgang"), CellKind::Number};
    number.readOnly = true;
    ColumnSpec text{QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung"), CellKind::Text};
    text.maxLength = 30;
    ColumnSpec mode{QStringLiteral("Regelart"), QStringLiteral("Regelart"), CellKind::Byte};
    mode.items = {QStringLiteral("Aus"), QStringLiteral("Täglich"), QStringLiteral("Wöchentlich")};
    ColumnSpec time{QStringLiteral("Beginn"), QStringLiteral("Beginn"), CellKind::Time};
    ColumnSpec ph{QStringLiteral("Sommer_Tag"), QStringLiteral("pH am Tag"), CellKind::Float};
    ph.format = QStringLiteral("0.00");
    ph.min = 3;
    ph.max = 13;
    ph.expert = true;
    ColumnSpec socket{QStringLiteral("Dose"), QStringLiteral("Dose"), CellKind::Socket};
    SettingsTable t({number, text, mode, time, ph, socket});
    // Values follow the column order. The 2 is a zero-based index into the mode items and so shows
    // the third one; 0.75 of a day shows as 18:00:00.
    t.appendRow({1, QStringLiteral("Pumpe"), 2, 0.75, 7.1f, 3});
    return t;
}

TEST(SettingsTableModelTest, DisplayTextsAndEditRoles)
{
    SettingsTable t = table();
    SettingsTableModel model;
    model.setTable(&t);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("Wöchentlich"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("18:00:00"));
    EXPECT_DOUBLE_EQ(model.data(model.index(0, 3), Qt::EditRole).toDouble(), 0.75);
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), QStringLiteral("7.10"));
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("pH am Tag"));
    // The format "0.00" has two digits after the point, which is where both the 2 here and the
    // text 7.10 above come from.
    EXPECT_EQ(model.data(model.index(0, 4), SettingsTableModel::DecimalsRole).toInt(), 2);
    EXPECT_TRUE(model.columnShown(3, false));
    EXPECT_FALSE(model.columnShown(4, false));
    EXPECT_TRUE(model.columnShown(4, true));
}

TEST(SettingsTableModelTest, EditsOnlyInEditModeAndWithinRange)
{
    SettingsTable t = table();
    SettingsTableModel model;
    model.setTable(&t);
    // The spy counts accepted edits: the refused ones below must leave it at 0, and the three good
    // ones bring it to 3.
    QSignalSpy edited(&model, &SettingsTableModel::edited);
    EXPECT_FALSE(model.setData(model.index(0, 4), 8.0)); // browsing: read-only
    model.setEditable(true);
    EXPECT_FALSE(model.setData(model.index(0, 0), 5));    // numbering column
    EXPECT_FALSE(model.setData(model.index(0, 4), 13.5)); // above the range
    EXPECT_FALSE(model.setData(model.index(0, 2), 3));    // no such item
    EXPECT_FALSE(model.setData(model.index(0, 5), 17));   // no such socket
    // One character more than the column's maxLength of 30. The text is refused whole, not cut to
    // fit.
    EXPECT_FALSE(model.setData(model.index(0, 1), QString(31, QLatin1Char('x'))));
    EXPECT_FALSE(t.hasEdits());
    EXPECT_EQ(edited.count(), 0);

    EXPECT_TRUE(model.setData(model.index(0, 4), 8.25));
    // A QTime is accepted as well and is stored as a day fraction: 6 / 24 = 0.25.
    EXPECT_TRUE(model.setData(model.index(0, 3), QTime(6, 0)));
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("Heizer")));
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("Sommer_Tag")).toDouble(), 8.25);
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("Beginn")).toDouble(), 0.25);
    EXPECT_EQ(edited.count(), 3);
}

// Times show and take seconds; a duration of a day or more keeps its hours.
TEST(SettingsTableModelTest, TimesWithSecondsAndDurationsBeyondADay)
{
    struct Case
    {
        double fraction;
        const char *text;
    };
    for (const Case &c : {Case{30.0 / 86400, "00:00:30"}, Case{25.0 / 24, "25:00:00"},
                          Case{(100 * 3600.0 + 61) / 86400, "100:01:01"}, Case{0.0, "00:00:00"}}) {
        EXPECT_EQ(DayFractionText(c.fraction), QString::fromLatin1(c.text));
        // This has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(ReadDayFraction(QString::fromLatin1(c.text)).has_value()) << c.text;
        EXPECT_NEAR(*ReadDayFraction(QString::fromLatin1(c.text)), c.fraction, 1e-12);
    }
    // Formatting handles a negative fraction, but reading is stricter: a minus sign is refused in
    // the list below, as are a lone number and minutes or seconds of 60.
    EXPECT_EQ(DayFractionText(-1.0 / 24), QStringLiteral("-01:00:00"));
    for (const char *bad : {"", "12", "1:60", "1:00:60", "a:00", "-1:00"}) {
        EXPECT_FALSE(ReadDayFraction(QString::fromLatin1(bad)).has_value()) << bad;
    }

    SettingsTable t = table();
    SettingsTableModel model;
    model.setTable(&t);
    model.setEditable(true);
    EXPECT_TRUE(model.setData(model.index(0, 3), QStringLiteral("00:00:30")));
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("Beginn")).toDouble(), 30.0 / 86400);
    EXPECT_TRUE(model.setData(model.index(0, 3), QStringLiteral("25:00:00")));
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("Beginn")).toDouble(), 25.0 / 24);
    // A time of day stays below 24 hours.
    t.columns()[3].max = 86399.0 / 86400;
    // "24:00:00" is the fraction 1.0 and lies above the limit, while "23:59:59" is exactly 86399 /
    // 86400 and passes, so the maximum itself is allowed.
    EXPECT_FALSE(model.setData(model.index(0, 3), QStringLiteral("24:00:00")));
    EXPECT_TRUE(model.setData(model.index(0, 3), QStringLiteral("23:59:59")));
}

// An erased Single (NaN) shows 0; typing 0 there is an edit that the save writes.
TEST(SettingsTableModelTest, ZeroTypedOverAnErasedValueIsAnEdit)
{
    SettingsTable t = table();
    t.appendRow({2, QString(), 0, std::numeric_limits<double>::quiet_NaN(),
                 std::numeric_limits<double>::quiet_NaN(), 0});
    EXPECT_EQ(t.cell(1, 4).value.toDouble(), 0.0);
    EXPECT_TRUE(t.cell(1, 4).notANumber);
    // The column's minimum of 3 from table() would otherwise refuse the 0 typed below.
    t.columns()[4].min.reset(); // 0 is a value the column takes
    SettingsTableModel model;
    model.setTable(&t);
    model.setEditable(true);
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(model.setData(model.index(1, 4), 0.0));
    EXPECT_TRUE(model.setData(model.index(1, 3), QStringLiteral("00:00:00")));
    EXPECT_TRUE(t.isEdited(1, QStringLiteral("Sommer_Tag")));
    EXPECT_TRUE(t.isEdited(1, QStringLiteral("Beginn")));
    // Once saved, the cell holds a number like any other.
    t.acceptEdits();
    EXPECT_FALSE(t.cell(1, 4).notANumber);
    // Passes if the model refuses the repeated 0 or if it accepts it without marking the cell as
    // edited. What must not happen is both an accepted value and an edit mark, since the cell
    // already holds a plain 0.
    EXPECT_FALSE(model.setData(model.index(1, 4), 0.0) &&
                 t.isEdited(1, QStringLiteral("Sommer_Tag")));
}

} // namespace
