/*
 * Checks how one comma-separated text message from the service becomes changes to a device list
 * and a list of steps for the caller. The tests hand a list, a message and the download
 * bookkeeping to ApplyServiceMessage, then examine both the list and the returned steps. Debug
 * lines are separated from the other steps, so that effects can be compared exactly and logging on
 * its own. List and bookkeeping are changed in place, so where a test sends several messages in a
 * row, their order matters.
 */
#include "desktop/core/dispatch/service_message.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// Three controllers and a climate unit, as LoadDevices leaves them, with some live data.
TVeridanesList<RVeridane> fourDevices()
{
    // The values are chosen so that a change shows: input number 2 starts at 21.0 in Inputs[1],
    // and a message that sets it to 7.25 cannot be mistaken for the starting state. Every device
    // starts Online, which the tests of the download count rely on.
    TVeridanesList<RVeridane> devices;
    for (int position = 0; position < 4; ++position) {
        RVeridane device;
        device.ID = position;
        device.VeridaneID = 100 + position;
        device.VeridaneName = QStringLiteral("Becken %1").arg(position);
        device.State = QStringLiteral("Online");
        device.AlarmWarnung = QStringLiteral("OK");
        // Only position 3 gets type 1. The download count has to leave this device out although it
        // is online.
        device.DeviceType = position == 3 ? 1 : 0;
        // The case DateTimeSameAsStored sends exactly this time, so the two must be changed
        // together.
        device.TimeStamp = QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0));
        device.VeridaneVersion = QStringLiteral("V27I");
        for (int i = 0; i < InputCount; ++i) {
            device.Inputs[i].Value = 20.0 + i;
            device.Inputs[i].Status = QStringLiteral("+");
            device.Inputs[i].Alarm = 0;
            device.Inputs[i].Warnung = 0;
        }
        devices.Add(device);
    }
    // The tests read Modified() as "the message changed something". A flag left over from filling
    // the list would make the dropped messages look as if they had been applied.
    devices.SetModified(false);
    return devices;
}

// The steps other than debug lines.
DispatchSteps effects(const DispatchSteps &steps)
{
    // The order of the remaining steps is kept, because the expected lists are compared element by
    // element: EnableDownloadMenus has to come before DeviceChanged.
    DispatchSteps kept;
    for (const DispatchStep &step : steps) {
        if (!std::holds_alternative<DebugLine>(step)) {
            kept.push_back(step);
        }
    }
    return kept;
}

QStringList debugLines(const DispatchSteps &steps)
{
    QStringList lines;
    for (const DispatchStep &step : steps) {
        // get_if gives a null pointer for the other kinds of step, so those are passed over.
        if (const auto *line = std::get_if<DebugLine>(&step)) {
            lines << line->text;
        }
    }
    return lines;
}

using Change = std::function<void(RVeridane &)>;

// One row of the tables: the message, the change it should make to one device, and the steps it
// should give. The change is written as a function on a device, so a row states only the fields
// that differ from fourDevices().
struct MessageCase
{
    const char *name;
    QString message;
    int position; // the device the message changes, -1 for none
    // Left empty in the rows with position -1. Calling an empty std::function throws, so the test
    // may call it only when the position is 0 or more.
    Change change;
    // Compared as a whole and in order, so one step too many fails the row just as a missing one
    // does.
    DispatchSteps steps; // besides debug lines
};

const DispatchSteps Changed{DeviceChanged{false}};
// In the tables the true flag is expected for the words State, Firmware and AlarmWarnung. The
// connection words, such as IPPortError and CorvikOnline, expect false although they change the
// state as well.
const DispatchSteps ChangedAtOnce{DeviceChanged{true}};
const DispatchSteps Nothing{};

// GoogleTest finds this overload through the namespace of MessageCase, so it has to stay in the
// same one. Without it, a failing row would be printed as raw bytes instead of its name.
void PrintTo(const MessageCase &c, std::ostream *out)
{
    *out << c.name;
}

class ServiceMessageTable : public ::testing::TestWithParam<MessageCase>
{};

