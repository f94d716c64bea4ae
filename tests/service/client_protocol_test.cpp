/*
 * Feeds the service module text as a TCP client would send it and checks what it answers, logs and
 * writes to disk. A test first fills the program folder with devices, then calls start(), then
 * passes text in with receive(). Answers come back through the clientMessage signal, which spy
 * records for sent(); log lines are kept in the module's message list, which logged() searches.
 * Devices are read while the module loads, so one added after start() needs a reload to show up.
 */
#include "program_folder_fixture.h"
#include "service/veridane_srv.h"
#include "service_module_start.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::ProgramFolderFixture;

namespace {

class ClientProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language setting goes to a folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());
    }

    // Left to the tests instead of SetUp(), so that devices can be in the folder before the module
    // loads them. It returns void because ASSERT_TRUE leaves a function with a plain return.
    void start()
    {
        module = makeServiceModule(folder.path(), true, QStringLiteral("test"));
        ASSERT_TRUE(startWithoutDelay(*module));
        module->meMsg().setStoring(true);
        module->meMsg().clear();
        spy =
            std::make_unique<QSignalSpy>(&module->ClientLink(), &ServiceClientLink::clientMessage);
    }

    QStringList sent() const
    {
        QStringList texts;
        for (const auto &call : *spy)
            texts << call.at(0).toString();
        return texts;
    }

    QStringList logged(const QString &prefix) const
    {
        QStringList lines;
        for (const QString &line : module->meMsg().lines()) {
            // Everything after the first separator is taken, even if the text contains the
            // separator again. A line without it gives an empty string and matches no prefix used
            // here.
            const QString text = line.section(QStringLiteral(", Veridane-Dienst: "), 1);
            if (text.startsWith(prefix))
                lines << text;
        }
        return lines;
    }

    void receive(const QString &text, quint64 connection = 1)
    {
        // Calls with the same connection number continue one stream, so a message may be spread
        // over several of them.
        module->ClientLink().TcpMsgServerMsgData(text, QStringLiteral("127.0.0.1"), connection);
    }

    // Members are destroyed in reverse order: the spy, then the module, then the two folders, so
    // the module still has its files while it shuts down.
    QTemporaryDir userSettings;
    ProgramFolderFixture folder;
    std::unique_ptr<TVeriDane_Srv> module;
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

TEST_F(ClientProtocol, OnlineSnapshotOfAFreshlyLoadedController)
{
    folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"), 2000);
    folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("°C"));
    folder.setInput(1, 2, true, QStringLiteral("pH"), QString());
    start();
    module->ClientLink().TcpMsgServerMsgConnect(QStringLiteral("127.0.0.1"));
    // The leading 0 is the device's position in the loaded list, not its key 1. The last eight
    // fields are the input statuses: _ for the two active inputs, a blank for the six others.
    const QString expected =
        QStringLiteral("0,Update,Online,30.12.1899,Offline,,,,,,,,,,0,0,,,,,,,0,0,"
                       ",,,,,,OK,0,_,_, , , , , , ;");
    ASSERT_EQ(sent(), QStringList{expected});
    // 39 commas give 40 fields. Empty fields keep their commas, so the places of the later ones do
    // not move.
    EXPECT_EQ(expected.count(QLatin1Char(',')) + 1, 40);
    EXPECT_EQ(logged(QStringLiteral("TCP-Msg-Connect: ")).size(), 2);
}

