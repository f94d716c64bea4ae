/*
 * Checks how the sensor table's columns change with the kind of sensor: caption, unit, number
 * format, range and visibility. Each test builds a fresh column list, lets SetupSensorColumns
 * alter it in place for a kind and a context, and looks at the result. The bulk is a table of
 * cases run as one parameterised test; smaller tests cover the choice lists and the rule for V26
 * images. The second half checks the value lists, including that their texts follow a change of
 * translator.
 */
#include "desktop/settings_editor/core/sensor_columns.h"

#include <gtest/gtest.h>

namespace {

using settings_editor::ColumnSpec;
using settings_editor::SensorColumnContext;

// Positions in the vector that SensorColumns returns, so the numbers must follow its order. The
// column of the control modes is addressed below by its number, 2.
enum Column
{
    Anwendungsort = 3,
    Alarm_nach = 4,
    Sommer_Tag = 5,
    Sommer_Nacht = 6,
    Winter_Tag = 7,
    Winter_Nacht = 8,
    Hysterese = 9,
    Alarm_Hoch = 10,
    Alarm_Tief = 11,
    Alarm_Hoch_2 = 12,
    Alarm_Tief_2 = 13,
    Sensor_Max = 14,
};

struct ColumnCase
{
    const char *name;
    int kind;
    SensorColumnContext context;
    int column;
    bool visible;
    const char *caption;
    const char *format;
    // With min and max both 0 the range is not checked at all; such a case does not claim that the
    // column has none.
    double min;
    double max;
    bool expert = false;
};

// Builds a context from defaults, so a case names just what it changes. Note that v27i comes last
// here but third in the struct, which is filled by position.
SensorColumnContext ctx(bool second = false, bool dad = false, int anzTemp = 0, int anzRedox = 0,
                        int anzLeitwert = 0, int anzSauerstoff = 0, bool v27i = true)
{
    return {second, dad, v27i, anzTemp, anzRedox, anzLeitwert, anzSauerstoff};
}

// Neighbouring cases differ in one input to show what it decides. For pH the dad flag raises the
// smallest hysteresis from 0.01 to 0.05. For temperature the Fahrenheit setting changes the
// caption, while the alarm range stays at -50 to 50. For oxygen the unit follows the setting, but
// with the first flag set it is mg/l for either value. A hidden column may keep the format and
// range of its kind, as the V26 case shows. Kind 9 is unknown and leaves the columns as they were
// built.
const ColumnCase columnCases[] = {
    {"PhSetPoint", 1, ctx(), Sommer_Tag, true, "pH am Tag", "0.00", 3, 13},
    {"PhHysteresis", 1, ctx(), Hysterese, true, "Hysterese", "0.00", 0.01, 2},
    {"PhHysteresisDad", 1, ctx(false, true), Hysterese, true, "Hysterese", "0.00", 0.05, 2},
    {"PhNoWinter", 1, ctx(), Winter_Tag, false, "Winter Tag", "", 0, 0},
    {"TempCelsius", 2, ctx(), Sommer_Tag, true, "Sommer Tag [°C]", "0.00", 0, 50},
    {"TempFahrenheitDad", 2, ctx(false, true, 1), Alarm_Tief, true, "unterer Alarm [°F]", "0.00",
     -50, 50},
    {"TempWinterExpert", 2, ctx(), Winter_Nacht, true, "Winter Nacht [°C]", "0.00", 0, 50, true},
    {"TempHysteresis", 2, ctx(), Hysterese, true, "Hysterese [°C]", "0.00", 0.2, 5},
    {"RedoxMv", 3, ctx(), Sommer_Tag, true, "Redox [mV]", "0", -300, 600},
    {"RedoxRh", 3, ctx(false, false, 0, 1), Hysterese, true, "Hysterese [RH]", "0", 5, 200},
    {"SaltWater", 4, ctx(), Hysterese, true, "Hysterese [mS]", "0.0", 0.2, 10},
    {"FreshWater", 5, ctx(), Hysterese, true, "Hysterese [μS]", "0.0", 10, 100},
    {"ConductivitySalinity", 4, ctx(false, false, 0, 0, 1), Sommer_Tag, true, "Wert []", "0.0", 0,
     999},
    {"OxygenPercent", 6, ctx(), Sommer_Nacht, true, "O2 bei Nacht [%]", "0.0", 0, 150},
    {"OxygenMgl", 6, ctx(false, false, 0, 0, 0, 1), Hysterese, true, "Hysterese [mg/l]", "0.0", 1,
     40},
    {"OxygenNoSecondLimitsBefore28", 6, ctx(), Alarm_Hoch_2, false, "oberer Alarm", "", 0, 0},
    {"Oxygen28Unit", 6, ctx(true), Anwendungsort, true, "Regeleinheit", "", 0, 0},
    {"Oxygen28WinterMgl", 6, ctx(true, false, 0, 0, 0, 0), Winter_Tag, true, "O2 am Tag [mg/l]",
     "0.00", 0, 20},
    {"Oxygen28SecondLimit", 6, ctx(true), Alarm_Tief_2, true, "unterer Alarm [mg/l]", "0.00", 0,
     100},
    {"Oxygen28Hysteresis", 6, ctx(true, false, 0, 0, 0, 1), Hysterese, true, "Hysterese [mg/l]",
     "0.00", 0.5, 40},
    {"LevelDelay", 7, ctx(), Alarm_nach, true, "Alarm nach", "", 0, 0},
    {"LevelSensorMax", 7, ctx(), Sensor_Max, true, "Sensor max.", "", 0, 0},
    {"LevelNoSetPoint", 7, ctx(), Sommer_Tag, false, "Sommer Tag", "", 0, 0},
    {"LevelNoHysteresis", 7, ctx(), Hysterese, false, "Hysterese", "", 0, 0},
    {"Pressure", 8, ctx(), Alarm_Hoch, true, "oberer Alarm [mbar]", "0", 0, 150},
    {"PressureNoHysteresis", 8, ctx(), Hysterese, false, "Hysterese", "", 0, 0},
    {"V26HidesHysteresis", 1, ctx(false, false, 0, 0, 0, 0, false), Hysterese, false, "Hysterese",
     "0.00", 0.01, 2},
    {"UnknownKindChangesNothing", 9, ctx(), Sommer_Tag, true, "Sommer Tag", "", 0, 0},
};

class SensorColumns : public ::testing::TestWithParam<ColumnCase>
{};

TEST_P(SensorColumns, CaptionFormatRangeAndVisibilityByKind)
{
    const ColumnCase &expected = GetParam();
    // Built anew for each case, because the set-up changes the list in place and would otherwise
    // carry over settings of another kind.
    std::vector<ColumnSpec> columns = settings_editor::SensorColumns({});
    settings_editor::SetupSensorColumns(columns, expected.kind, expected.context);
    const ColumnSpec &column = columns.at(static_cast<std::size_t>(expected.column));
    EXPECT_EQ(column.visible, expected.visible);
    // Captions hold characters outside Latin-1, such as the Greek letter in the conductivity unit,
    // so they are read as UTF-8; the formats are plain digits.
    EXPECT_EQ(column.caption, QString::fromUtf8(expected.caption));
    EXPECT_EQ(column.format, QString::fromLatin1(expected.format));
    EXPECT_EQ(column.expert, expected.expert);
    if (expected.min != 0 || expected.max != 0) {
        // Fatal, because the limits are optional and dereferencing an empty one below would be
        // undefined.
        ASSERT_TRUE(column.min && column.max);
        EXPECT_DOUBLE_EQ(*column.min, expected.min);
        EXPECT_DOUBLE_EQ(*column.max, expected.max);
    }
}

// The case names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Kinds, SensorColumns, ::testing::ValuesIn(columnCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SensorColumnItems, RegelartItemsByKind)
{
    const std::pair<int, const char *> cases[] = {
        {1, "pH erhöhen"}, {2, "Heizen"},     {3, "Redox erhöhen"}, {4, "Leitwert senken"},
        {6, "O2 erhöhen"}, {7, "nachfüllen"}, {8, "Druck senken"},
    };
    for (const auto &[kind, second] : cases) {
        std::vector<ColumnSpec> columns = settings_editor::SensorColumns({});
        settings_editor::SetupSensorColumns(columns, kind, {});
        // Fatal, since the items are accessed by position next. The first entry is the same for
        // these kinds and the third is the one that depends on the kind.
        ASSERT_EQ(columns[2].items.size(), 3) << kind;
        EXPECT_EQ(columns[2].items[0], QStringLiteral("Aus"));
        EXPECT_EQ(columns[2].items[2], QString::fromUtf8(second)) << kind;
    }
}

// A V26 image has no hysteresis to show, also for the kinds whose set-up changes nothing else.
TEST(SensorColumnItems, V26HidesHysteresisForEveryKind)
{
    // Runs past both ends of the known kinds, so that unknown ones are covered too.
    for (int kind = 0; kind <= 10; ++kind) {
        std::vector<ColumnSpec> columns = settings_editor::SensorColumns({});
        settings_editor::SetupSensorColumns(columns, kind, ctx(false, false, 0, 0, 0, 0, false));
        EXPECT_FALSE(columns[Hysterese].visible) << kind;
        // A fresh list again; the column hidden by the V26 set-up must not influence the second
        // half.
        columns = settings_editor::SensorColumns({});
        settings_editor::SetupSensorColumns(columns, kind, ctx());
        // On a V27 image the hysteresis is visible except for level (7) and pressure (8), which
        // have none.
        EXPECT_EQ(columns[Hysterese].visible, kind != 7 && kind != 8) << kind;
    }
}

TEST(SensorColumnItems, PlaceOfUseForPh)
{
    std::vector<ColumnSpec> columns = settings_editor::SensorColumns({});
    settings_editor::SetupSensorColumns(columns, 1, {});
    // The same column serves as the unit choice for oxygen in the table above, so its items depend
    // on the kind.
    EXPECT_EQ(columns[Anwendungsort].items, QStringList({"Aquarium", "Teich"}));
}

} // namespace

