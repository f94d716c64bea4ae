/*
 * Runs LoadDevices against a test database and checks the device list, the menus, the window
 * options and the messages it gives back. Each test writes its rows through the fixture's helpers,
 * calls load, and then looks at the result together with the fixture's list, options and debug
 * lines. Failures come back in the result's error text while whatever was read before them is
 * kept. The fixture's list and options live for the whole test, so a second load works on what the
 * first one left.
 */
#include "db/program_options.h"
#include "desktop/core/devices/device_load.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace desktop;
using testing_support::TestDatabase;

namespace {

SecretBox testBox()
{
    // The key is the same on every call, so a value that setOption protects can be read back by a
    // load given another box from here.
    return SecretBox(QByteArray(SecretBox::keySize, 'z'));
}

// A database with devices and options, and what the loader gives for it.
class DeviceLoad : public ::testing::Test
{
protected:
    // By default the device is an active controller of type 0 whose picture is a null variant.
    void addDevice(int id, const QString &name, bool active = true, int type = 0,
                   const QVariant &image = QVariant::fromValue(nullptr))
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT, IMAGE, GERAETE_TYP) "
                                  "VALUES (?, ?, ?, 0, '127.0.0.1', 4001, ?, ?)"),
                   {id, active, name, image, type});
        // Without the commit the row would not be visible to another transaction.
        tr.commit();
    }
    void setInput(int device, int input, bool active, const QString &name, const QString &units,
                  int decimals = 1)
    {
        // This is an UPDATE, so it changes nothing if the input's row is not there yet. addDevice
        // must have run for the device first.
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET AKTIV = ?, BEZEICHNUNG = ?, "
                                  "MASSEINHEIT = ?, ALARM_HL = ?, ALARM_LL = ?, HYSTERESE = ?, "
                                  "WARNUNG_HL = ?, WARNUNG_LL = ?, WARNUNG_HYST = ?, FARBE = ?, "
                                  "SKALA_LINKS = ?, NACHKOMMASTELLEN = ?, EXPORT_EMONCMS = ? "
                                  "WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
                   {active, name, units, 8.5, 6.5, 0.1, 8.2, 6.8, 0.05, 0xff00, false, decimals,
                    true, device, input});
        tr.commit();
    }
    void setOption(int id, const QString &value)
    {
        fb::Transaction tr = fixture.database().begin();
        db::ProgramOptionsStore(testBox()).write(tr, db::OptionId(id), value);
        tr.commit();
    }
    // With a null pointer there is no key, and the protected option row stays unread.
    LoadDevicesResult load(const SecretBox *secrets)
    {
        // The trace lines are collected so that tests can check what was reported and that no
        // password is among them.
        return LoadDevices(fixture.database(), secrets, list, options,
                           [this](const QString &line) { debug << line; });
    }

    TestDatabase fixture;
    TVeridanesList<RVeridane> list;
    MainWindowOptions options;
    QStringList debug;
};

} // namespace

TEST_F(DeviceLoad, NoActiveDevice)
{
    addDevice(1, "Abgeschaltet", false);
    // The helpers have used the database, so it is closed here to make the load open it itself.
    // The last check then shows that the load closed it again.
    fixture.database().close();
    const LoadDevicesResult result = load(nullptr);
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(result.controllerCount, 0);
    // With no device the result matches the menus of an empty list: one hidden entry in each of
    // the two other menus.
    EXPECT_TRUE(result.menus.downloadToFile.isEmpty());
    ASSERT_EQ(result.menus.clearMemory.size(), 1);
    EXPECT_FALSE(result.menus.clearMemory[0].visible);
    EXPECT_FALSE(result.menus.downloadData[0].visible);
    EXPECT_EQ(result.messages, QStringList{"-1,CheckProperty,;"});
    EXPECT_FALSE(fixture.database().isOpen()); // opened for the load only
}

