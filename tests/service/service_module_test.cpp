/*
 * Runs the service module on a program folder and database supplied by a fixture, and checks
 * loading, linking, stopping, suspending, logging and language switching. A test usually fills the
 * tables first, then startModule() builds the module and returns once its load has ended, and the
 * device list and the component list are compared, which match by index. Logging rows go through a
 * queue, so tests on a running module wait for it to drain before reading them back. What leaves
 * no other trace is looked up in the kept debug lines.
 */
#include "platform/secrets/secret_box.h"
#include "program_folder_fixture.h"
#include "service/core/service_texts.h"
#include "service/stale_language_file.h"
#include "service/veridane_srv.h"
#include "service_module_start.h"
#include "test_environment.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::ProgramFolderFixture;

namespace {

class ServiceModule : public ::testing::Test
{
protected:
    std::unique_ptr<TVeriDane_Srv> makeModule(bool offline = false)
    {
        // The name is 30 characters long on purpose: the logging test expects only its first 20 in
        // the COMPUTER column.
        return makeServiceModule(folder.path(), offline,
                                 QStringLiteral("testhost-with-a-very-long-name"));
    }

    std::unique_ptr<TVeriDane_Srv> startModule(bool offline = false)
    {
        auto module = makeModule(offline);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; after a failed load the test still gets its module. A load without a database
        // also counts as done here.
        EXPECT_TRUE(startWithoutDelay(*module));
        return module;
    }

    bool logged(TVeriDane_Srv &module, const QString &fragment)
    {
        // Searches for a part of the line, so callers need not know what stands around the text.
        // It finds something only because makeServiceModule switches storing on before the start.
        for (const QString &line : module.meMsg().lines())
            if (line.contains(fragment))
                return true;
        return false;
    }

    // The tests hold their modules as local variables, so a module is destroyed before the folder
    // and database it works on.
    ProgramFolderFixture folder;
};

} // namespace

TEST_F(ServiceModule, LoadsActiveDevicesInKeyOrderWithTheirInputs)
{
    // Added as 3, 1, 2 with device 2 inactive, so the expected list is Riff (key 1), then Teich
    // (key 3).
    folder.addDevice(3, QStringLiteral("Teich"), 0, QString(), 0);
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    folder.addDevice(2, QStringLiteral("Alt"), 0, QString(), 0, false);
    folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("°C"));
    folder.setInput(1, 3, true, QStringLiteral("pH"), QString());
    auto module = startModule();

    const auto &list = module->VeridaneList();
    ASSERT_EQ(list.Count(), 2);
    ASSERT_EQ(module->VeridaneComponentsList().Count(), 2);
    const service::RVeridane riff = list[0];
    // ID is the position in the list and VeridaneID the key from the database: Teich has key 3 but
    // ID 1.
    EXPECT_EQ(riff.ID.integer(), 0);
    EXPECT_EQ(riff.VeridaneID.integer(), 1);
    EXPECT_EQ(riff.VeridaneName.text(), QStringLiteral("Riff"));
    EXPECT_EQ(riff.State.text(), QStringLiteral("Offline"));
    EXPECT_EQ(riff.AlarmWarnung.text(), QStringLiteral("OK"));
    EXPECT_EQ(riff.SendTimeout, 200);
    // Inputs are numbered from 1 in the database and from 0 in the array, so input 3 is found in
    // Inputs[2].
    EXPECT_EQ(riff.Inputs[0].Remark.text(), QStringLiteral("Temperatur"));
    EXPECT_EQ(riff.Inputs[0].Units.text(), QStringLiteral("°C"));
    EXPECT_EQ(riff.Inputs[0].Status.text(), QStringLiteral("x"));
    EXPECT_EQ(riff.Inputs[0].HiHi, 999.0);
    EXPECT_EQ(riff.Inputs[0].Hi, 999.0);
    EXPECT_EQ(riff.Inputs[0].Decimal, 1);
    EXPECT_TRUE(riff.Inputs[0].LeftAxis);
    // An inactive input between active ones keeps its zeroed record and its number.
    EXPECT_FALSE(riff.Inputs[1].Active);
    EXPECT_TRUE(riff.Inputs[1].Status.isEmpty());
    EXPECT_EQ(riff.Inputs[2].Remark.text(), QStringLiteral("pH"));
    const service::RVeridane teich = list[1];
    EXPECT_EQ(teich.ID.integer(), 1);
    EXPECT_EQ(teich.VeridaneID.integer(), 3);
    EXPECT_EQ(module->VeridaneComponentsList()[1].VeridaneID.integer(), 3);

    // The start row is only queued when the load ends; reading the table without this wait could
    // find it empty.
    ASSERT_TRUE(waitForRowsWritten(*module));
    EXPECT_EQ(folder.loggingTexts(),
              QStringList{QStringLiteral("Vyk-Veridane-Visual Dienst wurde gestartet")});
    EXPECT_TRUE(logged(*module, QStringLiteral("tiStartup: erfolgreich gestartet")));
}