// Every message changes exactly the device it names, in exactly the fields given, and gives
// exactly the steps given; a message that cannot be applied changes nothing at all.
TEST_P(ServiceMessageTable, ChangesWhatItNamesAndNothingElse)
{
    const MessageCase &c = GetParam();
    TVeridanesList<RVeridane> devices = fourDevices();
    // Both lists start out equal. The expected one gets the row's change by hand and the other
    // gets it through the message, so any field the message touches beyond that shows up as a
    // difference.
    TVeridanesList<RVeridane> expected = fourDevices();
    if (c.position >= 0) {
        // This is a local copy, so the change reaches the list only through SetVeridane below.
        RVeridane device = expected.GetVeridane(c.position);
        c.change(device);
        expected.SetVeridane(c.position, device);
    }
    // With the default bookkeeping the first DownloadFinished already gives EnableDownloadMenus.
    // The download of all devices, which waits for several, has its own tests further down.
    DownloadBookkeeping bookkeeping;
    const DispatchSteps steps = ApplyServiceMessage(c.message, devices, bookkeeping);

    // All four positions are compared, not just the one named, which catches a message applied to
    // the wrong device.
    for (int position = 0; position < devices.Count(); ++position) {
        EXPECT_EQ(devices.GetVeridane(position), expected.GetVeridane(position))
            << "device " << position;
    }
    // The flag is expected even where the content stays equal: IPPortConnect changes no field, and
    // State,Online sets a state the device already has, yet both count as modified.
    EXPECT_EQ(devices.Modified(), c.position >= 0);
    EXPECT_EQ(effects(steps), c.steps);
    // This has to be an ASSERT, since first() in the next check must not be called on an empty
    // list.
    ASSERT_FALSE(debugLines(steps).isEmpty());
    // The message is logged unchanged before anything else, also when it is then dropped.
    EXPECT_EQ(debugLines(steps).first(), QStringLiteral("Receive: %1").arg(c.message));
}

// The same moment as 01.02.2024,10:11:12 in the messages. The day comes first, so this is 1
// February and not 2 January.
const QDateTime Stamp(QDate(2024, 2, 1), QTime(10, 11, 12));