TEST_F(ClientProtocol, EveryDeviceGoesOutOnConnectAndNothingWithoutDevices)
{
    start();
    module->ClientLink().TcpMsgServerMsgConnect(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(sent().isEmpty());
    for (int id : {1, 2, 3})
        folder.addDevice(id, QStringLiteral("Gerät %1").arg(id), 0, QString(), 0);
    // wait() needs a signal that arrives while it runs, so this relies on the reload finishing in
    // the event loop after receive() has returned.
    QSignalSpy loaded(module.get(), &TVeriDane_Srv::propertiesLoaded);
    receive(QStringLiteral("-1,ClearProperty,;-1,CheckProperty,;"));
    ASSERT_TRUE(loaded.wait(20000));
    spy->clear();
    module->ClientLink().TcpMsgServerMsgConnect(QStringLiteral("127.0.0.1"));
    ASSERT_EQ(sent().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sent().at(i).startsWith(QStringLiteral("%1,Update,Online,").arg(i)));
}

TEST_F(ClientProtocol, MessagesAreCutAtSemicolonsAcrossFrames)
{
    folder.addDevice(1, QStringLiteral("A"), 0, QString(), 0);
    folder.addDevice(2, QStringLiteral("B"), 0, QString(), 0);
    folder.addDevice(3, QStringLiteral("C"), 0, QString(), 0);
    start();
    receive(QStringLiteral("1,ClearMem"));
    EXPECT_TRUE(logged(QStringLiteral("ClearMemory ID:")).isEmpty());
    receive(QStringLiteral("ory;2,ClearMemory;"));
    EXPECT_EQ(logged(QStringLiteral("ClearMemory ID:")),
              (QStringList{"ClearMemory ID:1", "ClearMemory ID:2"}));
    EXPECT_EQ(logged(QStringLiteral("Receive WinSocket: ")),
              (QStringList{"Receive WinSocket: 1,ClearMemory, Count: 2",
                           "Receive WinSocket: 2,ClearMemory, Count: 2"}));
}

TEST_F(ClientProtocol, PlaceholdersInAClientsTextAreLoggedAsSent)
{
    start();
    // An arg() call on a text that already holds the client's %1 would fill it in, so that text
    // must not become a format.
    receive(QStringLiteral("-1,ClearData,a%1b%2;"));
    EXPECT_EQ(logged(QStringLiteral("Receive WinSocket: ")),
              QStringList{"Receive WinSocket: -1,ClearData,a%1b%2, Count: 3"});
}

TEST_F(ClientProtocol, AMalformedMessageIsDroppedAloneAndLogged)
{
    start();
    module->meMsg().setStoring(true);
    // Cut at the semicolons this gives an empty message, then x,ClearMemo, -1, -1,StoreMsgToMemo
    // and -1,ClearMemo. That the last one takes effect shows that the bad ones before it do not
    // stop the rest.
    receive(QStringLiteral(";x,ClearMemo;-1;-1,StoreMsgToMemo;-1,ClearMemo;"));
    // The last message emptied the kept list; only what came after it remains.
    const QStringList lines = module->meMsg().lines();
    EXPECT_TRUE(lines.isEmpty());
    module->meMsg().clear();
    receive(QStringLiteral(";"));
    // This line can be found only while storing is on, so the StoreMsgToMemo without a value above
    // has not switched it off.
    EXPECT_EQ(logged(QStringLiteral("TCP-Msg-Error: 127.0.0.1, ")).size(), 1);
    receive(QStringLiteral("-1,ClearMemo;"));
    EXPECT_TRUE(module->meMsg().lines().isEmpty());
}

TEST_F(ClientProtocol, EachConnectionHasItsOwnUnfinishedText)
{
    start();
    receive(QStringLiteral("-1,StoreMsgToMemo,"), 10);
    // Completes a message 0 on connection 11, which is an error. With one buffer for both
    // connections it would have completed StoreMsgToMemo,0 and ended the storing.
    receive(QStringLiteral("0;"), 11);
    EXPECT_TRUE(module->meMsg().isStoring()); // "0" of b did not finish a's command
    EXPECT_EQ(logged(QStringLiteral("TCP-Msg-Error: ")).size(), 1);
    receive(QStringLiteral("0;"), 10);
    EXPECT_FALSE(module->meMsg().isStoring());
}

TEST_F(ClientProtocol, KeptListCommands)
{
    start();
    struct Case
    {
        QString command;
        bool storing;
    };
    // The cases run on one module and build on each other: the second 1 turns storing on again, so
    // that the empty value has something to turn off.
    const Case cases[] = {{"-1,StoreMsgToMemo,1;", true},
                          {"-1,StoreMsgToMemo,yes;", false},
                          {"-1,StoreMsgToMemo,1;", true},
                          {"-1,StoreMsgToMemo,;", false}};
    for (const Case &c : cases) {
        receive(c.command);
        EXPECT_EQ(module->meMsg().isStoring(), c.storing) << c.command.toStdString();
    }
    module->meMsg().setStoring(true);
    receive(QStringLiteral("-1,ClearMemo;"));
    EXPECT_EQ(module->meMsg().count(), 0);
}

TEST_F(ClientProtocol, RecordingStaysOnWhenItsClientLeaves)
{
    start();
    receive(QStringLiteral("-1,StoreMsgToMemo,1;"), 7);
    module->ClientLink().TcpMsgServerMsgDisconnect(QStringLiteral("127.0.0.1"), 7);
    EXPECT_TRUE(module->meMsg().isStoring());
    module->WriteMsg(QStringLiteral("after the client left"));
    EXPECT_EQ(logged(QStringLiteral("after the client left")).size(), 1);
}

TEST_F(ClientProtocol, SaveMemoWritesOnlyIntoTheExceptionFolder)
{
    start();
    struct Case
    {
        QString name;
        QString file; // empty: refused
    };
    // Both kinds of slash end a folder part, and what remains gets the prefix Veridane_Srv_. Names
    // that leave no file name, such as .. or sub/, are refused.
    const Case cases[] = {
        {"../../outside.log", "Veridane_Srv_outside.log"},
        {"C:\\Temp\\win.log", "Veridane_Srv_win.log"},
        {"..", ""},
        {"sub/", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        module->WriteMsg(QStringLiteral("something to keep"));
        const int before = logged(QStringLiteral("TCP-Msg-Error")).size();
        receive(QStringLiteral("-1,SaveMemo,%1;").arg(c.name));
        if (c.file.isEmpty()) {
            EXPECT_EQ(logged(QStringLiteral("TCP-Msg-Error")).size(), before + 1);
        } else {
            EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Exception/") + c.file)));
            EXPECT_EQ(module->meMsg().count(), 0);
        }
    }
    // Taken from the Exception folder, ../../outside.log would lie next to the program folder. The
    // two accepted names account for the two files counted below.
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("../outside.log"))));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Exception"))).entryList(QDir::Files).size(), 2);
}