TEST_F(ServiceModule, BadRowsSkipOnlyTheirDeviceInputOrOption)
{
    // The third argument is the serial port number, with 0 for none, so -2 refuses this device
    // while the next one must still load.
    folder.addDevice(1, QStringLiteral("Kaputt"), -2, QString(), 0);
    folder.addDevice(2, QStringLiteral("Gut"), 0, QStringLiteral("127.0.0.1"), 0);
    // Option 5 is the mail port. Text that is no number leaves the field at 0 and puts a line in
    // the log.
    folder.setOption(5, QStringLiteral("fünfhundert"));
    folder.setOption(2, QStringLiteral("wart@example.org"));
    // The time options go up in steps of two: 23 belongs to SendTime[1] and 29 to SendTime[4]. The
    // bad 23 must not keep 29 from being read.
    folder.setOption(23, QStringLiteral("kein Uhrzeit"));
    folder.setOption(29, QStringLiteral("06:15"));
    auto module = startModule();
    ASSERT_EQ(module->VeridaneList().Count(), 1);
    EXPECT_EQ(module->VeridaneList()[0].VeridaneName.text(), QStringLiteral("Gut"));
    EXPECT_EQ(module->Options().EMail_Recipient, QStringLiteral("wart@example.org"));
    EXPECT_EQ(module->Options().EMail_Port, 0);
    EXPECT_EQ(module->Options().SendTime[4], QTime(6, 15));
    EXPECT_TRUE(logged(*module, QStringLiteral("device 1 not loaded")));
    EXPECT_TRUE(logged(*module, QStringLiteral("option 5 not read")));
}

TEST_F(ServiceModule, ProtectedOptionsAreReadInClearAndNeverLogged)
{
    // Uses the key file named in the folder's own settings, which the module loads too; values
    // protected with another key could not be read back.
    const SecretBox box = SecretBox::fromKeyFile(folder.settings().keyFile);
    const QString mailPassword = QStringLiteral("Mail-Pass-4711");
    const QString apiKey = QStringLiteral("emon-key-0815abc");
    folder.setOption(7, box.protect(mailPassword));
    folder.setOption(31, box.protect(apiKey));
    folder.setOption(30, QStringLiteral("True"));
    folder.setOption(32, QStringLiteral("https://emon.example.org"));
    auto module = startModule();
    EXPECT_EQ(module->Options().EMail_Password, mailPassword);
    EXPECT_EQ(module->Options().Mon_ApiKey, apiKey);
    // Puts the key into a debug line deliberately, to show that it is masked even when a caller
    // passes it in clear.
    module->WriteMsg(QStringLiteral("a careless line with ") + apiKey);
    // The stop writes the kept lines to the file read below, so it has to come before the search
    // for the file.
    module->ServiceStop();
    const QStringList files = QDir(folder.filePath(QStringLiteral("Exception")))
                                  .entryList({QStringLiteral("Veridane_Srv_*.log")});
    ASSERT_EQ(files.size(), 1);
    QFile kept(folder.filePath(QStringLiteral("Exception/") + files.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(kept.readAll());
    // Proves that the line with the connection parameters did reach the file, so the missing
    // secrets below are due to masking and not to an empty log.
    EXPECT_TRUE(text.contains(QLatin1String("oParams: Password=********")));
    for (const QString &secret : {mailPassword, apiKey, folder.settings().database.password})
        EXPECT_FALSE(text.contains(secret));
}

TEST_F(ServiceModule, StopWritesItsRowAndSavesTheKeptList)
{
    auto module = startModule();
    QSignalSpy stopped(module.get(), &TVeriDane_Srv::stopped);
    module->ServiceStop();
    // Counted without waiting: the signal has been sent by the time ServiceStop returns. The stop
    // row below is read without a wait too, so the stop must have written it itself.
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(folder.loggingTexts().last(),
              QStringLiteral("Vyk-Veridane-Visual Dienst wurde beendet"));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Exception")))
                  .entryList({QStringLiteral("Veridane_Srv_*.log")})
                  .size(),
              1);
    EXPECT_FALSE(module->meMsg().isStoring());
}

TEST_F(ServiceModule, ShutdownWritesNoStopRow)
{
    auto module = startModule();
    // The start has already kept lines. Storing goes off before the list is cleared, so no new
    // line can get in and the shutdown finds nothing to save.
    module->meMsg().setStoring(false);
    module->meMsg().clear();
    module->ServiceShutdown();
    EXPECT_FALSE(
        folder.loggingTexts().contains(QStringLiteral("Vyk-Veridane-Visual Dienst wurde beendet")));
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("Exception"))).exists()); // nothing kept
}