// The first field is the position in the list, counted from 0, while input numbers count from 1:
// "0,Update,Value,2,7.250" sets Inputs[1] of the first device to 7.25. A value that is not a
// number is kept as text, as "---" shows, and an empty one is stored as an empty string. Empty
// Firmware and ActionLine fields store an empty Variant instead. For InputStatus, "_" stands for a
// blank.
INSTANTIATE_TEST_SUITE_P(DeviceWords, ServiceMessageTable,
                         ::testing::Values(
                             MessageCase{"Memory", "1,Update,Memory,42", 1,
                                         [](RVeridane &d) { d.Memory = 42; }, Changed},
                             MessageCase{"ValueNumber", "0,Update,Value,2,7.250", 0,
                                         [](RVeridane &d) { d.Inputs[1].Value = 7.25; }, Changed},
                             MessageCase{"ValueText", "0,Update,Value,2,---", 0,
                                         [](RVeridane &d) { d.Inputs[1].Value = "---"; }, Changed},
                             MessageCase{"ValueEmpty", "0,Update,Value,2,", 0,
                                         [](RVeridane &d) { d.Inputs[1].Value = QString(); },
                                         Changed},
                             MessageCase{"ValueNegative", "2,Update,Value,8,-0.5", 2,
                                         [](RVeridane &d) { d.Inputs[7].Value = -0.5; }, Changed},
                             MessageCase{"StateOnlineKeepsStatus", "0,Update,State,Online", 0,
                                         [](RVeridane &d) { d.State = "Online"; }, ChangedAtOnce},
                             MessageCase{"StateOtherClearsTimeAndStatus",
                                         "0,Update,State,Konfiguration", 0,
                                         [](RVeridane &d) {
                                             d.State = "Konfiguration";
                                             // A state other than online makes the time and the
                                             // input statuses void. The input values and the
                                             // firmware version stay, unlike after a disconnect.
                                             d.TimeStamp = Variant();
                                             for (RInputs &input : d.Inputs) {
                                                 // A cleared status is one blank, not an empty
                                                 // string; the two would not compare equal.
                                                 input.Status = " ";
                                             }
                                         },
                                         ChangedAtOnce},
                             MessageCase{"Firmware", "1,Update,Firmware,V28 BrookTend", 1,
                                         [](RVeridane &d) { d.VeridaneVersion = "V28 BrookTend"; },
                                         ChangedAtOnce},
                             MessageCase{"FirmwareEmpty", "1,Update,Firmware,", 1,
                                         [](RVeridane &d) { d.VeridaneVersion = Variant(); },
                                         ChangedAtOnce},
                             MessageCase{"AlarmWarnung", "2,Update,AlarmWarnung,Warnung", 2,
                                         [](RVeridane &d) { d.AlarmWarnung = "Warnung"; },
                                         ChangedAtOnce},
                             MessageCase{"Action", "0,Update,Action,Empfangen,2", 0,
                                         [](RVeridane &d) { d.Action = "Empfangen"; }, Changed},
                             MessageCase{"ActionCleared", "0,Update,Action,,0", 0,
                                         [](RVeridane &d) { d.Action = QString(); }, Changed},
                             MessageCase{"ActionLine", "0,Update,ActionLine,117", 0,
                                         [](RVeridane &d) { d.ActionLine = 117; }, Changed},
                             MessageCase{"ActionLineCleared", "0,Update,ActionLine,", 0,
                                         [](RVeridane &d) { d.ActionLine = Variant(); }, Changed},
                             MessageCase{"InputStatus", "1,Update,InputStatus,4,*", 1,
                                         [](RVeridane &d) { d.Inputs[3].Status = "*"; }, Changed},
                             MessageCase{"InputStatusCleared", "1,Update,InputStatus,4,_", 1,
                                         [](RVeridane &d) { d.Inputs[3].Status = " "; }, Changed},
                             MessageCase{"DateTime", "0,Update,DateTime,01.02.2024,10:11:12", 0,
                                         [](RVeridane &d) { d.TimeStamp = Stamp; }, Changed},
                             MessageCase{"AlarmHw", "0,Update,Alarm_HW,3,1", 0,
                                         [](RVeridane &d) { d.Inputs[2].Alarm = 1; }, Changed},
                             MessageCase{"Alarm", "0,Update,Alarm,5,1", 0,
                                         [](RVeridane &d) { d.Inputs[4].Alarm = 1; }, Changed},
                             MessageCase{"Warnung", "0,Update,Warnung,6,1", 0,
                                         [](RVeridane &d) { d.Inputs[5].Warnung = 1; }, Changed},
                             MessageCase{"IPPortConnect", "2,Update,IPPortConnect,", 2,
                                         [](RVeridane &) {}, Changed},
                             MessageCase{"IPPortDisconnect", "2,Update,IPPortDisconnect,", 2,
                                         [](RVeridane &d) {
                                             // A disconnect clears more than a State message does:
                                             // the version and the input values go too.
                                             // AlarmWarnung and the alarm levels of the inputs
                                             // keep what they had.
                                             d.State = "Offline";
                                             d.VeridaneVersion = Variant();
                                             d.TimeStamp = Variant();
                                             for (RInputs &input : d.Inputs) {
                                                 input.Value = Variant();
                                                 input.Status = " ";
                                             }
                                         },
                                         Changed},
                             MessageCase{"CorvikOffline", "3,Update,CorvikOffline,", 3,
                                         [](RVeridane &d) {
                                             // The same fields are cleared as for
                                             // IPPortDisconnect, here on the device with type 1.
                                             // The two lists have to be kept in step if one of
                                             // them changes.
                                             d.State = "Offline";
                                             d.VeridaneVersion = Variant();
                                             d.TimeStamp = Variant();
                                             for (RInputs &input : d.Inputs) {
                                                 input.Value = Variant();
                                                 input.Status = " ";
                                             }
                                         },
                                         Changed},
                             MessageCase{"IPPortError", "1,Update,IPPortError,", 1,
                                         [](RVeridane &d) { d.State = "Fehler"; }, Changed},
                             MessageCase{"CorvikOnline", "3,Update,CorvikOnline", 3,
                                         [](RVeridane &d) { d.State = "Online"; }, Changed},
                             MessageCase{"DownloadFinishedOfOneDevice",
                                         "1,Update,DownloadFinished,",
                                         1,
                                         [](RVeridane &) {},
                                         {EnableDownloadMenus{}, DeviceChanged{false}}}),
                         [](const auto &info) { return std::string(info.param.name); });

