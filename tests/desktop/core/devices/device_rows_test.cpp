/*
 * Checks the steps that turn database rows into records, without a database. applyMainWindowOption
 * sets one field from an option's number and text, deviceRecordFor builds a device from its row,
 * and applyInputRow fills one of its eight inputs. The cases cover the accepted spellings, the
 * values that must be left alone and the input numbers that are rejected. ClearDevices is checked
 * for its effect on the list and for the message it returns.
 */
#include "desktop/core/devices/device_load.h"

#include <gtest/gtest.h>

using namespace desktop;

TEST(MainWindowOptions, RowsAndTheirReadings)
{
    struct Case
    {
        int id;
        QString value;
        // The whole record is compared, so a row that also changed some other field would fail its
        // case.
        MainWindowOptions expected;
    };
    // Builds the expected options from the defaults with one change, so each case names only the
    // field it is about.
    auto with = [](auto change) {
        MainWindowOptions o;
        change(o);
        return o;
    };
    const Case cases[] = {
        {1, "True", with([](auto &o) { o.AktiveEMail = true; })},
        {1, "yes", with([](auto &o) { o.AktiveEMail = true; })},
        {1, "False", {}},
        {2, "a@example.org", with([](auto &o) { o.EMail_Recipient = "a@example.org"; })},
        {3, "b@example.org", with([](auto &o) { o.EMail_Sender = "b@example.org"; })},
        {4, "smtp.example.org", with([](auto &o) { o.EMail_SMTP = "smtp.example.org"; })},
        {5, "587", with([](auto &o) { o.EMail_Port = 587; })},
        {5, "-1", with([](auto &o) { o.EMail_Port = -1; })},
        {5, " 0587", with([](auto &o) { o.EMail_Port = 587; })}, // as the options dialog reads it
        {6, "user", with([](auto &o) { o.EMail_Username = "user"; })},
        {7, "geheim", with([](auto &o) { o.EMail_Password = "geheim"; })},
        {8, "t", with([](auto &o) { o.EMail_Auth = true; })},
        {9, "True", with([](auto &o) { o.bScrollMode = true; })},
        {9, "true", {}}, // only exactly "True"
        {10, "Office2010Blue", with([](auto &o) { o.SkNa = "Office2010Blue"; })},
        {11, "whatever", {}},
        {20, "True", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.value.toStdString());
        MainWindowOptions options;
        // An empty result means there is nothing to report. That holds for unknown numbers such as
        // 11 and 20 as well, which are passed over silently.
        EXPECT_FALSE(applyMainWindowOption(options, c.id, c.value));
        EXPECT_EQ(options, c.expected);
    }
}

TEST(MainWindowOptions, AnUnreadablePortKeepsTheOldValue)
{
    // Unlike the leading blank and zero in " 0587", a blank inside or a trailing letter is
    // refused. The last text is a plain number but lies above 2147483647, the largest 32-bit int.
    for (const char *text : {"abc", "", "2 5", "25x", "99999999999"}) {
        SCOPED_TRACE(text);
        MainWindowOptions options;
        options.EMail_Port = 465;
        const std::optional<QString> line = applyMainWindowOption(options, 5, text);
        EXPECT_EQ(options.EMail_Port, 465);
        ASSERT_TRUE(line);
        // The returned line quotes the refused text, so even an empty one shows up as a pair of
        // quotes, and it also names the port that stays in force.
        EXPECT_TRUE(line->contains(QStringLiteral("\"%1\"").arg(text))) << line->toStdString();
        EXPECT_TRUE(line->contains("465")) << line->toStdString();
    }
}