#include "desktop/settings_editor/core/value_lists.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

// Marks every text of the editor's context, enough to see which texts follow a switch.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string tells Qt that this translator has no text, so other contexts keep their
        // normal lookup.
        return qstrcmp(context, "SettingsEditor") == 0
                   ? QStringLiteral("EN ") + QString::fromUtf8(source)
                   : QString();
    }
    // A translator without a loaded file counts as empty, and installTranslator returns false for
    // an empty one; the test asserts true.
    bool isEmpty() const override { return false; }
};

TEST(ValueLists, SensorKindTextsFollowALanguageSwitch)
{
    using settings_editor::lists::SensorKindText;
    EXPECT_EQ(SensorKindText(0), QStringLiteral("Kein Sensor angeschlossen"));
    EXPECT_EQ(SensorKindText(2), QStringLiteral("Temperatur"));
    MarkingTranslator english;
    ASSERT_TRUE(QCoreApplication::installTranslator(&english));
    // Same call as before the switch: the text has to be looked up at each call and not kept from
    // the first.
    EXPECT_EQ(SensorKindText(0), QStringLiteral("EN Kein Sensor angeschlossen"));
    EXPECT_EQ(SensorKindText(2), QStringLiteral("EN Temperatur"));
    // An unknown kind gives no text at all, not even the translator's mark.
    EXPECT_TRUE(SensorKindText(9).isEmpty());
    // Taken out before the last check, which expects the source text again, and so that later
    // tests are not affected.
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(SensorKindText(2), QStringLiteral("Temperatur"));
}

TEST(ValueLists, SocketDriversAndSensorKindsByValue)
{
    using namespace settings_editor::lists;
    const QStringList drivers = Regeltyp();
    // The position in this list is the driver's number, so the length and the placeholder at 11
    // matter: dropping an entry would shift those behind it.
    ASSERT_EQ(drivers.size(), 21);
    EXPECT_EQ(drivers[8], QStringLiteral("Druck"));
    EXPECT_EQ(drivers[11], QStringLiteral("n/a"));
    EXPECT_EQ(drivers[19], QStringLiteral("Lichtfunktion"));
    EXPECT_EQ(drivers[20], QStringLiteral("Futterpause"));
    EXPECT_EQ(SensorKindText(0), QStringLiteral("Kein Sensor angeschlossen"));
    EXPECT_EQ(SensorKindText(5), QString::fromUtf8("Leitwert für Süsswasser"));
    EXPECT_TRUE(SensorKindText(9).isEmpty());
    // The weekday list is asked by value, and 8 stands for Sunday.
    EXPECT_EQ(ItemText(Wochentag(), 8), QStringLiteral("Sonntag"));
}

} // namespace
