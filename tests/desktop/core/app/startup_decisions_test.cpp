/*
 * Pins the decisions the desktop takes while starting, each as a function from plain values to an
 * answer. They cover whether the database schema needs an upgrade, whether the service must be
 * stopped for it, which news page follows a version change, and whether the folder leaves the
 * service without a clear database. Just the last of these needs real files; the others work on
 * numbers and strings.
 */
#include "case_name.h"
#include "desktop/core/app/startup_decisions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using desktop::SchemaStep;
using desktop::UpgradeStep;

TEST(StartupDecisionsTest, SchemaVersions)
{
    // Version 8 is the one expected: anything tested below it, 0 included, asks for an upgrade,
    // and 9 is reported as newer rather than accepted.
    EXPECT_EQ(desktop::schemaStep(0), SchemaStep::NeedsUpgrade);
    EXPECT_EQ(desktop::schemaStep(5), SchemaStep::NeedsUpgrade);
    EXPECT_EQ(desktop::schemaStep(7), SchemaStep::NeedsUpgrade);
    EXPECT_EQ(desktop::schemaStep(8), SchemaStep::Current);
    EXPECT_EQ(desktop::schemaStep(9), SchemaStep::Newer);
}

TEST(StartupDecisionsTest, UpgradePathByServiceState)
{
    // The second argument tells whether a stop was already tried. State 4 asks for a stop at first
    // but gives ServiceStillRuns afterwards, so the caller is not sent round in a circle.
    EXPECT_EQ(desktop::upgradeStep(-1, false), UpgradeStep::RunUpgrade);
    EXPECT_EQ(desktop::upgradeStep(1, false), UpgradeStep::RunUpgrade);
    EXPECT_EQ(desktop::upgradeStep(4, false), UpgradeStep::StopService);
    // State 3 is not yet stopped, so it is handled like a running service.
    EXPECT_EQ(desktop::upgradeStep(3, false), UpgradeStep::StopService);
    EXPECT_EQ(desktop::upgradeStep(4, true), UpgradeStep::ServiceStillRuns);
    EXPECT_EQ(desktop::upgradeStep(1, true), UpgradeStep::RunUpgrade);
}

TEST(StartupDecisionsTest, ServiceStateTests)
{
    // State -1 is neither running nor stopped, so one test cannot be replaced by the negation of
    // the other.
    EXPECT_TRUE(desktop::IsServiceRunning(4));
    EXPECT_FALSE(desktop::IsServiceRunning(-1));
    EXPECT_TRUE(desktop::IsServiceStopped(1));
    EXPECT_FALSE(desktop::IsServiceStopped(-1));
}

struct PageCase
{
    // Five strings in a row: a swapped pair in the table below still compiles.
    QString previous, current, language, base, expected;
};

class WhatsNewTest : public ::testing::TestWithParam<PageCase>
{};

TEST_P(WhatsNewTest, PageAfterAVersionChange)
{
    const PageCase &c = GetParam();
    // An empty URL turns into an empty string, which the table uses for "show no page".
    EXPECT_EQ(desktop::whatsNewPage(c.previous, c.current, c.language, c.base).toString(),
              c.expected);
}

// An empty previous version counts as a change, an equal one does not. DE gets the German page,
// while EN and also FR get the English one. The base may end with a slash or not, and an empty or
// unusable base gives no page.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhatsNewTest,
    ::testing::Values(PageCase{"", "1.0.0 Build 1", "DE", "https://example.org/v",
                               "https://example.org/v/Was-ist-neu.html"},
                      PageCase{"1.0.0 Build 0", "1.0.0 Build 1", "EN", "https://example.org/v/",
                               "https://example.org/v/Whats-new.html"},
                      PageCase{"1.0.0 Build 0", "1.0.0 Build 1", "FR", "https://example.org/",
                               "https://example.org/Whats-new.html"},
                      PageCase{"1.0.0 Build 1", "1.0.0 Build 1", "DE", "https://example.org/", ""},
                      PageCase{"", "1.0.0 Build 1", "DE", "", ""},
                      PageCase{"", "1.0.0 Build 1", "DE", "no address", ""}),
    [](const auto &info) {
        // Test names must be unique within the suite; language, previous version and base together
        // differ in every row.
        return caseName(info.param.language + u' ' + info.param.previous + u' ' + info.param.base);
    });

TEST(StartupDecisionsTest, VersionText)
{
    // Checks the form alone, so a new version number does not break it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+ Build \\d+$"))
                    .match(desktop::GetFileVersionText())
                    .hasMatch())
        << desktop::GetFileVersionText().toStdString();
}

// The desktop names why the service of its folder cannot work when the folder shows it.
TEST(StartupDecisionsTest, ServiceDatabaseProblemOfTheFolder)
{
    // The problem is ambiguity: several files, none configured and none called Veridane.FDB in any
    // case. An empty folder or a single file is no problem.
    const struct
    {
        QStringList files;
        const char *configured;
        bool problem;
    } cases[] = {
        {{}, "", false},
        {{"Alpha.fdb"}, "", false},
        {{"Alpha.fdb", "Beta.fdb"}, "", true},
        {{"Veridane.FDB", "Archiv.fdb"}, "", false},
        {{"veridane.fdb", "Archiv.fdb"}, "", false},
        {{"Alpha.fdb", "Beta.FDB"}, "Alpha.fdb", false},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        for (const QString &name : c.files) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QString text = desktop::serviceDatabaseProblem(dir.path(), c.configured);
        EXPECT_EQ(!text.isEmpty(), c.problem) << c.files.join(",").toStdString();
        if (c.problem) {
            EXPECT_TRUE(text.contains("Veridane.FDB"));
            // The names are expected sorted and joined by a comma. They are fixed here, so a
            // further problem case with other files needs its own expectation.
            EXPECT_TRUE(text.contains("Alpha.fdb, Beta.fdb")) << text.toStdString();
        }
    }
}

} // namespace
