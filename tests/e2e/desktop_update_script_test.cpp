// The update script left by a program update, run by the program VeriDane's elevated copy from
// its own root-owned folder: only a script whose signature verifies runs.
#include "desktop/core/update/staged_update.h"
#include "desktop/core/update/update_control.h"
#include "desktop/core/update/update_fixture.h"
#include "desktop/core/update/update_signature.h"
#include "desktop/core/update/update_steps.h"
#include "platform/elevation/elevation.h"
#include "trusted_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace desktop::update;
using namespace update_testing;

namespace {

// Runs the real program as a child process in a trusted folder and judges it by its stdout and by
// the files it leaves behind. ElevatedUpdateScript fills that folder with a copy of the program,
// its settings and a fresh key pair, and runTask starts the copy with one task.
// ElevatedStagedUpdate adds the step before: an update is published, downloaded into a user's
// folder and handed to the same program to take over. Its SetUp needs the folder and keys of the
// base class first. The last test stands apart and checks how a password given on stdin ends up in
// the ini.
class ElevatedUpdateScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        trusted_ =
            std::make_unique<testing_support::TrustedFolder>(QStringLiteral("update-script"));
        if (!trusted_->isValid())
            GTEST_SKIP() << trusted_->error().toStdString();
        folder_ = trusted_->path();
        program_ = file("VeriDane");
        // The program runs from a copy, so the ini, key, script and Language files beside it are
        // this test's own.
        ASSERT_TRUE(QFile::copy(QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath("VeriDane"),
                                program_));
        writeFile(file("update_key.pem"), keys_.publicPem);
        // The temporary QSettings writes the ini when it is destroyed at the end of the statement,
        // so the file is on disk before a task starts.
        QSettings(file("veridane.ini"), QSettings::IniFormat)
            .setValue("Update/PublicKeyFile", file("update_key.pem"));
        // The two files differ in their text, so reading the installed one later tells whether the
        // script ran: 1.0 means no, 1.1 means yes.
        writeFile(file("Language/VeriDane_EN.qm"), "english 1.0");
        writeFile(file("Update/Language/VeriDane_EN.qm"), "english 1.1");
    }
    QString file(const QString &name) const { return QDir(folder_).filePath(name); }
    QByteArray runTask(const QString &task = QStringLiteral("/update_script"))
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display settings are passed on, so the task has to work without a screen.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(program_, {QLatin1Char('/') + elevation::elevationSwitch, task});
        // EXPECT, because an ASSERT does not compile in a function that returns a value; after a
        // timeout the caller compares whatever output has come.
        EXPECT_TRUE(process.waitForFinished(90000));
        return process.readAllStandardOutput();
    }

    std::unique_ptr<testing_support::TrustedFolder> trusted_;
    QString folder_;
    QString program_;
    TestKeys keys_ = makeTestKeys();
};

TEST_F(ElevatedUpdateScript, RunsTheVerifiedScriptOfItsFolder)
{
    writeFile(file(updateScriptName), installingScript());
    writeFile(file(updateScriptSignatureName), signData(installingScript(), keys_.privatePem));
    EXPECT_EQ(runTask(), QByteArray("VERIDANE_ELEVATE_RESULT=0\n"));
    EXPECT_EQ(readFile(file("Language/VeriDane_EN.qm")), "english 1.1");
    EXPECT_FALSE(QFile::exists(file(updateScriptName)));
    // The first run removed the script, so the same task now answers 2 instead of installing
    // again.
    EXPECT_EQ(runTask(), QByteArray("VERIDANE_ELEVATE_RESULT=2\n"));
}

TEST_F(ElevatedUpdateScript, RefusesAScriptSignedByAnotherKey)
{
    writeFile(file(updateScriptName), installingScript());
    // The signature fits the script but comes from a second key pair, not from the one whose
    // public half is in update_key.pem.
    writeFile(file(updateScriptSignatureName),
              signData(installingScript(), makeTestKeys().privatePem));
    EXPECT_EQ(runTask(), QByteArray("VERIDANE_ELEVATE_RESULT=5\n"));
    EXPECT_EQ(readFile(file("Language/VeriDane_EN.qm")), "english 1.0");
    EXPECT_TRUE(QFile::exists(file(updateScriptName)));
}

// What the script prints goes to the log: it cannot stand for the copy's result line.
TEST_F(ElevatedUpdateScript, ScriptOutputIsNoResultLine)
{
    // The script prints a success line and then fails with 3. Comparing the whole stdout shows
    // both that the echo stayed out of it and that the failure is reported, as 31.
    const QByteArray script = "echo VERIDANE_ELEVATE_RESULT=0\nexit 3\n";
    writeFile(file(updateScriptName), script);
    writeFile(file(updateScriptSignatureName), signData(script, keys_.privatePem));
    EXPECT_EQ(runTask(), QByteArray("VERIDANE_ELEVATE_RESULT=31\n"));
}

