// veridane-create-database --demo-devices, as scripts/demo runs it before each start.
#include "test_environment.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the tool on the database file and returns its exit code. -1 stands for a tool that did not
// start, did not end within 30 seconds or crashed, so it stays apart from the codes 0 and 2 the
// tests expect.
int addDemoDevices(const QString &file, int port)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(qEnvironmentVariable("VERIDANE_BIN_DIR") +
                   QStringLiteral("/veridane-create-database"),
               {QStringLiteral("--ini"), qEnvironmentVariable("VERIDANE_TEST_INI"),
                QStringLiteral("--demo-devices"), QString::number(port), file});
    if (!tool.waitForFinished(30000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

TEST(DemoDevices, AreAddedOnceAndTheTcpOneFollowsThePort)
{
    testing_support::TestDatabase database;
    ASSERT_EQ(addDemoDevices(database.file(), 23456), 0);
    // The second run differs only in the port: there must still be two rows, the TCP one now at
    // 23457.
    ASSERT_EQ(addDemoDevices(database.file(), 23457), 0);

    fb::Transaction tr = database.database().begin();
    // The subquery counts the active inputs of each device; that count is the last value of the
    // expected rows, 3 and 2.
    const fb::Rows devices = tr.query(
        QStringLiteral("SELECT BEZEICHNUNG, AKTIV, COMPORT, IP_ADRESSE, PORT, GERAETE_TYP, "
                       "(SELECT COUNT(*) FROM VERIDANE_EINSTELLUNGEN E "
                       "WHERE E.VERIDANE_ID = V.VERIDANE_ID AND E.AKTIV) "
                       "FROM VERIDANE V ORDER BY VERIDANE_ID"));
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.at(0), (fb::Row{QStringLiteral("Demo TCP"), true, 0,
                                      QStringLiteral("127.0.0.1"), 23457, 0, qint64(3)}));
    EXPECT_EQ(devices.at(1),
              (fb::Row{QStringLiteral("Demo COM3"), true, 3, QString(), 0, 0, qint64(2)}));
}

TEST(DemoDevices, RefusesAPortTheDeviceTableCannotStore)
{
    testing_support::TestDatabase database;
    // The port column ends at 32767. Exit code 2 means that the tool ended normally and reported
    // the refusal itself.
    EXPECT_EQ(addDemoDevices(database.file(), 40000), 2);
}

} // namespace
