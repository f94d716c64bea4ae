/*
 * Checks when the service's language file counts as stale and is deleted: when it and the program
 * file both exist and it is the older one. The table test creates the two files in a temporary
 * folder with set times, calls deleteStaleLanguageFile and compares its answer with what is left
 * on disk. Two plain tests cover the path of the file and the comparison of times alone.
 */
#include "service/stale_language_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDateTime noon(QDate(2025, 3, 4), QTime(12, 0));

// An ASSERT that fails in here leaves just this helper; the test goes on, but is marked as failed.
void writeFile(const QString &path, const QDateTime &modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a write at close would date the file again
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

struct StaleCase
{
    const char *name;
    int programSecondsAfterFile; // of the program file's time against the language file's
    bool programExists;
    bool fileExists;
    bool deleted;
};

class StaleLanguageFile : public testing::TestWithParam<StaleCase>
{};

TEST_P(StaleLanguageFile, DeletedOnlyWhenOlderThanTheProgram)
{
    const StaleCase &c = GetParam();
    QTemporaryDir folder;
    const QString language = folder.filePath(QStringLiteral("Language"));
    ASSERT_TRUE(QDir().mkpath(language));
    const QString program = folder.filePath(QStringLiteral("VeriDane_Service"));
    const QString file = serviceLanguageFile(language);
    if (c.fileExists)
        writeFile(file, noon);
    // With 1 the program is from 12:00:01 and the file from 12:00:00, so the file goes. With 0 the
    // times are equal and it stays.
    if (c.programExists)
        writeFile(program, noon.addSecs(c.programSecondsAfterFile));

    EXPECT_EQ(deleteStaleLanguageFile(language, program), c.deleted);
    EXPECT_EQ(QFile::exists(file), c.fileExists && !c.deleted);
}

INSTANTIATE_TEST_SUITE_P(Files, StaleLanguageFile,
                         testing::Values(StaleCase{"OlderThanTheProgram", 1, true, true, true},
                                         StaleCase{"AsOldAsTheProgram", 0, true, true, false},
                                         StaleCase{"NewerThanTheProgram", -1, true, true, false},
                                         StaleCase{"NoLanguageFile", 1, true, false, false},
                                         StaleCase{"NoProgramFile", 1, false, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StaleLanguageFile, TheServicesEnglishTexts)
{
    EXPECT_EQ(serviceLanguageFile(QStringLiteral("/opt/veridane/Language")),
              QStringLiteral("/opt/veridane/Language/veridane_service_en.qm"));
}

TEST(StaleLanguageFile, UnknownTimesAreNeverStale)
{
    // The program's time comes first. One millisecond is enough to make the file stale, but an
    // invalid time on either side keeps it.
    EXPECT_TRUE(isStaleLanguageFile(noon.addMSecs(1), noon));
    EXPECT_FALSE(isStaleLanguageFile(QDateTime(), noon));
    EXPECT_FALSE(isStaleLanguageFile(noon, QDateTime()));
}

} // namespace
