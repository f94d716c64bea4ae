/*
 * Checks which database file the service picks from a folder, and that connection lines can be
 * shown without the password. With fewer than two database files the answer is the fixed name,
 * present or not; with more, the configured file comes first, then the fixed name in any case,
 * else none.
 */
#include "platform/firebird/connection_lines.h"
#include "service/database_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DatabaseFile, ChosenByTheNumberOfDatabaseFilesInTheFolder)
{
    struct Case
    {
        const char *what;
        QStringList files;
        QString configured;
        QString expected; // relative to the folder; empty: none
    };
    // Endings count in any case, so a.fdb and B.FDB make two, while a.fdb.bak is not counted.
    const Case cases[] = {
        {"none", {}, "", "Veridane.FDB"},
        {"one of another name", {"other.fdb"}, "", "Veridane.FDB"},
        {"two, none configured", {"a.fdb", "B.FDB"}, "", ""},
        {"two, one configured", {"a.fdb", "b.Fdb"}, "b.Fdb", "b.Fdb"},
        {"one and a non-database", {"a.fdb", "a.fdb.bak"}, "", "Veridane.FDB"},
        {"the fixed name beside an archive copy",
         {"Veridane.FDB", "Veridane_2025.fdb"},
         "",
         "Veridane.FDB"},
        {"the fixed name in other case among three",
         {"a.fdb", "VERIDANE.fdb", "b.FDB"},
         "",
         "VERIDANE.fdb"},
        {"the configured file before the fixed name", {"Veridane.FDB", "b.fdb"}, "b.fdb", "b.fdb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const QString &f : c.files) {
            // Opening for writing creates the file; empty files are enough for the choice.
            QFile file(dir.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // An empty expectation stays empty, since filePath of an empty name would give the folder
        // itself.
        const QString expected = c.expected.isEmpty() ? QString() : dir.filePath(c.expected);
        EXPECT_EQ(serviceDatabaseFile(dir.path(), c.configured), expected);
    }
}

TEST(DatabaseFile, ParameterLinesMaskThePassword)
{
    fb::ConnectionParams p;
    p.database = QStringLiteral("/srv/v/Veridane.FDB");
    p.password = QStringLiteral("geheim123");
    const QStringList lines = fb::connectionDefinitionLines(p, QStringLiteral("***"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Password=***")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Database=/srv/v/Veridane.FDB")));
    EXPECT_FALSE(lines.join(' ').contains(QLatin1String("geheim123")));
}