TEST(DeviceRecord, FromItsRow)
{
    DeviceRow row;
    row.VERIDANE_ID = 7;
    row.BEZEICHNUNG = "Meerwasser";
    row.IMAGE = QByteArray("img");
    row.GERAETE_TYP = 2;
    // The second argument is the list position. It becomes ID, while the row's own number 7 goes
    // to VeridaneID.
    const RVeridane device = deviceRecordFor(row, 3);
    EXPECT_EQ(device.ID, Variant(3));
    EXPECT_EQ(device.VeridaneID, Variant(7));
    EXPECT_EQ(device.VeridaneName, Variant("Meerwasser"));
    EXPECT_EQ(device.VeridaneBild, Variant(QByteArray("img")));
    EXPECT_EQ(device.DeviceType, 2);
    EXPECT_EQ(device.State, Variant("Offline"));
    EXPECT_EQ(device.AlarmWarnung, Variant("OK"));
    EXPECT_TRUE(device.TimeStamp.isEmpty());
    EXPECT_TRUE(device.VeridaneVersion.isEmpty());
    EXPECT_EQ(device.Inputs[0], RInputs{});

    // An empty picture gives an empty variant, not a variant holding an empty byte array.
    row.IMAGE = QByteArray();
    EXPECT_TRUE(deviceRecordFor(row, 0).VeridaneBild.isEmpty());
}

TEST(DeviceRecord, InputRowFillsItsInput)
{
    RVeridane device;
    device.VeridaneID = 7;
    InputRow row;
    // The last valid number; it fills Inputs[7], since the array counts from 0.
    row.EINGANG_ID = 8;
    row.AKTIV = true;
    row.BEZEICHNUNG = "Temperatur";
    row.MASSEINHEIT = "°C";
    row.FARBE = 0x0000ff;
    // The row's alarm limits end up in HiHi and LoLo and its warning limits in Hi and Lo. All
    // numbers differ, so a mix-up between them would show.
    row.ALARM_HL = 30;
    row.ALARM_LL = 20;
    row.HYSTERESE = 0.5;
    row.WARNUNG_HL = 28;
    row.WARNUNG_LL = 22;
    row.WARNUNG_HYST = 0.2;
    row.SKALA_LINKS = true;
    row.NACHKOMMASTELLEN = 1;
    row.EXPORT_EMONCMS = true;
    applyInputRow(device, row);
    const RInputs &in = device.Inputs[7];
    EXPECT_TRUE(in.Active);
    EXPECT_EQ(in.Remark, Variant("Temperatur"));
    EXPECT_EQ(in.Units, Variant("°C"));
    EXPECT_EQ(in.GraphicColor, 0x0000ff);
    EXPECT_EQ(in.Alarm, Variant(0));
    EXPECT_EQ(in.Warnung, Variant(0));
    // In the record these names are flags, not the limits of the same name in the row, and they
    // start out unset.
    EXPECT_FALSE(in.Alarm_HL || in.Alarm_LL || in.Warnung_HL || in.Warnung_LL);
    EXPECT_EQ(in.HiHi, 30);
    EXPECT_EQ(in.LoLo, 20);
    EXPECT_EQ(in.Alarm_Hysterese, 0.5);
    EXPECT_EQ(in.Hi, 28);
    EXPECT_EQ(in.Lo, 22);
    EXPECT_EQ(in.Warnung_Hysterese, 0.2);
    EXPECT_TRUE(in.LeftAxis);
    EXPECT_EQ(in.Decimal, 1);
    EXPECT_TRUE(in.Export_emoncms);
    // The row only configures the input, so its value and status stay empty.
    EXPECT_TRUE(in.Value.isEmpty());
    EXPECT_TRUE(in.Status.isEmpty());
    EXPECT_EQ(device.Inputs[0], RInputs{});
}

TEST(DeviceRecord, InputNumberOutsideOneToEightIsARangeError)
{
    // Numbers 0 and 9 lie just outside the valid range; as array indexes they would be -1 and 8.
    for (int number : {0, 9, -1}) {
        RVeridane device;
        InputRow row;
        row.EINGANG_ID = number;
        EXPECT_THROW(applyInputRow(device, row), std::out_of_range) << number;
        // The number is checked before anything is written, so a rejected row leaves the device as
        // it was.
        EXPECT_EQ(device, RVeridane{});
    }
}

TEST(ClearDevices, EmptiesTheListAndTellsTheService)
{
    TVeridanesList<RVeridane> list;
    list.Add(RVeridane{});
    // Resets the flag after the Add, so that the last check can only be met by ClearDevices
    // itself.
    list.SetModified(false);
    EXPECT_EQ(ClearDevices(list), "-1,ClearProperty,;");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Modified());
}
