/*
 * Drives a ServiceClientLink whose owner does nothing but note each request as a string, so that
 * what a client's text sets off can be compared as a list. The first test hands message texts
 * straight to the link; the second sends one over a loopback connection and waits for a message to
 * come back the same way. Both paths end in the same recording callbacks, which append to the
 * fixture's list. Since they only append, the list has to be cleared between cases.
 */
#include "msg_test_client.h"
#include "service/service_client_link.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The client link alone: its requests go to a fake owner that writes down each call.
class ServiceClientLinkTest : public ::testing::Test
{
protected:
    ServiceClientLinkTest() { kept.setStoring(true); }

    // The lambdas are matched to the requests by position alone. The first two have the same
    // signature, so swapping them would compile and only show up in the recorded names.
    static ClientLinkRequests recording(QStringList &calls)
    {
        return {
            [&calls] { calls << QStringLiteral("CreateProperties"); },
            [&calls] { calls << QStringLiteral("ClearProperty"); },
            [&calls](int position, const std::optional<QString> &name) {
                // A missing name is recorded as "-", which keeps it apart from an empty one.
                calls << QStringLiteral("StartDownload %1 %2")
                             .arg(position)
                             .arg(name.value_or(QStringLiteral("-")));
            },
            [&calls](int position) { calls << QStringLiteral("ClearMemory %1").arg(position); },
            [&calls](const QString &command, int key, const QString &snapshotTime) {
                // The brackets make an empty time visible: key 7 without a time gives
                // "DownloadConfig 7 []".
                calls << QStringLiteral("%1 %2 [%3]").arg(command).arg(key).arg(snapshotTime);
            },
            [&calls](const QString &code) { calls << QStringLiteral("SwitchLanguage ") + code; },
        };
    }

    // Has to stand before link: the recording lambdas refer to it, and members are destroyed in
    // reverse order, so it outlives them.
    QStringList calls;
    TVeridanesList<service::RVeridane> devices;
    KeptMessages kept;
    SecretMask mask;
    DebugLog log{kept, mask};
    QTemporaryDir exceptionFolder;
    ServiceClientLink link{devices, log, kept, exceptionFolder.path(), recording(calls)};
};

TEST_F(ServiceClientLinkTest, EachCommandReachesItsRequestWithItsFields)
{
    struct Case
    {
        QString text;
        QStringList calls;
    };
    // The leading number becomes the position or key, so "4,ClearMemory;" is recorded with 4.
    // SwitchLanguage carries -1 and passes on only its code.
    const Case cases[] = {
        {QStringLiteral("4,CheckProperty;"), {QStringLiteral("CreateProperties")}},
        {QStringLiteral("4,ClearProperty;"), {QStringLiteral("ClearProperty")}},
        {QStringLiteral("4,StartDownload;"), {QStringLiteral("StartDownload 4 -")}},
        {QStringLiteral("4,StartDownloadToFile,a.xlsx;"),
         {QStringLiteral("StartDownload 4 a.xlsx")}},
        {QStringLiteral("4,ClearMemory;"), {QStringLiteral("ClearMemory 4")}},
        {QStringLiteral("7,DownloadConfig;"), {QStringLiteral("DownloadConfig 7 []")}},
        {QStringLiteral("7,UploadConfig,01.02.2026 10:00:00.000;"),
         {QStringLiteral("UploadConfig 7 [01.02.2026 10:00:00.000]")}},
        {QStringLiteral("-1,SwitchLanguage,EN;"), {QStringLiteral("SwitchLanguage EN")}},
        // Broken messages are dropped alone; the ones behind them still run.
        {QStringLiteral("7,UploadConfig;4,ClearMemory;"), {QStringLiteral("ClearMemory 4")}},
        {QStringLiteral("x,ClearMemory;-1,SwitchLanguage;"), {}},
        {QStringLiteral("1,ChangeProperties;1,ClearData;1,Unknown;"), {}},
    };
    quint64 connection = 0;
    for (const Case &c : cases) {
        calls.clear();
        // The number is raised before use, so the cases arrive as connections 1, 2, 3 and so on,
        // not as one client's stream.
        link.TcpMsgServerMsgData(c.text, QStringLiteral("127.0.0.1"), ++connection);
        EXPECT_EQ(calls, c.calls) << c.text.toStdString();
    }
}

TEST_F(ServiceClientLinkTest, AClientOnTheServerIsHeardAndAnswered)
{
    // With port 0 the system picks a free port, which is why the client asks the running server
    // for its number.
    link.SetupMessageServer(0, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(link.StartMessageServer());
    MsgTestClient client;
    ASSERT_TRUE(client.connectTo(link.TcpMsgServer().ListeningPort()));

    client.sendText(QStringLiteral("3,ClearMemory;"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 10000));
    EXPECT_EQ(calls, QStringList{QStringLiteral("ClearMemory 3")});

    // Number, command and fields are joined by commas and closed by a semicolon. The check
    // searches all text received so far, so other messages around it do no harm.
    link.SendCmdToClient(3, QStringLiteral("Update"), QStringLiteral("Memory,42"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client.joinedTexts().contains(QLatin1String("3,Update,Memory,42;")); },
        10000));
    link.StopMessageServer();
    EXPECT_TRUE(client.waitForDisconnected(10000));
}

} // namespace
