/*
 * Follows a task into the elevated copy of the program and its result back to the caller. The
 * command line functions and the result mapping are tested alone first. TrustedLocation then puts
 * a copy of the child stub in a folder meant to pass the location check and runs it as a real
 * process. RunElevatedTest builds on that fixture and replaces pkexec with shell scripts, so the
 * whole round trip runs without a prompt. The result travels as a VERIDANE_ELEVATE_RESULT line on
 * standard output; the exit code has to explain the outcome when that line is absent.
 */
#include "case_name.h"
#include "platform/elevation/elevation.h"
#include "platform/elevation/elevation_texts.h"
#include "trusted_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace elevation;

// The stub is expected in the same directory as the test executable.
QString childStub()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("elevation_child_stub"));
}

TEST(ElevationSwitch, IsThirtyTwoHexDigitsRecognisedAfterSlashOrDashInAnyCase)
{
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(elevationSwitch).hasMatch());
    // Exactly one slash or dash has to precede the digits. The bare digits and the double dash are
    // refused below.
    EXPECT_TRUE(isElevationSwitch(QLatin1Char('/') + elevationSwitch));
    EXPECT_TRUE(isElevationSwitch(QLatin1Char('-') + elevationSwitch.toLower()));
    EXPECT_FALSE(isElevationSwitch(elevationSwitch));
    EXPECT_FALSE(isElevationSwitch(QStringLiteral("--") + elevationSwitch));
    EXPECT_FALSE(isElevationSwitch(QStringLiteral("/start_service")));
}

TEST(ElevatedChildParams, DropsTheMarkerAndQuotesBlanks)
{
    const QString program = QStringLiteral("/opt/veridane/VeriDane");
    // Without the marker there is no value at all, which lets a program go on with its normal
    // start.
    EXPECT_FALSE(ElevatedChildParams({program, QStringLiteral("/start_service")}).has_value());
    EXPECT_EQ(ElevatedChildParams(
                  {program, QLatin1Char('/') + elevationSwitch, QStringLiteral("/start_service")}),
              QStringLiteral("/start_service"));
    // The marker may stand behind other arguments. The rest keep their order, and only the one
    // containing a blank is quoted.
    EXPECT_EQ(ElevatedChildParams({program, QStringLiteral("/stop_service"),
                                   QLatin1Char('-') + elevationSwitch.toLower(),
                                   QStringLiteral("/tmp/a folder/x")}),
              QStringLiteral("/stop_service \"/tmp/a folder/x\""));
    // The marker alone gives an empty string, not a missing value: the process is still the
    // elevated child, only without a task. QString compares null and empty as equal.
    EXPECT_EQ(ElevatedChildParams({program, QLatin1Char('/') + elevationSwitch}), QString());
}

// What is known of a finished command, and the code the parent must make of it.
struct CodeCase
{
    bool crashed;
    int exitCode;
    const char *output;
    quint32 code;
};

class ParentCode : public ::testing::TestWithParam<CodeCase>
{};

TEST_P(ParentCode, MapsTheCommandsOutcome)
{
    const CodeCase &c = GetParam();
    EXPECT_EQ(parentCode(c.crashed, c.exitCode, QByteArray(c.output)), c.code);
}

// The result line is found behind other output and without a final line break, and its number is
// passed on as it is: 31 stays 31. Exit code 0 without that line is a failure, because nothing
// proves that the task ran. An unreadable number and a crash are failures too.
INSTANTIATE_TEST_SUITE_P(
    Table, ParentCode,
    ::testing::Values(CodeCase{false, 0, "VERIDANE_ELEVATE_RESULT=0\n", 0},
                      CodeCase{false, 1, "noise\nVERIDANE_ELEVATE_RESULT=31\n", 31},
                      CodeCase{false, 1, "VERIDANE_ELEVATE_RESULT=1223", 1223},
                      CodeCase{false, 126, "", cancelled}, CodeCase{false, 127, "", accessDenied},
                      CodeCase{false, 0, "", generalFailure},
                      CodeCase{false, 1, "VERIDANE_ELEVATE_RESULT=x\n", generalFailure},
                      CodeCase{true, 0, "", generalFailure}),
    [](const auto &info) {
        // Exit codes 0 and 1 occur more than once in the table, so the output is added to tell the
        // names apart; GoogleTest needs them unique.
        return (info.param.crashed ? std::string("Crashed")
                                   : "Exit" + std::to_string(info.param.exitCode)) +
               "_" + caseName(std::string_view(info.param.output));
    });

