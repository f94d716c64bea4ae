// The emoncms export: the items of a device, the request address, and the requests as a
// stand-in server on loopback receives them over http and over https with a test CA.

#include "case_name.h"
#include "emoncms_recorder.h"
#include "qt_printing.h"
#include "service/emoncms_export.h"
#include "streaming_http_peer.h"
#include "test_certificates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

const QString online = QStringLiteral("Online");

// The inputs keep their defaults, so a test marks and fills just those it needs with setInput.
service::RVeridane device(int key, const QString &state)
{
    service::RVeridane d;
    d.VeridaneID = key;
    d.State = state;
    return d;
}

// `n` counts from 1 as in the items, while the Inputs array counts from 0. It must be at least 1:
// a 0 would become a huge index through the cast to size_t.
void setInput(service::RVeridane &d, int n, Variant value, bool exported, int decimals = 1,
              bool active = true)
{
    service::RInputs &in = d.Inputs[size_t(n - 1)];
    in.Value = value;
    in.Export_emoncms = exported;
    in.Decimal = decimals;
    in.Active = active;
}

// The second element of an item is the device key followed by the input number: key 3 and input 1
// give 31. Inputs 4 to 6 each miss one condition and leave no item, so the list goes from 33
// straight to 37. Rounding follows the decimals of the input: 23.456 with one decimal becomes
// 23.5, and the text of input 2 becomes 0.0.
TEST(EmoncmsItems, ExportedInputsWithDecimalsAndZeroForText)
{
    service::RVeridane d = device(3, online);
    setInput(d, 1, 7.2, true, 2);
    setInput(d, 2, QStringLiteral("----"), true);
    setInput(d, 3, 23.456, true, 1);
    setInput(d, 4, 5.0, false);            // not marked
    setInput(d, 5, 5.0, true, 1, false);   // inactive
    setInput(d, 6, Variant::null(), true); // no value at all
    setInput(d, 7, {}, true, 0);           // empty: 0
    EXPECT_EQ(emoncmsItems(d, online),
              QStringLiteral("[4,31,7.20],[4,32,0.0],[4,33,23.5],[4,37,0]"));
}

TEST(EmoncmsItems, NothingOfflineOrWithoutAnyNumber)
{
    service::RVeridane d = device(3, QStringLiteral("Offline"));
    // The input alone would give an item, so the empty result comes from the state.
    setInput(d, 1, 7.2, true);
    EXPECT_TRUE(emoncmsItems(d, online).isEmpty());
    // A text counts as zero beside a number, as in the test above, but a device with nothing
    // except texts gives no items at all.
    service::RVeridane text = device(3, online);
    setInput(text, 1, QStringLiteral("x"), true);
    EXPECT_TRUE(emoncmsItems(text, online).isEmpty());
}

struct UrlCase
{
    const char *base;
    const char *expected; // path and query, or nullptr: refused
};

class EmoncmsUrlTest : public ::testing::TestWithParam<UrlCase>
{};

// The key holds "+" and "&" on purpose. Sent raw, "&" would end the apikey parameter and "+" could
// be read as a blank, so the address must carry them as %2B and %26.
TEST_P(EmoncmsUrlTest, JoinsInputBulkOnceWithKeyThenData)
{
    const auto url = emoncmsRequestUrl(QString::fromUtf8(GetParam().base), QStringLiteral("k+y&1"),
                                       QStringLiteral("[4,31,7.2]"));
    if (!GetParam().expected) {
        EXPECT_FALSE(url);
        return;
    }
    ASSERT_TRUE(url);
    // The fully encoded form is compared because the default text form of a QUrl may show some
    // escapes decoded, which would hide a missing one.
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(GetParam().expected));
}

// The accepted bases end in no slash, one slash and two slashes, and each must give a single slash
// before "input/bulk"; a path such as /emoncms stays in front. GoogleTest needs a different name
// for each case, and the names come from the base, so a new case needs a base of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmoncmsUrlTest,
    ::testing::Values(
        UrlCase{"https://emon.example.org",
                "https://emon.example.org/input/bulk?apikey=k%2By%261&data=%5B4%2C31%2C7.2%5D"},
        UrlCase{
            "https://emon.example.org/emoncms/",
            "https://emon.example.org/emoncms/input/bulk?apikey=k%2By%261&data=%5B4%2C31%2C7.2%5D"},
        UrlCase{"http://10.0.0.5:8080//",
                "http://10.0.0.5:8080/input/bulk?apikey=k%2By%261&data=%5B4%2C31%2C7.2%5D"},
        UrlCase{"ftp://emon.example.org", nullptr}, UrlCase{"file:///etc", nullptr},
        UrlCase{"emon.example.org", nullptr}, UrlCase{"", nullptr}),
    [](const auto &info) { return caseName(std::string_view(info.param.base)); });

class EmoncmsExportTest : public ::testing::Test
{
protected:
    EmoncmsExportTest()
    {
        service::RVeridane a = device(3, online);
        setInput(a, 1, 7.2, true, 1);
        setInput(a, 2, QStringLiteral("----"), true, 1);
        devices.Add(a);
        service::RVeridane b = device(4, online); // nothing marked: no request
        setInput(b, 1, 1.0, false);
        devices.Add(b);
    }

