/*
 * Tests the database layer against a running Firebird server: failed logins, failed statements,
 * creation over an existing file and recovery from a cut connection. TestDatabase supplies the
 * database and its settings, while loginFor and connectError make separate attempts that are meant
 * to fail. Failures arrive as fb::Error, whose text and codes the tests examine.
 */
#include "platform/firebird/database.h"
#include "test_environment.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using testing_support::TestDatabase;
using testing_support::testSettings;

namespace {

// Takes everything but the file from the test settings, so that a case can spoil one field and
// leave the others valid.
fb::ConnectionParams loginFor(const QString &file)
{
    const VeridaneSettings s = testSettings();
    fb::ConnectionParams p;
    p.server = s.database.server;
    p.port = s.database.port;
    p.user = s.database.user;
    p.password = s.database.password;
    p.database = file;
    return p;
}

// Port 0 lets the system choose a free port. Once the probe is closed nothing listens there, so a
// connection to it is refused.
int unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

// An empty result means that the connection succeeded, which the caller's check of the message
// start turns into a failure.
QString connectError(const fb::ConnectionParams &p)
{
    try {
        fb::Database db(p);
        db.open();
    } catch (const fb::Error &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(FirebirdConnection, FailuresSayWhatFailedAndNeverShowThePassword)
{
    TestDatabase fixture;
    const QString password = fixture.settings().database.password;

    struct Case
    {
        const char *what;
        fb::ConnectionParams params;
        const char *expected;
    };
    fb::ConnectionParams noServer = loginFor(fixture.file());
    noServer.port = unusedPort();
    // Bounds the wait in case the attempt is not refused at once.
    noServer.connectTimeoutSeconds = 3;
    fb::ConnectionParams wrongPassword = loginFor(fixture.file());
    // The wrong password contains the right one, so a message showing it would fail both password
    // checks below.
    wrongPassword.password = password + QStringLiteral("x");
    fb::ConnectionParams missingFile = loginFor(fixture.file() + QStringLiteral(".missing"));
    // "missing" is part of the file name, so the last case asks for a message that names the file.
    const Case cases[] = {
        {"no server", noServer, "Unable to complete network request"},
        {"wrong password", wrongPassword, "password"},
        {"missing file", missingFile, "missing"},
    };
    for (const Case &c : cases) {
        const QString message = connectError(c.params);
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(message.startsWith(QStringLiteral("cannot connect to localhost/")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.expected))) << message.toStdString();
        EXPECT_FALSE(message.contains(password)) << message.toStdString();
        EXPECT_FALSE(message.contains(wrongPassword.password)) << message.toStdString();
    }
}

TEST(FirebirdConnection, StatementErrorCarriesFirebirdsMessageAndCode)
{
    TestDatabase fixture;
    fb::Transaction tr = fixture.database().begin();
    try {
        tr.execute(QStringLiteral("SELECT NOSUCHCOLUMN FROM VERIDANE"));
        FAIL() << "the statement was accepted";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("NOSUCHCOLUMN"))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("cannot prepare"))) << e.what();
        // The number itself is left open; it only has to have been taken over from the server.
        EXPECT_NE(e.gdsCode(), 0);
        EXPECT_EQ(e.sqlCode(), -206); // column unknown
    }
    // The transaction survives a failed statement.
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM VERIDANE")).toLongLong(), 0);
}

TEST(FirebirdConnection, CreatingOverAnExistingFileFails)
{
    TestDatabase fixture;
    EXPECT_THROW(fb::Database::create(fixture.params()), fb::Error);
    // ... and leaves the existing database intact.
    fb::Transaction tr = fixture.database().begin();
    // Read through the fixture's own connection: the rows it had before the attempt are still
    // there.
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM DATABASE_VERSION")).toInt(), 8);
}

TEST(FirebirdConnection, LostConnectionIsReopenedOnNextUse)
{
    TestDatabase fixture;
    fb::Database &db = fixture.database();
    // The lambda ends its transaction before the next one begins. CURRENT_CONNECTION is the
    // server's id for this attachment, and RDB$DATABASE has exactly one row, so it yields one
    // value.
    const qint64 firstId = [&] {
        fb::Transaction tr = db.begin();
        return tr.queryValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"))
            .toLongLong();
    }();

    // The transaction and the statement are both made before the cut, so that each can be tested
    // after it.
    fb::Transaction held = db.begin();
    fb::Statement prepared = held.prepare(QStringLiteral("SELECT COUNT(*) FROM VERIDANE"));

    // Another attachment cuts ours off, as a server restart or a network failure would.
    fb::Database admin = fixture.connectAgain();
    fb::Transaction kill = admin.begin();
    kill.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"),
                 {firstId});
    kill.commit();

    // The client learns of the loss only when it next uses the connection.
    try {
        held.execute(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        FAIL() << "the dead connection answered";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
    }
    // A transaction does not outlive its attachment, so it must not be taken for usable; the
    // caller begins a new one.
    EXPECT_FALSE(held.isActive());

    fb::Transaction next = db.begin(); // reopens
    const qint64 secondId =
        next.queryValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
    // A different id proves that this is a new attachment and not the old one still answering.
    EXPECT_NE(secondId, firstId);
    // A statement prepared before the loss is prepared again.
    EXPECT_EQ(prepared.query(next).first().first().toLongLong(), 0);
}