TEST_F(DeviceLoad, DevicesInputsMenusAndOptions)
{
    // The length is given explicitly: 8 bytes up to the second line feed and 11 for the rest make
    // 19.
    const QByteArray picture("\x89PNG\r\n\x1a\n-not-really", 19);
    // The devices are added out of order to show that the load sorts by VERIDANE_ID. Numbers 4, 2
    // and 6 end up at positions 1, 0 and 2, and the inactive 3 takes no position.
    addDevice(4, "Riff & Sump");
    addDevice(2, "Becken");
    addDevice(3, "Inaktiv", false);
    addDevice(6, "Klima", true, 1, picture);
    setInput(2, 1, true, "Temperatur", "°C", 1);
    setInput(2, 3, true, "pH", "pH", 2);
    // Input numbers count from 1 and the array from 0, so input 3 is checked below as Inputs[2].
    setInput(2, 5, false, "Redox", "mV");
    setInput(6, 1, true, "Luftfeuchte", "%", 0);
    setOption(1, "yes");
    setOption(2, "empfang@example.org");
    setOption(5, "587");
    setOption(7, "Geheim-Passwort");
    setOption(9, "True");
    setOption(10, "Office2010Blue");
    setOption(20, "True");

    // Option 7 was written with a box of the same key, so the password can be read here.
    const SecretBox box = testBox();
    const LoadDevicesResult result = load(&box);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.messages, QStringList{"-1,CheckProperty,;"});

    ASSERT_EQ(list.Count(), 3);
    const RVeridane first = list[0];
    // ID is the position in the list, while VeridaneID is the number from the database.
    EXPECT_EQ(first.ID, Variant(0));
    EXPECT_EQ(first.VeridaneID, Variant(2));
    EXPECT_EQ(first.VeridaneName, Variant("Becken"));
    EXPECT_TRUE(first.VeridaneBild.isEmpty());
    EXPECT_EQ(first.State, Variant("Offline"));
    EXPECT_EQ(first.AlarmWarnung, Variant("OK"));
    EXPECT_EQ(first.DeviceType, 0);
    const RInputs &temperature = first.Inputs[0];
    EXPECT_TRUE(temperature.Active);
    EXPECT_EQ(temperature.Remark, Variant("Temperatur"));
    EXPECT_EQ(temperature.Units, Variant("°C"));
    EXPECT_EQ(temperature.HiHi, 8.5);
    EXPECT_EQ(temperature.LoLo, 6.5);
    EXPECT_EQ(temperature.Alarm_Hysterese, 0.1);
    EXPECT_EQ(temperature.Hi, 8.2);
    EXPECT_EQ(temperature.Lo, 6.8);
    EXPECT_EQ(temperature.Warnung_Hysterese, 0.05);
    EXPECT_EQ(temperature.GraphicColor, 0xff00);
    EXPECT_FALSE(temperature.LeftAxis);
    EXPECT_EQ(temperature.Decimal, 1);
    EXPECT_TRUE(temperature.Export_emoncms);
    EXPECT_EQ(temperature.Alarm, Variant(0));
    EXPECT_EQ(first.Inputs[2].Decimal, 2);
    EXPECT_EQ(first.Inputs[1], RInputs{}); // inactive rows leave their input empty
    // Input 5 was given a name and a unit but is inactive, so none of its values may reach the
    // record.
    EXPECT_EQ(first.Inputs[4], RInputs{});

    const RVeridane second = list[1];
    EXPECT_EQ(second.ID, Variant(1));
    EXPECT_EQ(second.VeridaneID, Variant(4));
    EXPECT_EQ(second.VeridaneName, Variant("Riff & Sump"));
    const RVeridane climate = list[2];
    EXPECT_EQ(climate.VeridaneID, Variant(6));
    EXPECT_EQ(climate.DeviceType, 1);
    EXPECT_EQ(climate.VeridaneBild, Variant(picture));
    EXPECT_EQ(climate.Inputs[0].Remark, Variant("Luftfeuchte"));

    // The type 1 device is in the list but is not counted as a controller. The two counted ones
    // give three entries in the clear menu, the one for all devices included.
    EXPECT_EQ(result.controllerCount, 2);
    const DeviceMenus &menus = result.menus;
    ASSERT_EQ(menus.clearMemory.size(), 3);
    EXPECT_TRUE(menus.clearMemory[0].visible);
    EXPECT_TRUE(menus.downloadData[0].visible);
    EXPECT_EQ(menus.downloadData[1].name, "smiDownloadData_0");
    EXPECT_EQ(menus.downloadData[2].name, "smiDownloadData_1");
    ASSERT_EQ(menus.downloadToFile.size(), 2);
    EXPECT_EQ(menus.downloadToFile[1].caption, "Riff & Sump");
    EXPECT_EQ(menus.downloadToFile[1].position, 1);

    EXPECT_TRUE(options.AktiveEMail);
    EXPECT_EQ(options.EMail_Recipient, "empfang@example.org");
    EXPECT_EQ(options.EMail_Port, 587);
    EXPECT_EQ(options.EMail_Password, "Geheim-Passwort");
    EXPECT_TRUE(options.bScrollMode);
    EXPECT_EQ(options.SkNa, "Office2010Blue");
    EXPECT_TRUE(options.EMail_SMTP.isEmpty()); // missing rows leave the field
    // Adding devices leaves the list marked as modified.
    EXPECT_TRUE(list.Modified());
    for (const QString &line : debug)
        EXPECT_FALSE(line.contains("Geheim")) << line.toStdString();
}