TEST(ErrorText, HasOwnTextsAndANumberedFallback)
{
    // The fallback contains the number, so its absence shows that a code has a text of its own.
    // 4711 has none and becomes "Fehler 4711".
    for (const quint32 code : {2u, 5u, 31u, 127u, 1223u})
        EXPECT_FALSE(errorText(code).contains(QString::number(code))) << code;
    EXPECT_EQ(errorText(4711), QStringLiteral("Fehler 4711"));
}

class TrustedLocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Created here and not in a constructor, because a skip in SetUp also keeps the test body
        // from running when the folder cannot be prepared.
        trusted_ = std::make_unique<testing_support::TrustedFolder>(QStringLiteral("elevation"));
        if (!trusted_->isValid())
            GTEST_SKIP() << trusted_->error().toStdString();
        folder_ = trusted_->path();
        program_ = QDir(folder_).filePath(QStringLiteral("VeriDane"));
        // QFile::copy carries the permissions over, so the copy can be executed.
        ASSERT_TRUE(QFile::copy(childStub(), program_));
    }

    std::unique_ptr<testing_support::TrustedFolder> trusted_;
    QString folder_;
    QString program_;
};

TEST_F(TrustedLocation, AcceptsARootOwnedProgramAndRefusesOthers)
{
    QString why;
    ASSERT_TRUE(isTrustedProgramLocation(program_, &why)) << why.toStdString();

    // One property is broken at a time. The owner is set back to root before the folder changes,
    // so that the next refusal has a reason of its own.
    ASSERT_EQ(::chown(QFile::encodeName(program_).constData(), 65534, 65534), 0);
    EXPECT_FALSE(isTrustedProgramLocation(program_, &why));
    EXPECT_TRUE(why.contains(QLatin1String("root"))) << why.toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(program_).constData(), 0, 0), 0);

    // The folder counts as well as the file: whoever may write to it can replace the program.
    QFile::setPermissions(folder_, QFile::permissions(folder_) | QFile::WriteGroup);
    EXPECT_FALSE(isTrustedProgramLocation(program_, &why));
    EXPECT_TRUE(why.contains(QLatin1String("writable"))) << why.toStdString();

    EXPECT_FALSE(isTrustedProgramLocation(QStringLiteral("relative/VeriDane")));
    EXPECT_FALSE(isTrustedProgramLocation(QDir(folder_).filePath(QStringLiteral("missing"))));
}

TEST_F(TrustedLocation, RefusesACopyInAUserWritableFolder)
{
    QTemporaryDir user; // under /tmp, which everybody may write
    const QString copy = user.filePath(QStringLiteral("VeriDane"));
    // The source passes the check where it lies, so the refusal comes from the new place.
    ASSERT_TRUE(QFile::copy(program_, copy));
    EXPECT_FALSE(isTrustedProgramLocation(copy));
}

// The copy started the way the parent starts it, optionally as another user.
struct ChildRun
{
    int exitCode = -1;
    QByteArray output;
};

// For asNobody, setpriv changes user and group, drops the supplementary groups and then becomes
// the program, so output and exit code are the program's own.
ChildRun runChild(const QString &program, const QStringList &arguments, bool asNobody = false)
{
    QProcess process;
    if (asNobody)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), program} +
                          arguments);
    else
        process.start(program, arguments);
    // Waits 30 seconds at most, so a hanging child cannot block the tests for good.
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput()};
}