TEST_F(ServiceModule, LinksConnectAtLoadUnlessOffline)
{
    QTcpServer device;
    ASSERT_TRUE(testing_support::listenOnStorablePort(device));
    folder.addDevice(1, QStringLiteral("TCP"), 0, QStringLiteral("127.0.0.1"), device.serverPort());
    folder.addDevice(2, QStringLiteral("Ohne Adresse"), 0, QString(), 0);
    // Both rounds use the same rows and the same listener, so a connection made in the offline
    // round would show up here.
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline);
        auto module = startModule(offline);
        ASSERT_EQ(module->VeridaneList().Count(), 2);
        // Active tells that the device has a usable connection setting, not that it is connected:
        // it is true even offline, and false for the device without an address.
        EXPECT_TRUE(module->VeridaneList()[0].Active);
        EXPECT_FALSE(module->VeridaneList()[1].Active);
        // Offline, a stray connection gets time to arrive and none may come. Online, the first
        // wait returns at once and qWaitFor does the waiting, because it runs the event loop that
        // the module's socket needs to connect.
        EXPECT_EQ(device.waitForNewConnection(offline ? 300 : 0) ||
                      QTest::qWaitFor([&] { return device.hasPendingConnections(); },
                                      offline ? 300 : 5000),
                  !offline);
        // Without a connection the reconnect timer takes over, for the TCP device only.
        if (offline) {
            EXPECT_TRUE(module->VeridaneComponentsList()[0].tiReconnect->isActive());
        }
        EXPECT_FALSE(module->VeridaneComponentsList()[1].tiReconnect->isActive());
        // A connection left pending would count in a later round, and the server would keep its
        // socket until it is destroyed itself.
        while (device.hasPendingConnections())
            delete device.nextPendingConnection();
        module->ServiceShutdown();
    }
}

TEST_F(ServiceModule, SerialPortOpensThroughThePortPattern)
{
    // socat joins two pseudo terminals, so COM3 behaves like a serial port with a device end at
    // COM3.sim. Both links appear some time after the start, hence the wait below.
    QProcess socat;
    const QString com = folder.filePath(QStringLiteral("COM3"));
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(com),
                                          QStringLiteral("pty,raw,echo=0,link=%1.sim").arg(com)});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(com) && QFile::exists(com + ".sim"); }, 5000));
    // %n stands for the device's port number, so port 3 gives the path ending in COM3. The
    // settings must be saved before startModule, which loads them from the folder again.
    folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
    folder.saveSettings();
    folder.addDevice(1, QStringLiteral("Seriell"), 3, QString(), 0);
    {
        // The block ends the offline module before the second one opens the same port. Offline,
        // the port object exists but stays closed, and unlike a TCP device it gets no reconnect
        // timer.
        auto module = startModule(true);
        EXPECT_FALSE(module->VeridaneComponentsList()[0].ComPort->isOpen());
        EXPECT_FALSE(module->VeridaneComponentsList()[0].tiReconnect->isActive());
    }
    auto module = startModule();
    const auto components = module->VeridaneComponentsList()[0];
    ASSERT_TRUE(components.ComPort);
    EXPECT_EQ(components.ComPort->portName(), com);
    EXPECT_TRUE(components.ComPort->isOpen());
    EXPECT_EQ(components.ComPort->baudRate(), 9600);
    // A serial device gets a send timeout of 500, where the device without a serial port in the
    // first test has 200.
    EXPECT_EQ(module->VeridaneList()[0].SendTimeout, 500);
    // The reconnect timer runs although the port did open.
    EXPECT_TRUE(components.tiReconnect->isActive());
    // Clears the devices while socat still holds the other end, so the port does not vanish under
    // an open link.
    module->ClearProperty();
    EXPECT_EQ(module->VeridaneList().Count(), 0);
    socat.terminate();
    socat.waitForFinished();
}

