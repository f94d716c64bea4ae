// The spreadsheet of a history download, read back with openpyxl, and where a client's file
// name may lead.

#include "case_name.h"
#include "qt_printing.h"
#include "service/history_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file as openpyxl reads it.
QJsonObject readBack(const QString &path)
{
    // The checks here are EXPECT because ASSERT needs a void function. If the script prints
    // nothing usable, fromJson() yields an empty object, and the caller's ASSERT on the row count
    // ends the test.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VERIDANE_SOURCE_DIR "/tests/service/read_xlsx.py"), path});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST(HistoryFile, SheetDataWithHeaderDateTimesNumbersAndEmptyCells)
{
    // The folder starts empty and goes with the test, so the last check can compare its whole
    // content.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Verlauf.xlsx"));
    HistoryRecord first;
    first.at = QDateTime(QDate(2025, 12, 14), QTime(10, 15));
    // Cell 0 of a row is the time, so values[i] lands in cell i + 1: 7.25 in cell 1, 1234.5 in
    // cell 3 and the 8 at index 7 in cell 8.
    first.values = {7.25,         std::nullopt, 1234.5,       std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, 8};
    HistoryRecord second;
    second.at = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    // writeHistoryFile() returns an error text, and an empty one means success.
    ASSERT_EQ(writeHistoryFile(path, {first, second}), QString());

    const QJsonObject book = readBack(path);
    EXPECT_EQ(book[QStringLiteral("sheets")].toArray(), QJsonArray{QStringLiteral("data")});
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    // One header row and two records. The ASSERT keeps the indexing below from running on rows
    // that are not there.
    ASSERT_EQ(rows.size(), 3);
    const QJsonArray header = rows[0].toArray();
    ASSERT_EQ(header.size(), 9);
    EXPECT_EQ(header[0].toObject()[QStringLiteral("value")].toString(),
              QStringLiteral("Datum / Zeit"));
    EXPECT_EQ(header[8].toObject()[QStringLiteral("value")].toString(), QStringLiteral("Sensor 8"));
    const QJsonArray one = rows[1].toArray();
    EXPECT_EQ(one[0].toObject()[QStringLiteral("value")].toString(),
              QStringLiteral("2025-12-14T10:15:00"));
    // Value and number format are checked apart: the cell has to hold a real point in time, and
    // only its format decides how it is displayed.
    EXPECT_EQ(one[0].toObject()[QStringLiteral("format")].toString(),
              QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    EXPECT_EQ(one[1].toObject()[QStringLiteral("value")].toDouble(), 7.25);
    EXPECT_EQ(one[1].toObject()[QStringLiteral("format")].toString(),
              QStringLiteral("#,###,##0.00"));
    EXPECT_EQ(one[1].toObject()[QStringLiteral("font")].toString(), QStringLiteral("Calibri"));
    EXPECT_TRUE(one[2].toObject()[QStringLiteral("value")].isNull());
    EXPECT_EQ(one[3].toObject()[QStringLiteral("value")].toDouble(), 1234.5);
    EXPECT_EQ(one[8].toObject()[QStringLiteral("value")].toDouble(), 8.0);
    // The second record never sets its values, so even its first sensor cell has to stay empty.
    EXPECT_TRUE(rows[2].toArray()[1].toObject()[QStringLiteral("value")].isNull());
    // Nothing of the writing is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Verlauf.xlsx")});
}

TEST(HistoryFile, ALinkOfTheTargetNameIsReplacedNotFollowed)
{
    QTemporaryDir dir;
    // The link's target lies in a second folder, so a write that followed the link would change
    // something outside the export folder.
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("keep.txt"));
    {
        // The block closes the file, which flushes "keep" to disk before the link is made and the
        // content read again.
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString path = dir.filePath(QStringLiteral("Verlauf.xlsx"));
    ASSERT_TRUE(QFile::link(victim, path));
    ASSERT_EQ(writeHistoryFile(path, {}), QString());
    // Both halves are needed: the name must now be a plain file, and the former target must still
    // hold its old bytes.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

// The service runs as root, the desktop's user reads the file: 0644, not the temporary
// file's 0600, and in a folder that hands down its group (set-group-ID) the folder's group.
TEST(HistoryFile, TheFileIsReadableByEveryoneAndTakesTheFolderGroup)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    struct stat before
    {};
    ASSERT_EQ(::stat(folder.constData(), &before), 0);
    // A group other than the folder's present one. With the same group the last check could pass
    // without anything being inherited.
    const gid_t group = before.st_gid == 65534 ? 65533 : 65534;
    // An owner of -1 leaves the owner as it is. Without the right to change the group the call
    // fails, and only the group check at the end is skipped.
    const bool chowned = ::chown(folder.constData(), uid_t(-1), group) == 0;
    ASSERT_EQ(::chmod(folder.constData(), 02755), 0);
    const QString path = dir.filePath(QStringLiteral("Verlauf.xlsx"));
    ASSERT_EQ(writeHistoryFile(path, {}), QString());

    struct stat file
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    // The mask drops the file type but keeps the set-ID and sticky bits, so a file that took over
    // the folder's 02000 would fail as well.
    EXPECT_EQ(file.st_mode & 07777, mode_t(0644));
    if (chowned)
        EXPECT_EQ(file.st_gid, group);
}

TEST(HistoryFile, AMissingFolderIsAnErrorAndNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/Verlauf.xlsx"));
    // The parent folder has to be there already: the writer answers with an error text and leaves
    // no file at the path.
    EXPECT_FALSE(writeHistoryFile(path, {}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

struct NameCase
{
    const char *client;
    const char *expected; // nullptr: refused
};

class ExportPathTest : public ::testing::TestWithParam<NameCase>
{};

TEST_P(ExportPathTest, OnlyTheNamePartInTheExportFolder)
{
    // The result is either a path or nothing. A refused name has to give nothing, not the bare
    // folder.
    const auto path =
        exportFilePath(QStringLiteral("/srv/Export"), QString::fromUtf8(GetParam().client));
    if (!GetParam().expected)
        EXPECT_FALSE(path);
    else
        EXPECT_EQ(path, QStringLiteral("/srv/Export/") + QString::fromUtf8(GetParam().expected));
}

// Both kinds of slash separate, whatever the platform: "a/b\\.." comes down to "..", which is
// refused, and "dir/" to an empty name. A drive letter goes too, as in "D:Verlauf.xlsx", while a
// colon with no letter before it stays part of the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportPathTest,
    ::testing::Values(NameCase{"Verlauf.xlsx", "Verlauf.xlsx"},
                      NameCase{"C:\\Users\\Ina\\Verlauf.xlsx", "Verlauf.xlsx"},
                      NameCase{"../../etc/passwd", "passwd"},
                      NameCase{"D:Verlauf.xlsx", "Verlauf.xlsx"}, NameCase{"a/b\\..", nullptr},
                      NameCase{"dir/", nullptr}, NameCase{".", nullptr},
                      NameCase{"Ver\nlauf.xlsx", nullptr}, NameCase{"", nullptr},
                      // Qt reads a leading ':' as a resource path.
                      NameCase{":", ":"}, NameCase{":Verlauf.xlsx", ":Verlauf.xlsx"}),
    [](const auto &info) { return caseName(std::string_view(info.param.client)); });

} // namespace
