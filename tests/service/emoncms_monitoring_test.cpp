// The emoncms export as the service runs it: its options from the database, its timer, the
// controller simulator's values, and the stand-in server on loopback.

#include "controller_sim.h"
#include "emoncms_recorder.h"
#include "platform/firebird/transaction.h"
#include "program_folder_fixture.h"
#include "service/veridane_srv.h"
#include "service_module_start.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using testing_support::ControllerSim;
using testing_support::ProgramFolderFixture;

namespace {

// Runs the whole path from the database rows through the simulated controllers to the recorded
// requests. The rows must be written before the module starts, since the timer is armed from the
// options and the devices come from the tables.
TEST(EmoncmsMonitoring, TheTimerSendsOneRequestPerDeviceWithExportedValuesOnly)
{
    Recorder server;
    ASSERT_NE(server.port(), 0);
    ProgramFolderFixture folder;
    folder.setOption(30, QStringLiteral("True"));
    folder.setOption(31, QStringLiteral("secretkey"));
    folder.setOption(32, QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    // The interval in minutes: the 1 shows up below as 60000 ms.
    folder.setOption(33, QStringLiteral("1"));

    // Device 1 exports a number with one decimal and a text; device 2 exports nothing; device 3
    // exports but never comes online.
    ControllerSim first({"--interval", "300", "--tcp", "0", "--input", "1:23.456:\u00b0C:Te",
                         "--input", "2:x:pH:pH"});
    ControllerSim second({"--interval", "300", "--tcp", "0", "--input", "1:7.0:pH:pH"});
    ASSERT_TRUE(first.isReady()) << first.failure().toStdString();
    ASSERT_TRUE(second.isReady()) << second.failure().toStdString();
    folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"), first.tcpPort());
    folder.addDevice(2, QStringLiteral("Teich"), 0, QStringLiteral("127.0.0.1"), second.tcpPort());
    // Nothing is expected to listen on port 1, so the connection fails and the device stays
    // offline.
    folder.addDevice(3, QStringLiteral("Pool"), 0, QStringLiteral("127.0.0.1"), 1);
    folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"));
    folder.setInput(1, 2, true, QStringLiteral("pH"), QStringLiteral("pH"));
    folder.setInput(2, 1, true, QStringLiteral("pH"), QStringLiteral("pH"));
    folder.setInput(3, 1, true, QStringLiteral("pH"), QStringLiteral("pH"));
    {
        // These updates change rows that the setInput calls above have made; run earlier they
        // would match nothing. The commit comes before the module starts, so that it finds the
        // marks.
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET EXPORT_EMONCMS = TRUE, "
                                  "NACHKOMMASTELLEN = 1 WHERE VERIDANE_ID = 1 AND EINGANG_ID = 1"));
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET EXPORT_EMONCMS = TRUE, "
                                  "NACHKOMMASTELLEN = 2 WHERE VERIDANE_ID = 1 AND EINGANG_ID = 2"));
        // Device 3 is marked for export like device 1, so that its missing request can only come
        // from being offline. Device 2 is the opposite: online but not marked.
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET EXPORT_EMONCMS = TRUE "
                                  "WHERE VERIDANE_ID = 3 AND EINGANG_ID = 1"));
        tr.commit();
    }

    auto module = makeServiceModule(folder.path());
    QStringList messages;
    QObject::connect(&module->ClientLink(), &ServiceClientLink::clientMessage,
                     [&](const QString &text) { messages << text; });
    ASSERT_TRUE(startWithoutDelay(*module));
    // The messages name a device by its position from 0, the database by its ID from 1, so "0," is
    // device 1. Waiting for both values makes sure that device 2 is online with a number, and that
    // it is missing from the requests for want of the mark.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return messages.contains("0,Update,Value,1,23.456;") &&
                   messages.contains("1,Update,Value,1,7.000;");
        },
        15000))
        << messages.join('\n').toStdString();
    // Armed from the options, every minute; the test does not wait minutes.
    ASSERT_TRUE(module->tiMonitoring().isActive());
    EXPECT_EQ(module->tiMonitoring().interval(), 60000);
    // Starting a QTimer again replaces its interval, so the rounds now come every 300 ms.
    module->tiMonitoring().start(300);

    // Two requests show that the timer repeats. Each one is compared below, so a request for
    // device 2 or 3 would fail the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= 2; }, 30000));
    for (const QJsonObject &request : server.requests()) {
        // Device 1 and inputs 1 and 2 give 11 and 12. The value 23.456 is cut to the one decimal
        // set above, by rounding, to 23.5; the text "x" becomes 0 with its two decimals, 0.00.
        EXPECT_EQ(request["path"].toString(),
                  QStringLiteral("/input/bulk?apikey=secretkey&data=%5B%5B4%2C11%2C23.5%5D%2C%"
                                 "5B4%2C12%2C0.00%5D%5D"));
        QStringList headers;
        for (const QJsonValue &h : request["headers"].toArray())
            headers << h.toArray()[0].toString() + ": " + h.toArray()[1].toString();
        EXPECT_TRUE(
            headers.contains("Accept: application/json, text/plain; q=0.9, text/html;q=0.8,"))
            << headers.join('|').toStdString();
        EXPECT_TRUE(headers.contains("Accept-Charset: UTF-8, *;q=0.8"));
    }
    for (const QString &line : module->meMsg().lines())
        EXPECT_FALSE(line.contains(QLatin1String("secretkey"))) << line.toStdString();

    // Offline, device 1 has nothing to export either: no request at all.
    ASSERT_TRUE(first.set(QStringLiteral("OFF")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.contains("0,Update,IPPortDisconnect;"); }, 10000));
    QTest::qWait(500); // a round under way ends
    // Counted after the pause, so that a request already on its way is not taken for a new one.
    const qsizetype before = server.requests().size();
    QTest::qWait(1500); // five rounds
    EXPECT_EQ(server.requests().size(), before);
    // Stops the service while the simulators, the database folder and the recorder still exist.
    module->ServiceShutdown();
}

} // namespace