TEST_F(ServiceModule, ReloadNeverLinksADeviceTwice)
{
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    auto module = startModule();
    // The start has loaded the device once already; a reload that added to the lists instead of
    // replacing them would give a count of 2.
    ASSERT_TRUE(createPropertiesAndWait(*module));
    EXPECT_EQ(module->VeridaneList().Count(), 1);
    EXPECT_EQ(module->VeridaneComponentsList().Count(), 1);
    // The load leaves the suppression window open, so state mails are held back while the devices
    // link again.
    EXPECT_TRUE(module->Mails().MailSuppressed());
}

TEST_F(ServiceModule, SensorUnitsGetTheirPollTimer)
{
    folder.addDevice(1, QStringLiteral("Klima"), 0, QStringLiteral("http://127.0.0.1:1"), 0, true,
                     1);
    folder.addDevice(2, QStringLiteral("Ozon"), 0, QStringLiteral("127.0.0.1"), 502, true, 2, 60);
    // Even offline the poll and save timers are started, so they can be checked without any device
    // answering.
    auto module = startModule(true);
    const auto klima = module->VeridaneList()[0];
    EXPECT_EQ(klima.VeridaneVersion.text(), QStringLiteral("Corvik"));
    EXPECT_EQ(klima.ErrorCountCorvik, 11);
    // This kind is polled over HTTP: it has an update timer and a request address, built from the
    // device address plus "/fresh.xml", but no socket.
    EXPECT_TRUE(module->VeridaneComponentsList()[0].tiCorvikUpdate->isActive());
    EXPECT_FALSE(module->VeridaneComponentsList()[0].IPPort);
    EXPECT_EQ(module->VeridaneComponentsList()[0].RESTRequestCorvik.toString(),
              QStringLiteral("http://127.0.0.1:1/fresh.xml"));
    const auto ozon = module->VeridaneComponentsList()[1];
    EXPECT_TRUE(ozon.IPPort);
    // The last argument of addDevice is the save interval in seconds: 60 gives 60000 ms. The first
    // device was given none, so its save timer stays off.
    EXPECT_EQ(ozon.tiDataSave->interval(), 60000);
    EXPECT_TRUE(ozon.tiDataSave->isActive());
    EXPECT_FALSE(module->VeridaneComponentsList()[0].tiDataSave->isActive());
}

TEST_F(ServiceModule, WithoutDatabaseTheServiceRunsOnWithoutDevices)
{
    // Dropped before the start, so the module never gets a connection. propertiesLoaded still
    // comes, which is why startModule succeeds.
    folder.database().drop();
    auto module = startModule();
    EXPECT_EQ(module->VeridaneList().Count(), 0);
    EXPECT_FALSE(module->Database().DatabaseOpen());
    EXPECT_TRUE(logged(*module, QStringLiteral("tiStartup: Exception Open Database")));
    module->ServiceStop(); // the stop row is lost silently, the stop completes
}

TEST_F(ServiceModule, SuspendClosesTheDatabaseAndResumeReconnects)
{
    QTcpServer device;
    ASSERT_TRUE(testing_support::listenOnStorablePort(device));
    folder.addDevice(1, QStringLiteral("TCP"), 0, QStringLiteral("127.0.0.1"), device.serverPort());
    auto module = startModule();
    QSignalSpy handled(module.get(), &TVeriDane_Srv::suspendHandled);
    // Event 4 is handled as a suspend, 7 and 10 as a wakeup, as the rows at the end show. The
    // signal is out when the call returns, but the database closes later and has to be waited for.
    module->PowerEvent(4);
    EXPECT_EQ(handled.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !module->Database().DatabaseOpen(); }, 10000));
    EXPECT_FALSE(module->VeridaneList()[0].Active);
    module->PowerEvent(7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return module->Database().DatabaseOpen(); }, 10000));
    EXPECT_TRUE(module->VeridaneList()[0].Active);
    module->PowerEvent(10);
    ASSERT_TRUE(waitForRowsWritten(*module));
    // mid(1) leaves out the start row. The suspend row must be there, so it was written before the
    // database closed.
    EXPECT_EQ(folder.loggingTexts().mid(1),
              (QStringList{"PC: Suspend", "PC: wakeup", "PC: wakeup"}));
}

