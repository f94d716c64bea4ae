/*
 * Checks which database file is picked from a folder and how the connection to it is described.
 * The parameterised test fills a temporary folder with empty files and compares the result: either
 * one file, or a list of candidates the user has to pick from. The last test builds connection
 * parameters from settings and a file and compares the text lines made from them.
 */
#include "case_name.h"
#include "desktop/core/app/database_login.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ChoiceCase
{
    QStringList files;
    QString expectedFile; // empty when the user has to choose
    // Number of files offered to the user. It is 0 when the file is settled without asking, so no
    // row expects 1.
    int candidates;
};

class DatabaseChoiceTest : public ::testing::TestWithParam<ChoiceCase>
{};

TEST_P(DatabaseChoiceTest, ChoosesTheFileOrAsksTheUser)
{
    QTemporaryDir dir;
    for (const QString &name : GetParam().files) {
        QFile file(dir.filePath(name));
        // Opening for writing creates the file. It stays empty, so only its name can decide here.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const desktop::DatabaseChoice choice = desktop::desktopDatabaseFile(dir.path(), "VeriDane");
    EXPECT_EQ(choice.candidates.size(), GetParam().candidates);
    EXPECT_EQ(choice.needsChoice(), GetParam().candidates >= 2);
    // Tested apart because dir.filePath of an empty name gives the folder's path, not an empty
    // string.
    if (GetParam().expectedFile.isEmpty())
        EXPECT_TRUE(choice.file.isEmpty());
    else
        EXPECT_EQ(choice.file, dir.filePath(GetParam().expectedFile));
    for (const QString &candidate : choice.candidates)
        EXPECT_TRUE(QDir::isAbsolutePath(candidate));
}

INSTANTIATE_TEST_SUITE_P(Cases, DatabaseChoiceTest,
                         ::testing::Values(
                             // None: the program's own name, whether or not it exists.
                             ChoiceCase{{}, "VeriDane.FDB", 0},
                             // The service's file is the same file when names ignore case.
                             ChoiceCase{{"Veridane.FDB"}, "Veridane.FDB", 0},
                             // One file of another name is not taken.
                             ChoiceCase{{"Aquarium.fdb"}, "VeriDane.FDB", 0},
                             ChoiceCase{{"a.fdb", "b.FDB"}, "", 2},
                             ChoiceCase{{"a.fdb", "b.fdb", "c.fdb", "notes.txt"}, "", 3}),
                         [](const auto &info) {
                             // GoogleTest needs a non-empty test name, and an empty list joins to
                             // an empty string, so that row gets a fixed name.
                             return info.param.files.isEmpty()
                                        ? std::string("NoFiles")
                                        : caseName(info.param.files.join(u' '));
                         });

TEST(DatabaseLoginTest, ConnectionLinesNeverCarryThePassword)
{
    DatabaseSettings settings;
    settings.server = QStringLiteral("localhost");
    settings.port = 3050;
    settings.user = QStringLiteral("SYSDBA");
    settings.password = QStringLiteral("geheim123");
    const fb::ConnectionParams params =
        desktop::desktopConnectionParams(settings, QStringLiteral("/opt/v/VeriDane.FDB"));
    // The parameters do hold the password, since the connection needs it; only the line
    // "Password=" leaves it out.
    EXPECT_EQ(params.password, QStringLiteral("geheim123"));
    const QStringList expected = {
        "Protocol=TCPIP",    "Server=localhost", "Database=/opt/v/VeriDane.FDB",
        "Port=3050",         "User_Name=SYSDBA", "Password=",
        "CharacterSet=UTF8", "Pooled=True"};
    EXPECT_EQ(desktop::oParamsLines(params), expected);
}

} // namespace
