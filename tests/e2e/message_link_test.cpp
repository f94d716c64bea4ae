/*
 * Runs the service as a process of its own and talks to it over loopback TCP, so that framing,
 * commands, access control, keep-alives and shutdown are seen as a client sees them. A test puts
 * its devices and settings into the temporary program folder first, then starts the service and
 * connects its clients. Results are read from the texts a client receives, from the service's log
 * and from files the service writes. As the processes share no state in memory, the tests wait for
 * a log line, a file or a disconnect before they go on.
 */
#include "msg_test_client.h"
#include "program_folder_fixture.h"
#include "service_process.h"
#include "test_environment.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::ProgramFolderFixture;
using testing_support::ServiceProcess;

namespace {

const QString started = QStringLiteral("tiStartup: erfolgreich gestartet");

// The service is declared last and so destroyed first, while the folders it works in still exist.
class MessageLink : public ::testing::Test
{
protected:
    // Devices and settings have to be in the folder before this call. It returns only when the
    // service has logged its start and its port, so a test can connect at once.
    void startService()
    {
        service = std::make_unique<ServiceProcess>(folder.path());
        // Sends the service's per-user settings to a temporary directory, which keeps the real
        // user's configuration untouched and lets a test read back what was stored.
        service->setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
        ASSERT_TRUE(service->start());
        ASSERT_TRUE(service->waitForLine(started)) << service->output().toStdString();
        // Its own line too: until it listens, another test's process may hold the port.
        ASSERT_TRUE(service->waitForLine(QStringLiteral("Listening on port %1").arg(port()), 35000))
            << service->output().toStdString();
    }

    quint16 port() { return quint16(folder.settings().messageLinkPort); }

    void TearDown() override
    {
        // The pointer is null when a test has stopped and released the service itself.
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }

    QTemporaryDir userConfig;
    ProgramFolderFixture folder;
    std::unique_ptr<ServiceProcess> service;
};

} // namespace

TEST_F(MessageLink, EveryConnectSendsEachClientTheStatusOfEveryDevice)
{
    // A port without a listener keeps the first device offline, so its status text is predictable.
    const quint16 nobodyListens = testing_support::freeStorablePort();
    folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"), nobodyListens);
    folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("°C"));
    folder.addDevice(2, QStringLiteral("Teich"), 0, QString(), 0);
    startService();
    const QString riff = QStringLiteral("0,Update,Online,30.12.1899,Offline,,,,,,,,,,0,,,,,,,,0,,"
                                        ",,,,,,OK,0,_, , , , , , , ;");
    const QString teich = QStringLiteral("1,Update,Online,30.12.1899,Offline,,,,,,,,,,,,,,,,,,,,"
                                         ",,,,,,OK,0, , , , , , , , ;");
    MsgTestClient first;
    ASSERT_TRUE(first.connectTo(port()));
    ASSERT_TRUE(first.waitForTextCount(2));
    EXPECT_EQ(first.joinedTexts(), riff + teich);

    MsgTestClient second;
    ASSERT_TRUE(second.connectTo(port()));
    ASSERT_TRUE(second.waitForTextCount(2));
    // A new connection makes the service send the status to the clients already there too: the
    // first client goes from two texts to four, the second has just its own two.
    ASSERT_TRUE(first.waitForTextCount(4));
    EXPECT_EQ(second.joinedTexts(), riff + teich);
    EXPECT_EQ(first.joinedTexts(), riff + teich + riff + teich);
}

TEST_F(MessageLink, ClientCommandsReachTheInterpreter)
{
    startService();
    MsgTestClient client;
    ASSERT_TRUE(client.connectTo(port()));
    // One message split over two frames, then a kept list saved under a client's name.
    client.sendText(QStringLiteral("-1,StoreMsg"));
    // A command ends at its semicolon, not at the end of a frame: the two parts join to
    // StoreMsgToMemo,1. The next frame shows the opposite case, two commands in one.
    client.sendText(QStringLiteral("ToMemo,1;"));
    client.sendText(QStringLiteral("-1,SaveMemo,../../etc/outside.log;-1,SwitchLanguage,FR;"));
    // The directories in the client's name are dropped: ../../etc/outside.log ends up as
    // Veridane_Srv_outside.log in the Exception folder.
    const QString saved = folder.filePath(QStringLiteral("Exception/Veridane_Srv_outside.log"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(saved); }, 5000))
        << service->output().toStdString();
    ASSERT_TRUE(service->waitForLine(QStringLiteral("Receive WinSocket: -1,SwitchLanguage,FR")));
    // The line comes before the language is stored.
    const auto storedLanguage = [&] {
        // Opened anew at each poll, because another process writes the file.
        return QSettings(QDir(userConfig.path()).filePath(QStringLiteral("nomvex/veridane.conf")),
                         QSettings::IniFormat)
            .value(QStringLiteral("property/Language"))
            .toString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedLanguage() == QLatin1String("FR"); }, 5000))
        << storedLanguage().toStdString();
}