TEST_F(ServiceModule, LoggingRowsTakeTheFirstHundredCharacters)
{
    auto module = startModule();
    // 5 + 120 = 125 characters, of which the row keeps "It's " and 95 x. The apostrophe would
    // break a statement that pasted the text in unescaped.
    const QString text = QStringLiteral("It's ") + QString(120, QLatin1Char('x'));
    module->Database().AddLogging(text);
    ASSERT_TRUE(waitForRowsWritten(*module));
    EXPECT_EQ(folder.loggingTexts().last(), text.left(100));
    EXPECT_TRUE(logged(*module, QStringLiteral("AddLogging: ") + text.left(100)));
    fb::Transaction tr = folder.database().begin();
    // Any row will do, since they all come from the same module and carry the same computer name.
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT FIRST 1 COMPUTER FROM LOGGING")).toString(),
              QStringLiteral("testhost-with-a-very"));
}

TEST_F(ServiceModule, LanguageSwitchesTheTextsAtRunTime)
{
    folder.linkLanguageFolder();
    // The module is never started, as switching the language needs neither the load nor its
    // devices.
    auto module = makeModule();
    module->Language().SwitchLanguage(QStringLiteral("EN"));
    EXPECT_EQ(module->Language().CurrentLanguage(), QStringLiteral("EN"));
    EXPECT_EQ(ServiceTexts::serviceStarted(),
              QStringLiteral("Vyk-Veridane-Visual service was started"));
    EXPECT_EQ(ServiceTexts::warning(), QStringLiteral("Warning"));
    module->Language().SwitchLanguage(QStringLiteral("DE"));
    EXPECT_EQ(ServiceTexts::warning(), QStringLiteral("Warnung"));
    // A code that is a path changes no text, though CurrentLanguage still returns what was asked
    // for. ServiceTexts takes no module, so the language holds for the whole process; ending on
    // German suits the other tests, which compare German texts.
    module->Language().SwitchLanguage(QStringLiteral("../x"));
    EXPECT_EQ(ServiceTexts::warning(), QStringLiteral("Warnung"));
    EXPECT_EQ(module->Language().CurrentLanguage(), QStringLiteral("../x"));
}

// A language file left from an earlier version would give texts that no longer fit.
TEST_F(ServiceModule, StartDeletesALanguageFileOlderThanTheProgram)
{
    const QString language = folder.filePath(QStringLiteral("Language"));
    ASSERT_TRUE(QDir().mkpath(language));
    const QDateTime installed = QDateTime::currentDateTime().addDays(-1);
    for (const QString &path :
         {serviceLanguageFile(language), folder.filePath(QStringLiteral("VeriDane_Service"))}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // The byte has to be on disk before the time is set; a write at closing would renew the
        // modification time.
        file.flush();
        // The language file is dated one day back and the program 60 seconds after it, so the
        // language file is the older one.
        ASSERT_TRUE(file.setFileTime(path.endsWith(QLatin1String(".qm")) ? installed
                                                                         : installed.addSecs(60),
                                     QFileDevice::FileModificationTime));
    }
    // Filled in by hand because makeServiceModule sets no programFile, and the age of the language
    // file is judged against that file.
    ServiceEnvironment env;
    env.programFolder = folder.path();
    env.programFile = folder.filePath(QStringLiteral("VeriDane_Service"));
    env.settings = VeridaneSettings::loadFromFolder(folder.path());
    TVeriDane_Srv module(env);
    module.ServiceStart();
    // Checked right after ServiceStart with no event loop run, so the deletion happens in the call
    // itself and not in the delayed load.
    EXPECT_FALSE(QFile::exists(serviceLanguageFile(language)));
    EXPECT_TRUE(QFile::exists(env.programFile));
}
