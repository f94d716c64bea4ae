/*
 * Checks how a script is cut into statements and how those statements run against a test database.
 * The splitting tests need no database: they compare the texts and starting lines from
 * fb::splitScript with fixed lists. The running tests pass a script to fb::runScript and then
 * count rows in a new transaction, which shows what the run had committed by its end. Together
 * they fix what counts as a statement, what an error does to the work around it and how errors are
 * reported.
 */
#include "platform/firebird/script.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

// Keeps the texts in script order and drops the line numbers, so that a case can be compared with
// a plain list.
QStringList statements(const QString &script, const QString &terminator = ";")
{
    QStringList out;
    for (const auto &st : fb::splitScript(script, terminator))
        out << st.sql;
    return out;
}

} // namespace

TEST(SqlScript, SplitsAtTheTerminatorOutsideQuotesAndComments)
{
    struct Case
    {
        const char *what;
        QString script;
        QString terminator;
        QStringList expected;
    };
    // In the "set term" case the first SET TERM ends at ';' and the second at '!!'. The semicolons
    // between BEGIN and END therefore stay in the procedure's text, and neither SET TERM comes out
    // as a statement.
    const Case cases[] = {
        {"plain", "A;B ;\n\n C;", ";", {"A", "B", "C"}},
        {"last without terminator", "A; B", ";", {"A", "B"}},
        {"terminator in a string", "INSERT 'a;b''c;'; X", ";", {"INSERT 'a;b''c;'", "X"}},
        {"terminator in a quoted name", "SELECT \"A;B\"; X", ";", {"SELECT \"A;B\"", "X"}},
        {"line comment", "A -- not; here\n; B", ";", {"A -- not; here", "B"}},
        {"block comment", "A /* x; y */; B", ";", {"A /* x; y */", "B"}},
        {"upgrade separator", "ALTER A!!INSERT B!!COMMIT", "!!", {"ALTER A", "INSERT B", "COMMIT"}},
        {"set term",
         "A;\nSET TERM !! ;\nCREATE P AS BEGIN X; Y; END!!\nSET TERM ; !!\nB;",
         ";",
         {"A", "CREATE P AS BEGIN X; Y; END", "B"}},
        {"isql commands dropped", "SET SQL DIALECT 3; SET NAMES UTF8; A;", ";", {"A"}},
        {"empty statements skipped", ";; ;A;;", ";", {"A"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(statements(c.script, c.terminator), c.expected);
    }
}

TEST(SqlScript, StatementsKnowTheirLine)
{
    const auto list = fb::splitScript(QStringLiteral("A;\n\n  B;\n/* c */\nC;"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].line, 1);
    EXPECT_EQ(list[1].line, 3);
    EXPECT_EQ(list[2].line, 4);
}

TEST(SqlScript, RunsSchemaChangesThenData)
{
    TestDatabase fixture;
    const auto result = fb::runScript(fixture.database(), QStringLiteral(R"(
CREATE TABLE S (ID INTEGER NOT NULL, TXT VARCHAR(10));
SET TERM ^ ;
CREATE PROCEDURE P_ADD (N INTEGER) AS BEGIN INSERT INTO S (ID, TXT) VALUES (:N, 'p;'); END^
SET TERM ; ^
EXECUTE PROCEDURE P_ADD 1;
INSERT INTO S (ID) VALUES (2);
)"));
    // Two CREATEs, the procedure call and the last INSERT make four; the SET TERM lines are not
    // counted.
    EXPECT_EQ(result.executed, 4);
    fb::Transaction tr = fixture.database().begin();
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM S")).toInt(), 2);
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT TXT FROM S WHERE ID = 1")).toString(),
              QStringLiteral("p;"));
}

TEST(SqlScript, StopsAtTheFirstErrorNamingItsLine)
{
    TestDatabase fixture;
    const QString script =
        QStringLiteral("CREATE TABLE S (ID INTEGER);\nINSERT INTO S VALUES (1);\n"
                       "INSERT INTO NOWHERE VALUES (1);\nINSERT INTO S VALUES (2);");
    try {
        fb::runScript(fixture.database(), script);
        FAIL() << "the failing statement passed";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("script line 3:"))) << e.what();
    }
    fb::Transaction tr = fixture.database().begin();
    // The table was committed as a schema change; the open data work was rolled back.
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM S")).toInt(), 0);
}

TEST(SqlScript, CanGoOnPastFailingStatements)
{
    TestDatabase fixture;
    fb::ScriptOptions options;
    options.terminator = QStringLiteral("!!");
    options.stopOnError = false;
    const auto result =
        fb::runScript(fixture.database(),
                      QStringLiteral("CREATE TABLE S (ID INTEGER)!!INSERT INTO NOWHERE VALUES (1)!!"
                                     "INSERT INTO S VALUES (2)!!COMMIT"),
                      options);
    // The CREATE and the second INSERT count; the failed INSERT and the closing COMMIT do not.
    EXPECT_EQ(result.executed, 2);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors.first().contains(QLatin1String("NOWHERE")));
    fb::Transaction tr = fixture.database().begin();
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM S")).toInt(), 1);
}