TEST_F(DeviceLoad, MissingOrUnreadableOptionsKeepTheirValues)
{
    // The text is not a number, so the port cannot be read from it. The row of option 4 must still
    // be applied, which shows that one bad row does not end the reading of the others.
    setOption(5, "fünfhundert");
    setOption(7, "Geheim-Passwort");
    setOption(4, "smtp.example.org");
    // These values differ from the defaults, so the checks below can tell a kept field from one
    // that was reset.
    options.EMail_Port = 465;
    options.EMail_Password = "vorher";
    options.SkNa = "Eigener Skin";

    const LoadDevicesResult result = load(nullptr); // no key: the protected row stays unread
    // The unreadable port is the load's error, for the user after the options dialog.
    EXPECT_TRUE(result.error.contains("fünfhundert")) << result.error.toStdString();
    // The row that stayed unread for lack of a key is only traced; its value must not turn up in
    // the error shown to the user.
    EXPECT_FALSE(result.error.contains("Geheim"));
    EXPECT_EQ(options.EMail_Port, 465);
    EXPECT_EQ(options.EMail_Password, "vorher");
    EXPECT_EQ(options.SkNa, "Eigener Skin");
    EXPECT_EQ(options.EMail_SMTP, "smtp.example.org");
    EXPECT_TRUE(debug.join('\n').contains("option 5")) << debug.join('\n').toStdString();
    EXPECT_TRUE(debug.join('\n').contains("option 7 not read"));
    for (const QString &line : debug)
        EXPECT_FALSE(line.contains("Geheim")) << line.toStdString();
}

TEST_F(DeviceLoad, AnInputNumberOutsideOneToEightEndsTheLoad)
{
    addDevice(1, "Erstes");
    addDevice(2, "Kaputt");
    addDevice(3, "Drittes");
    {
        fb::Transaction tr = fixture.database().begin();
        // The row is inserted directly because setInput only updates rows. Number 9 is the first
        // one past the eight inputs.
        tr.execute(QStringLiteral(
            "INSERT INTO VERIDANE_EINSTELLUNGEN (VERIDANE_ID, EINGANG_ID, AKTIV, BEZEICHNUNG, "
            "MASSEINHEIT, ALARM_HL, ALARM_LL, HYSTERESE, FARBE, SKALA_LINKS, NACHKOMMASTELLEN) "
            "VALUES (2, 9, TRUE, 'Neun', '', 0, 0, 0, 0, TRUE, 1)"));
        tr.commit();
    }
    setOption(10, "NichtGelesen");
    fixture.database().close();
    const LoadDevicesResult result = load(nullptr);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains("input number 9")) << result.error.toStdString();
    // Device 2 fails while its inputs are read, so it is not added itself, and device 3 is never
    // reached.
    ASSERT_EQ(list.Count(), 1); // the devices added before the error stay
    EXPECT_EQ(list[0].VeridaneName, Variant("Erstes"));
    // One device gives two entries: the hidden one for all devices and its own.
    EXPECT_EQ(result.menus.downloadData.size(), 2); // menus match the list
    EXPECT_FALSE(result.menus.downloadData[0].visible);
    EXPECT_EQ(result.messages, QStringList{"-1,CheckProperty,;"}); // told in every case
    // The option row exists but is not applied, because the load ended at the device error.
    EXPECT_TRUE(options.SkNa.isEmpty());
    EXPECT_FALSE(fixture.database().isOpen());
}

TEST_F(DeviceLoad, ADatabaseErrorIsReportedNotThrown)
{
    fb::ConnectionParams params = fixture.params();
    // The changed path names a database that does not exist, so opening it fails while the other
    // parameters stay valid.
    params.database += QStringLiteral(".missing");
    fb::Database missing(params);
    const LoadDevicesResult result = LoadDevices(missing, nullptr, list, options, {});
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(result.messages, QStringList{"-1,CheckProperty,;"});
    const QString password = fixture.settings().database.password;
    // Every string contains the empty string, so without this condition the check would fail
    // whenever no password is set.
    if (!password.isEmpty()) {
        EXPECT_FALSE(result.error.contains(password));
    }
}

TEST_F(DeviceLoad, ReloadAfterClearHoldsEachEntryOnce)
{
    addDevice(1, "Eins");
    addDevice(2, "Zwei");
    ASSERT_TRUE(load(nullptr).ok());
    // ClearDevices only returns its message; it takes no messenger, so sending the text is up to
    // the caller.
    EXPECT_EQ(ClearDevices(list), "-1,ClearProperty,;");
    const LoadDevicesResult again = load(nullptr);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(again.menus.downloadToFile.size(), 2);
    EXPECT_EQ(again.menus.clearMemory.size(), 3);
    // Positions start again at 0 after the clear, so the second device has ID 1 and not 3.
    EXPECT_EQ(list[1].ID, Variant(1));
}

TEST_F(DeviceLoad, AnOpenDatabaseStaysOpen)
{
    // The counterpart to the tests that close the database first: a load leaves the connection
    // open if it found it open.
    fixture.database().open();
    ASSERT_TRUE(load(nullptr).ok());
    EXPECT_TRUE(fixture.database().isOpen());
}