// These words do not need a device that exists: "7,ShowMessage,Hallo" shows its text although the
// list ends at position 3. Fields are split at every comma, so "Teil eins, Teil zwei" is cut to
// "Teil eins". DownloadFinished for position -1 still enables the menus but gives no
// DeviceChanged, as there is no device to report. The row names become test names, so they may
// hold only letters, digits and underscores and must be unique within a table.
INSTANTIATE_TEST_SUITE_P(
    OtherWords, ServiceMessageTable,
    ::testing::Values(
        MessageCase{"ShowMessage",
                    "-1,ShowMessage,Konfiguration gespeichert",
                    -1,
                    {},
                    {QueueInfoText{"Konfiguration gespeichert"}}},
        MessageCase{
            "ShowMessageForAnyDevice", "7,ShowMessage,Hallo", -1, {}, {QueueInfoText{"Hallo"}}},
        MessageCase{"ShowMessageCutAtComma",
                    "-1,ShowMessage,Teil eins, Teil zwei",
                    -1,
                    {},
                    {QueueInfoText{"Teil eins"}}},
        MessageCase{"ShowMessageError",
                    "2,ShowMessageError,Zeitüberschreitung",
                    -1,
                    {},
                    {QueueErrorText{"Zeitüberschreitung"}}},
        MessageCase{"RefreshPropertyEditor",
                    "-1,RefreshPropertyEditor,",
                    -1,
                    {},
                    {StartRefreshPropertyEditor{}}},
        MessageCase{"RefreshProgressPropertyEditor",
                    "0,RefreshProgressPropertyEditor,1536",
                    -1,
                    {},
                    {StartRefreshProgressPropertyEditor{1536}}},
        MessageCase{"FinishCommunication",
                    "-1,FinishCommunication,",
                    -1,
                    {},
                    {FinishEditorCommunication{}}},
        MessageCase{"DownloadFinishedOfAnUnknownPosition",
                    "-1,Update,DownloadFinished,",
                    -1,
                    {},
                    {EnableDownloadMenus{}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Dropped: nothing changes, no step but debug lines.
INSTANTIATE_TEST_SUITE_P(
    Dropped, ServiceMessageTable,
    ::testing::Values(
        MessageCase{"Empty", "", -1, {}, Nothing},
        MessageCase{"OneField", "Update", -1, {}, Nothing},
        MessageCase{"DeviceNumberNotAnInteger", "x,Update,Memory,1", -1, {}, Nothing},
        MessageCase{"DeviceNumberFloat", "1.0,Update,Memory,1", -1, {}, Nothing},
        MessageCase{"ShowMessageWithoutText", "-1,ShowMessage", -1, {}, Nothing},
        MessageCase{"OpenFileWithoutName", "-1,OpenFile", -1, {}, Nothing},
        MessageCase{"ProgressNotANumber", "0,RefreshProgressPropertyEditor,viel", -1, {}, Nothing},
        MessageCase{"UnknownCommand", "0,Reboot,now", -1, {}, Nothing},
        MessageCase{"CommandWordCase", "0,update,Memory,5", -1, {}, Nothing},
        MessageCase{"UpdateWithoutDataWord", "0,Update", -1, {}, Nothing},
        MessageCase{"UnknownDataWord", "0,Update,Temperature,5", -1, {}, Nothing},
        MessageCase{"PositionBeyondTheList", "4,Update,Memory,42", -1, {}, Nothing},
        MessageCase{"NegativePosition", "-1,Update,State,Online", -1, {}, Nothing},
        MessageCase{"MemoryNotANumber", "0,Update,Memory,viel", -1, {}, Nothing},
        MessageCase{"MemoryMissing", "0,Update,Memory", -1, {}, Nothing},
        MessageCase{"StateMissing", "0,Update,State", -1, {}, Nothing},
        MessageCase{"ActionLineNotANumber", "0,Update,ActionLine,x", -1, {}, Nothing},
        MessageCase{"ValueOfInputNine", "0,Update,Value,9,1.0", -1, {}, Nothing},
        MessageCase{"ValueOfInputZero", "0,Update,Value,0,1.0", -1, {}, Nothing},
        MessageCase{"ValueWithoutData", "0,Update,Value,2", -1, {}, Nothing},
        MessageCase{"ValueInputNotANumber", "0,Update,Value,zwei,1.0", -1, {}, Nothing},
        MessageCase{"AlarmLevelNotANumber", "0,Update,Alarm,1,ja", -1, {}, Nothing},
        MessageCase{"WarnungWithoutLevel", "0,Update,Warnung,1", -1, {}, Nothing},
        MessageCase{"InputStatusWithoutCharacter", "0,Update,InputStatus,1", -1, {}, Nothing},
        MessageCase{"DateTimeUnreadable", "0,Update,DateTime,31.02.2024,10:11:12", -1, {}, Nothing},
        MessageCase{
            "DateTimeSameAsStored", "0,Update,DateTime,01.01.2024,08:00:00", -1, {}, Nothing},
        MessageCase{"DateTimeWithoutTime", "0,Update,DateTime,01.02.2024", -1, {}, Nothing}),
    [](const auto &info) { return std::string(info.param.name); });

// The list has positions 0 to 3, so 5 lies outside it. The table already shows that such a message
// changes nothing; here the reason has to appear in the log.
TEST(ServiceMessage, InvalidPositionIsLogged)
{
    TVeridanesList<RVeridane> devices = fourDevices();
    DownloadBookkeeping bookkeeping;
    const DispatchSteps steps = ApplyServiceMessage("5,Update,Memory,42", devices, bookkeeping);
    EXPECT_TRUE(debugLines(steps).contains("Ungültige ID: 5"));
}

// Numbers are logged with a fixed three places, 7.25 as "7.250", while text such as "---" is
// logged as it came.
TEST(ServiceMessage, ValuesAreLoggedWithThreeDecimals)
{
    TVeridanesList<RVeridane> devices = fourDevices();
    DownloadBookkeeping bookkeeping;
    EXPECT_TRUE(debugLines(ApplyServiceMessage("0,Update,Value,2,7.25", devices, bookkeeping))
                    .contains("Update Value: 2, 7.250"));
    EXPECT_TRUE(debugLines(ApplyServiceMessage("0,Update,Value,2,---", devices, bookkeeping))
                    .contains("Update Value: 2, ---"));
}

TEST(ServiceMessage, TooFewFieldsAreLoggedAsSuch)
{
    TVeridanesList<RVeridane> devices = fourDevices();
    DownloadBookkeeping bookkeeping;
    // The whole list is compared, so after the complaint about missing fields no further line may
    // follow. The first line ends in a blank because the echoed message is empty.
    EXPECT_EQ(debugLines(ApplyServiceMessage("", devices, bookkeeping)),
              QStringList({"Receive: ", "Receive: Not enough data in the array"}));
}

TEST(ServiceMessage, DateTimeIsAppliedOnce)
{
    TVeridanesList<RVeridane> devices = fourDevices();
    DownloadBookkeeping bookkeeping;
    const QString message = "0,Update,DateTime,01.02.2024,10:11:12";
    EXPECT_EQ(effects(ApplyServiceMessage(message, devices, bookkeeping)), Changed);
    // Without this reset the flag raised by the first message would still be set, and the last
    // check could not tell whether the repeat had changed anything.
    devices.SetModified(false);
    // The stored time now equals the one sent, so the repeat is dropped without a DeviceChanged.
    EXPECT_EQ(effects(ApplyServiceMessage(message, devices, bookkeeping)), Nothing);
    EXPECT_FALSE(devices.Modified());
}

TEST(ServiceMessage, NothingHappensToAnEmptyDeviceList)
{
    TVeridanesList<RVeridane> devices;
    // False means that no download of all devices is running. DownloadFinished still gives no step
    // here, whereas with four devices in the list even position -1 enables the menus.
    DownloadBookkeeping bookkeeping{0, false};
    for (const QString message : {"0,Update,Memory,5", "0,Update,DownloadFinished,"}) {
        EXPECT_EQ(effects(ApplyServiceMessage(message, devices, bookkeeping)), Nothing);
    }
    EXPECT_FALSE(devices.Modified());
}

// Three messages are needed, because of the four online devices the one with type 1 does not
// count. The first two give a count of 1 and 2, below 3, and only report the device; the third
// reaches 3 and also enables the menus. All of them name position 0, so what is counted is
// messages, not different devices.
TEST(ServiceMessage, DownloadOfAllDevicesEndsWhenEveryOnlineControllerFinished)
{
    TVeridanesList<RVeridane> devices = fourDevices(); // three controllers and a climate unit
    DownloadBookkeeping bookkeeping{0, true};
    const QString finished = "0,Update,DownloadFinished,";
    EXPECT_EQ(effects(ApplyServiceMessage(finished, devices, bookkeeping)), Changed);
    EXPECT_EQ(effects(ApplyServiceMessage(finished, devices, bookkeeping)), Changed);
    EXPECT_EQ(effects(ApplyServiceMessage(finished, devices, bookkeeping)),
              DispatchSteps({EnableDownloadMenus{}, DeviceChanged{false}}));
    // Reaching the goal does not set the count back to 0, so the caller has to start a new
    // download with fresh bookkeeping.
    EXPECT_EQ(bookkeeping.FertigCount, 3);
    // A late fourth one still enables (at or above the count).
    EXPECT_EQ(effects(ApplyServiceMessage(finished, devices, bookkeeping)),
              DispatchSteps({EnableDownloadMenus{}, DeviceChanged{false}}));
}

TEST(ServiceMessage, DownloadOfAllCountsOnlyDevicesOnlineNow)
{
    TVeridanesList<RVeridane> devices = fourDevices();
    // The device is changed as a copy and has to be written back before the first message, because
    // the number of online controllers is taken from the list.
    RVeridane offline = devices.GetVeridane(1);
    offline.State = QStringLiteral("Offline");
    devices.SetVeridane(1, offline);
    DownloadBookkeeping bookkeeping{0, true};
    const QString finished = "2,Update,DownloadFinished,";
    // With position 1 offline, only positions 0 and 2 count. The first message gives 1 of 2 and
    // the second gives 2 of 2, which enables the menus.
    EXPECT_EQ(effects(ApplyServiceMessage(finished, devices, bookkeeping)), Changed);
    EXPECT_EQ(effects(ApplyServiceMessage(finished, devices, bookkeeping)),
              DispatchSteps({EnableDownloadMenus{}, DeviceChanged{false}}));
}

TEST(ServiceMessage, StateWordsOfEitherLanguageAreRecognised)
{
    TVeridanesList<RVeridane> devices = fourDevices();
    DownloadBookkeeping bookkeeping;
    // "Error" has to count as a state other than online, just as the German words do, and so
    // clears the time.
    ApplyServiceMessage("0,Update,State,Error", devices, bookkeeping);
    EXPECT_TRUE(devices.GetVeridane(0).TimeStamp.isEmpty());
    // The time is set again first; otherwise it would be empty before "Online" arrives, and the
    // last check could not show that this word leaves it alone.
    ApplyServiceMessage("0,Update,DateTime,01.02.2024,10:11:12", devices, bookkeeping);
    ApplyServiceMessage("0,Update,State,Online", devices, bookkeeping);
    EXPECT_EQ(devices.GetVeridane(0).TimeStamp, Variant(Stamp));
}

// Gives each test a fresh temporary folder, which QTemporaryDir removes with its content when the
// fixture is destroyed, plus a device list and bookkeeping of its own.
class OpenFileMessage : public ::testing::Test
{
protected:
    QString file(const QString &name)
    {
        const QString path = folder.filePath(name);
        // Opening for writing creates an empty file, which is closed when this object goes out of
        // scope. An empty file is enough, as the accepted spreadsheet in the first test has no
        // content either.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        return path;
    }

    DispatchSteps apply(const QString &name)
    {
        // Position -1 is fine here, since opening a file does not concern a device.
        return effects(ApplyServiceMessage("-1,OpenFile," + name, devices, bookkeeping));
    }

    QTemporaryDir folder;
    TVeridanesList<RVeridane> devices = fourDevices();
    DownloadBookkeeping bookkeeping;
};

TEST_F(OpenFileMessage, ExistingSpreadsheetIsOpened)
{
    // The blank in the name is intended: the request has to carry the path both as a URL, where
    // the blank is encoded, and as plain text.
    const QString path = file("Becken 1.xlsx");
    EXPECT_EQ(apply(path), DispatchSteps({EnableDownloadMenus{},
                                          OpenFileRequest{QUrl::fromLocalFile(path), path}}));
}

TEST_F(OpenFileMessage, AnythingElseIsRefusedWithTheErrorBox)
{
    // The folder gets the ending of a spreadsheet, so that its name gives no ground to refuse it
    // and only the check for a regular file can.
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.xlsx"));
    const QString script = file("run.sh");
    const QStringList refused = {
        "Becken 1.xlsx",                     // relative
        folder.filePath("missing.xlsx"),     // does not exist
        script,                              // not a spreadsheet
        folder.filePath("folder.xlsx"),      // not a regular file
        "https://example.invalid/evil.xlsx", // not a local path
    };
    for (const QString &name : refused) {
        // A refusal enables the menus as well, before the error step, so a file that cannot be
        // opened does not leave them disabled.
        EXPECT_EQ(apply(name),
                  DispatchSteps({EnableDownloadMenus{}, OpenFileError{OpenFileErrorText(name)}}))
            << name.toStdString();
    }
    EXPECT_FALSE(devices.Modified());
}

TEST(ServiceMessage, OpenFileErrorNamesTheFile)
{
    EXPECT_EQ(OpenFileErrorText("/tmp/a.xlsx"),
              "Die Datei /tmp/a.xlsx konnte nicht mit Excelt geöffnet werden!");
}

} // namespace