    // Calls the timer's method directly instead of waiting for a timer. pending() is also 0 when
    // no request was started, so a test must look at the server or the log as well. The ASSERT
    // ends this helper, not the test that calls it.
    void exportOnce()
    {
        exporter.tiMonitoringUpdateTimer(devices, online);
        ASSERT_TRUE(QTest::qWaitFor([&] { return exporter.pending() == 0; }, 40000));
    }

    // Declared before the exporter, whose callback writes into it: members are destroyed in
    // reverse order, so the log outlives the exporter.
    QStringList log;
    EmoncmsExporter exporter{[this](const QString &line) {
        log << line;
    }};
    TVeridanesList<service::RVeridane> devices;
};

TEST_F(EmoncmsExportTest, OneRequestPerDeviceWithItsParametersAndHeadersOverHttp)
{
    Recorder server;
    ASSERT_NE(server.port(), 0);
    exporter.configure(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()),
                       QStringLiteral("secretkey"), QString());
    exportOnce();
    const QList<QJsonObject> got = server.requests();
    // Two devices are in the list, but the second has no exported input and so makes no request.
    ASSERT_EQ(got.size(), 1);
    // Decoded, the data parameter is [[4,31,7.2],[4,32,0.0]]: the item list inside one more pair
    // of brackets.
    EXPECT_EQ(
        got[0]["path"].toString(),
        QStringLiteral(
            "/input/bulk?apikey=secretkey&data=%5B%5B4%2C31%2C7.2%5D%2C%5B4%2C32%2C0.0%5D%5D"));
    QStringList headers;
    // The recorder gives each header as a pair of name and value; they are joined to "name: value"
    // for the comparison.
    for (const QJsonValue &h : got[0]["headers"].toArray())
        headers << h.toArray()[0].toString() + ": " + h.toArray()[1].toString();
    EXPECT_TRUE(headers.contains("Accept: application/json, text/plain; q=0.9, text/html;q=0.8,"))
        << headers.join('|').toStdString();
    EXPECT_TRUE(headers.contains("Accept-Charset: UTF-8, *;q=0.8"));
    EXPECT_TRUE(log.contains("Monitoring Request Send, ok"));
    EXPECT_TRUE(log.contains("Monitoring Request Params 2, [[4,31,7.2],[4,32,0.0]]"));
    // The parameters are logged, so each line is checked to leave out the key.
    for (const QString &line : log)
        EXPECT_FALSE(line.contains("secretkey")) << line.toStdString();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const QString &l) { return l.contains("not an https address"); }));
}

TEST_F(EmoncmsExportTest, HttpsWithTheTestAuthorityAndRefusedWithoutIt)
{
    testing_support::TestCertificateAuthority ca;
    // The exporter connects by address, so the certificate has to name the IP address and not a
    // host name.
    const auto issued = ca.issue(QStringLiteral("emon"), {"IP:127.0.0.1"});
    Recorder server({issued.certificate, issued.key});
    ASSERT_NE(server.port(), 0);
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(server.port());

    exporter.configure(base, QStringLiteral("secretkey"), ca.caFile());
    exportOnce();
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(log.contains("Monitoring Request Send, ok")) << log.join('\n').toStdString();
    for (const QString &line : log)
        EXPECT_FALSE(line.contains("secretkey")) << line.toStdString();

    // Without the authority the server is not trusted: nothing reaches it.
    log.clear();
    // A second exporter with an empty CA path, against the same server and with the same log,
    // which was cleared so that the lines below are its own.
    EmoncmsExporter other([this](const QString &line) { log << line; });
    other.configure(base, QStringLiteral("secretkey"), QString());
    other.tiMonitoringUpdateTimer(devices, online);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.pending() == 0; }, 40000));
    // The recorder keeps what it got before, so the count of 1 is still the request of the first
    // exporter.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const QString &l) { return l.contains("ID:0 failed: error 6"); }));
}

} // namespace

namespace {

// A server whose answer never ends: streamed as fast as it is read, or one byte each 200 ms.
TEST_F(EmoncmsExportTest, AnAnswerThatNeverEndsIsCutOrEndedByTheTotalTimeLimit)
{
    struct Case
    {
        std::chrono::milliseconds byteInterval;
        const char *logged;
    };
    // Each case can reach just one limit. Without a pause 4096 bytes arrive long before 1500 ms;
    // at one byte each 200 ms about 7 bytes arrive in that time, far below 4096.
    const Case cases[] = {
        {std::chrono::milliseconds(0), "(answer cut after 4096 bytes)"},
        {std::chrono::milliseconds(200), "failed: no whole answer within 1500 ms"},
    };
    for (const Case &c : cases) {
        testing_support::StreamingHttpPeer server(c.byteInterval);
        log.clear();
        EmoncmsExporter limited([this](const QString &line) { log << line; }, nullptr,
                                {std::chrono::milliseconds(1500), 4096});
        limited.configure(QStringLiteral("http://127.0.0.1:%1").arg(server.port()),
                          QStringLiteral("secretkey"), QString());
        limited.tiMonitoringUpdateTimer(devices, online);
        EXPECT_TRUE(QTest::qWaitFor([&] { return limited.pending() == 0; }, 10000)) << c.logged;
        // The exporter has to close the connection itself, since this server goes on sending;
        // pending() at 0 alone would not show that.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedByClient() == 1; }, 5000));
        // Neither a cut answer nor a timeout may lead to a second try.
        EXPECT_EQ(server.requests(), 1);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString &l) {
            return l.contains(c.logged);
        })) << log.join('\n').toStdString();
    }
}

} // namespace