TEST_F(TrustedLocation, TheChildRunsItsTaskAsRootOnly)
{
    const QString marker = QLatin1Char('/') + elevationSwitch;
    ChildRun run = runChild(program_, {marker, QStringLiteral("/start_service")});
    EXPECT_EQ(run.output, QByteArray("VERIDANE_ELEVATE_RESULT=0\n"));
    EXPECT_EQ(run.exitCode, 0);

    // The stub answers an unknown task word with 31. The exact code is in the output line, while
    // the exit code only says 1 for failure.
    run = runChild(program_,
                   {QLatin1Char('-') + elevationSwitch.toLower(), QStringLiteral("/format_disk")});
    EXPECT_EQ(run.output, QByteArray("VERIDANE_ELEVATE_RESULT=31\n"));
    EXPECT_EQ(run.exitCode, 1);

    run = runChild(program_, {marker, QStringLiteral("/pending")});
    EXPECT_EQ(run.output, QByteArray("VERIDANE_ELEVATE_RESULT=31\n")) << "259 is never a result";

    // Same program and task, but without root: the child reports 5 and not the stub's 0, so the
    // task's answer is not what comes back.
    run = runChild(program_, {marker, QStringLiteral("/start_service")}, true);
    EXPECT_EQ(run.output, QByteArray("VERIDANE_ELEVATE_RESULT=5\n"));
    EXPECT_EQ(run.exitCode, 1);

    // Without the marker the entry check does not interfere.
    run = runChild(program_, {QStringLiteral("/start_service")});
    EXPECT_EQ(run.output, QByteArray("normal start\n"));

    QTemporaryDir user;
    const QString copy = user.filePath(QStringLiteral("VeriDane"));
    ASSERT_TRUE(QFile::copy(program_, copy));
    // Started with the same rights as the first run, so only the location can cause the 5.
    run = runChild(copy, {marker, QStringLiteral("/start_service")});
    EXPECT_EQ(run.output, QByteArray("VERIDANE_ELEVATE_RESULT=5\n"));
}

// pkexec stand-ins: record their arguments, then act as told.
class RunElevatedTest : public TrustedLocation
{
protected:
    // Writes a script that saves its arguments one per line and then runs the body. A second call
    // overwrites the first script. The arguments file exists only once a script has run, which
    // tests can use as proof.
    QString standIn(const QString &body)
    {
        const QString path = scripts_.filePath(QStringLiteral("pkexec"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n")
                       .arg(recorded(), body)
                       .toUtf8());
        // Closed before the start: the text has to be on disk, and Linux does not execute a file
        // that is still open for writing.
        file.close();
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        return path;
    }
    QString recorded() const { return scripts_.filePath(QStringLiteral("arguments")); }
    // With root false the command is used even though the fixture works with root's rights; true
    // selects the in-process way.
    quint32 run(const QString &command, std::optional<bool> root = false)
    {
        RunElevatedOptions options;
        options.programFile = program_;
        options.command = command;
        options.processIsRoot = root;
        return RunElevated(QStringLiteral("/start_service"), inProcess_, options);
    }

    QTemporaryDir scripts_;
    int inProcessRuns_ = 0;
    // Returns 0 like a successful child, so only the counter tells the two ways apart.
    ElevateProc inProcess_ = [this](const QString &) -> quint32 {
        ++inProcessRuns_;
        return 0;
    };
};

TEST_F(RunElevatedTest, StartsTheProgramWithTheMarkerAndReadsItsResult)
{
    // The script becomes the program it was given, so the stub really runs and prints the result.
    EXPECT_EQ(run(standIn(QStringLiteral("exec \"$@\""))), 0u);
    QFile args(recorded());
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{program_, QLatin1Char('/') + elevationSwitch,
                           QStringLiteral("/start_service")}));
    EXPECT_EQ(inProcessRuns_, 0);
}

TEST_F(RunElevatedTest, MapsTheCommandsOwnFailures)
{
    EXPECT_EQ(run(standIn(QStringLiteral("exit 126"))), cancelled);
    EXPECT_EQ(run(standIn(QStringLiteral("exit 127"))), accessDenied);
    EXPECT_EQ(run(standIn(QStringLiteral("exit 0"))), generalFailure);
    // A command that cannot be started is told apart from one that starts and exits with 127.
    EXPECT_EQ(run(scripts_.filePath(QStringLiteral("no-such-command"))), fileNotFound);
}

TEST_F(RunElevatedTest, AsRootRunsTheTaskInProcess)
{
    // The command does not exist, so a result of 0 shows that it was not needed.
    EXPECT_EQ(run(scripts_.filePath(QStringLiteral("no-such-command")), true), 0u);
    EXPECT_EQ(inProcessRuns_, 1);
}

TEST_F(RunElevatedTest, RefusesAnUntrustedProgramWithoutAsking)
{
    const QString command = standIn(QStringLiteral("exec \"$@\""));
    QTemporaryDir user;
    // run() reads program_ at the time of the call, so this replaces the trusted copy from SetUp.
    program_ = user.filePath(QStringLiteral("VeriDane"));
    ASSERT_TRUE(QFile::copy(childStub(), program_));
    EXPECT_EQ(run(command), accessDenied);
    // No arguments file means the script never started: the refusal came before any prompt.
    EXPECT_FALSE(QFile::exists(recorded()));
}

} // namespace