TEST_F(ClientProtocol, SwitchLanguageStoresTheCode)
{
    start();
    QSettings user(QStringLiteral("nomvex"), QStringLiteral("veridane"));
    receive(QStringLiteral("-1,SwitchLanguage,FR;"));
    user.sync();
    EXPECT_EQ(user.value(QStringLiteral("property/Language")).toString(), QStringLiteral("FR"));
    EXPECT_EQ(module->Language().CurrentLanguage(), QStringLiteral("FR"));
    // IT is not taken over: DE is stored in its place, although FR was set before.
    receive(QStringLiteral("-1,SwitchLanguage,IT;"));
    user.sync();
    EXPECT_EQ(user.value(QStringLiteral("property/Language")).toString(), QStringLiteral("DE"));
    receive(QStringLiteral("-1,SwitchLanguage,EN;"));
    user.sync();
    EXPECT_EQ(user.value(QStringLiteral("property/Language")).toString(), QStringLiteral("EN"));
}

TEST_F(ClientProtocol, SettingsRequestsThatCannotStartAnswerTheEditor)
{
    folder.addDevice(4, QStringLiteral("Riff"), 0, QString(), 0);
    start();
    struct Case
    {
        QString command;
        QString text;
    };
    // The number is the key here, not the position: device 4 is the only one loaded, at position
    // 0, which is the number in the offline log lines below.
    const Case cases[] = {
        {"9,DownloadConfig,;", "Gerät ist nicht online! Veridane-ID: 9"},
        {"4,DownloadConfig,;", "Gerät ist nicht online! Veridane-ID: 4"},
        {"4,UploadConfig,01.02.2024 10:00:00.000;", "Gerät ist nicht online! Veridane-ID: 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        spy->clear();
        receive(c.command);
        EXPECT_EQ(sent(), (QStringList{QStringLiteral("-1,ShowMessageError,%1;").arg(c.text),
                                       QStringLiteral("-1,FinishCommunication,;")}));
    }
    EXPECT_EQ(logged(QStringLiteral("DownloadConfig: no loaded device has the key 9")).size(), 1);
    EXPECT_EQ(logged(QStringLiteral("Start Download: Gerät ist Offline: 0")).size(), 1);
    EXPECT_EQ(logged(QStringLiteral("Start Upload: Gerät ist Offline: 0")).size(), 1);
}

TEST_F(ClientProtocol, EveryServiceMessageIsLoggedAndFramedByThreeFields)
{
    start();
    module->ClientLink().SendCmdToClient(3, QStringLiteral("Update"), QStringLiteral("Memory,42"));
    module->ClientLink().SendCmdToClient(-1, QStringLiteral("FinishCommunication"), QString());
    // The data may hold commas of its own, and empty data still leaves its comma, so a message has
    // at least three fields.
    EXPECT_EQ(sent(), (QStringList{"3,Update,Memory,42;", "-1,FinishCommunication,;"}));
    EXPECT_EQ(logged(QStringLiteral("SendCmdToClient ID:3, Cmd=Update, Data=Memory,42")).size(), 1);
}