TEST_F(MessageLink, FrameLengthLimit)
{
    startService();
    MsgTestClient client;
    ASSERT_TRUE(client.connectTo(port()));
    const QString longest =
        QStringLiteral("-1,ChangeProperties,") + QString(978, QLatin1Char('x')) + ';';
    // The fixed text takes 20 bytes, the filler 978 and the semicolon 1, which makes 999, the
    // longest length accepted here.
    ASSERT_EQ(longest.toUtf8().size(), 999);
    client.sendText(longest);
    ASSERT_TRUE(service->waitForLine(QStringLiteral("Receive WinSocket: -1,ChangeProperties,xxx")));
    // One byte more is refused by its length, and the connection is closed with it.
    client.sendRaw(MsgTestClient::lengthBytes(1000) + QByteArray(1000, 'y'));
    EXPECT_TRUE(client.waitForDisconnected());
    EXPECT_TRUE(service->waitForLine(QStringLiteral("Error: 1000 ")));
}

TEST_F(MessageLink, RefusedAddressCannotConnect)
{
    // Loopback lies outside this range, so the test's own client is the one refused. The setting
    // must be saved before the service starts.
    folder.settings().allowedClients = QStringLiteral("10.0.0.0/8");
    folder.saveSettings();
    startService();
    MsgTestClient client;
    // The result is left unchecked: the kernel can complete the connection before the service
    // looks at the address, so the refusal shows as a disconnect.
    client.connectTo(port());
    EXPECT_TRUE(client.waitForDisconnected());
    EXPECT_TRUE(service->waitForLine(QStringLiteral("TCP-Msg-Refused: 127.0.0.1")));
    EXPECT_EQ(client.textCount(), 0);
}

TEST_F(MessageLink, SilentClientIsClosedAfterTheSixthTimeOutOneThatAnswersStays)
{
    startService();
    MsgTestClient silent;
    MsgTestClient answering;
    answering.setAnswerKeepAlives(true);
    ASSERT_TRUE(silent.connectTo(port()));
    ASSERT_TRUE(answering.connectTo(port()));
    // Read time-out 7200 ms at the service's 30000: six of them pass in about 43 s.
    EXPECT_TRUE(silent.waitForDisconnected(60000));
    // Five time-outs bring a keep-alive each before the sixth ends the connection.
    EXPECT_GE(silent.keepAliveCount(), 5);
    EXPECT_TRUE(answering.isConnected());
    // The service logs the end after it has closed the socket, so the client can be first.
    EXPECT_TRUE(service->waitForLine(QStringLiteral("TCP-Msg-Disconnect: 127.0.0.1")));
}

TEST_F(MessageLink, KeptListIsSavedWhenTheServiceStops)
{
    startService();
    MsgTestClient client;
    ASSERT_TRUE(client.connectTo(port()));
    client.sendText(QStringLiteral("-1,StoreMsgToMemo,1;"));
    ASSERT_TRUE(service->waitForLine(QStringLiteral("Receive WinSocket: -1,StoreMsgToMemo,1")));
    // A second command gives a later log line to wait for, so the stop does not follow directly on
    // the command that starts the list.
    client.sendText(QStringLiteral("-1,ChangeProperties,;"));
    ASSERT_TRUE(service->waitForLine(QStringLiteral("Receive WinSocket: -1,ChangeProperties")));
    ASSERT_TRUE(service->stop());
    // Releases the stopped service so that TearDown does not stop it again.
    service.reset();
    const QStringList files = QDir(folder.filePath(QStringLiteral("Exception")))
                                  .entryList({QStringLiteral("Veridane_Srv_*.log")});
    ASSERT_EQ(files.size(), 1);
    // No client gave a name here, so the file is named by eight and six digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Veridane_Srv_\\d{8}_\\d{6}\\.log$"))
                    .match(files.first())
                    .hasMatch());
    QFile kept(folder.filePath(QStringLiteral("Exception/") + files.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(kept.readAll());
    EXPECT_TRUE(text.contains(QLatin1String(", Veridane-Dienst: Stop")));
    EXPECT_FALSE(text.contains(folder.settings().database.password));
}