// An update a user staged in a folder of their own, taken over by the elevated copy: only what
// verifies under the key of the program folder is copied, and becomes root's.
class ElevatedStagedUpdate : public ElevatedUpdateScript
{
protected:
    void SetUp() override
    {
        ElevatedUpdateScript::SetUp();
        // GTEST_SKIP leaves only the base SetUp, so without this check the set-up would go on with
        // no folder.
        if (IsSkipped())
            return;
        // Newer than whatever version the program under test has.
        server_.publish("999.0", {{"Language/VeriDane_EN.qm", "english 1.1"}});
        // The user's side runs inside the test process: with 1.0 as the installed version, 999.0
        // is offered and then downloaded into staged().
        const CheckResult offer = checkForUpdate(folderFetcher(user_.filePath("server")),
                                                 updateSource(false), keys_.publicPem, "1.0");
        ASSERT_TRUE(offer.offered()) << qPrintable(offer.error);
        ASSERT_TRUE(downloadUpdate(folderFetcher(user_.filePath("server")), updateSource(false),
                                   offer.control, staged(), keys_.publicPem, {})
                        .ok);
        // The staged files get an owner other than root, so the owner 0 checked later can only
        // come from the takeover.
        ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", user_.path()}), 0);
        // The base SetUp left an Update folder; without it, whatever is found there later was put
        // there by the staging run.
        QDir(file("Update")).removeRecursively();
    }
    QString staged() const { return user_.filePath("cache/Update"); }
    QByteArray runStage() { return runTask(stageUpdateParameters(staged())); }

    QTemporaryDir user_;
    // Must stay below user_, whose path its initializer uses; members are built in the order of
    // declaration.
    UpdateServerFolder server_{user_.filePath("server"), updateSource(false), keys_};
};

TEST_F(ElevatedStagedUpdate, CopiesTheVerifiedUpdateForTheNextStart)
{
    EXPECT_EQ(runStage(), QByteArray("VERIDANE_ELEVATE_RESULT=0\n"));
    EXPECT_EQ(readFile(file("Update/Language/VeriDane_EN.qm")), "english 1.1");
    EXPECT_EQ(QFileInfo(file("Update/Language/VeriDane_EN.qm")).ownerId(), 0u);
    EXPECT_EQ(QFileInfo(file(updateScriptName)).ownerId(), 0u);
    // Staging only copies: the installed file keeps its old text until the update script runs.
    EXPECT_EQ(readFile(file("Language/VeriDane_EN.qm")), "english 1.0");
    // The next start's task installs it.
    EXPECT_EQ(runTask("/update_script"), QByteArray("VERIDANE_ELEVATE_RESULT=0\n"));
    EXPECT_EQ(readFile(file("Language/VeriDane_EN.qm")), "english 1.1");
}

TEST_F(ElevatedStagedUpdate, RefusesATamperedStagingFolder)
{
    // The change comes after the download has done its own checks, so the elevated run has to
    // verify the files again itself.
    writeFile(user_.filePath("cache/Update/Language/VeriDane_EN.qm"), "english 6.6");
    EXPECT_EQ(runStage(), QByteArray("VERIDANE_ELEVATE_RESULT=5\n"));
    EXPECT_FALSE(QFile::exists(file("Update")));
    EXPECT_FALSE(QFile::exists(file(updateScriptName)));
}

} // namespace

namespace {

// The update account's password goes in through stdin, never the command line.
TEST(DesktopUpdatePassword, StoredProtectedByTheProgram)
{
    QTemporaryDir home;
    const QString key = home.filePath("secret.key");
    writeFile(key, QByteArray(32, 'k'));
    QSettings(home.filePath("veridane.ini"), QSettings::IniFormat).setValue("Secrets/KeyFile", key);
    QProcess process;
    process.start(QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath("VeriDane"),
                  {"--store-update-password", "--home", home.path()});
    ASSERT_TRUE(process.waitForStarted(30000));
    process.write("update-secret\n");
    // Closing the channel gives the program end of input after the one line.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString stored = QSettings(home.filePath("veridane.ini"), QSettings::IniFormat)
                               .value("Update/Password")
                               .toString();
    EXPECT_TRUE(stored.startsWith("ENC1:")) << qPrintable(stored);
    // Searches the raw file, so the plain password would be found under any other key as well.
    EXPECT_FALSE(readFile(home.filePath("veridane.ini")).contains("update-secret"));
}

} // namespace
