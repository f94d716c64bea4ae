#include "desktop/settings_editor/core/settings_table_model.h"

#include <QSignalSpy>
#include <QTime>
#include <gtest/gtest.h>

namespace {

using namespace settings_editor;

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
    t.appendRow({1, QStringLiteral("Pumpe"), 2, 0.75, 7.1f, 3});
    return t;
}

TEST(SettingsTableModelTest, DisplayTextsAndEditRoles)
{
    SettingsTable t = table();
    SettingsTableModel model;
    model.setTable(&t);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("Wöchentlich"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("18:00"));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::EditRole).toTime(), QTime(18, 0));
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), QStringLiteral("7.10"));
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("pH am Tag"));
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
    QSignalSpy edited(&model, &SettingsTableModel::edited);
    EXPECT_FALSE(model.setData(model.index(0, 4), 8.0)); // browsing: read-only
    model.setEditable(true);
    EXPECT_FALSE(model.setData(model.index(0, 0), 5));    // numbering column
    EXPECT_FALSE(model.setData(model.index(0, 4), 13.5)); // above the range
    EXPECT_FALSE(model.setData(model.index(0, 2), 3));    // no such item
    EXPECT_FALSE(model.setData(model.index(0, 5), 17));   // no such socket
    EXPECT_FALSE(model.setData(model.index(0, 1), QString(31, QLatin1Char('x'))));
    EXPECT_FALSE(t.hasEdits());
    EXPECT_EQ(edited.count(), 0);

    EXPECT_TRUE(model.setData(model.index(0, 4), 8.25));
    EXPECT_TRUE(model.setData(model.index(0, 3), QTime(6, 0)));
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("Heizer")));
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("Sommer_Tag")).toDouble(), 8.25);
    EXPECT_DOUBLE_EQ(t.value(0, QStringLiteral("Beginn")).toDouble(), 0.25);
    EXPECT_EQ(edited.count(), 3);
}

} // namespace
