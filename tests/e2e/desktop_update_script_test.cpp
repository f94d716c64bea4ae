// The update script left by a program update, run by the program VeriDane's elevated copy from
// its own root-owned folder: only a script whose signature verifies runs.
#include "desktop/core/update/update_control.h"
#include "desktop/core/update/update_fixture.h"
#include "desktop/core/update/update_signature.h"
#include "platform/elevation/elevation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace desktop::update;
using namespace update_testing;

namespace {

class ElevatedUpdateScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to make a root-owned program folder";
        folder_ =
            QDir(QCoreApplication::applicationDirPath())
                .filePath(
                    QStringLiteral("update-script-%1").arg(QCoreApplication::applicationPid()));
        ASSERT_TRUE(QDir().mkpath(folder_));
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
        program_ = file("VeriDane");
        ASSERT_TRUE(QFile::copy(QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath("VeriDane"),
                                program_));
        writeFile(file("update_key.pem"), keys_.publicPem);
        QSettings(file("veridane.ini"), QSettings::IniFormat)
            .setValue("Update/PublicKeyFile", file("update_key.pem"));
        writeFile(file("Language/VeriDane_EN.qm"), "english 1.0");
        writeFile(file("Update/Language/VeriDane_EN.qm"), "english 1.1");
    }
    void TearDown() override
    {
        if (!folder_.isEmpty())
            QDir(folder_).removeRecursively();
    }

    QString file(const QString &name) const { return QDir(folder_).filePath(name); }
    QByteArray runTask()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(program_, {QLatin1Char('/') + elevation::elevationSwitch, "/update_script"});
        EXPECT_TRUE(process.waitForFinished(90000));
        return process.readAllStandardOutput();
    }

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
    EXPECT_EQ(runTask(), QByteArray("VERIDANE_ELEVATE_RESULT=2\n"));
}

TEST_F(ElevatedUpdateScript, RefusesAScriptSignedByAnotherKey)
{
    writeFile(file(updateScriptName), installingScript());
    writeFile(file(updateScriptSignatureName),
              signData(installingScript(), makeTestKeys().privatePem));
    EXPECT_EQ(runTask(), QByteArray("VERIDANE_ELEVATE_RESULT=5\n"));
    EXPECT_EQ(readFile(file("Language/VeriDane_EN.qm")), "english 1.0");
    EXPECT_TRUE(QFile::exists(file(updateScriptName)));
}

// What the script prints goes to the log: it cannot stand for the copy's result line.
TEST_F(ElevatedUpdateScript, ScriptOutputIsNoResultLine)
{
    const QByteArray script = "echo VERIDANE_ELEVATE_RESULT=0\nexit 3\n";
    writeFile(file(updateScriptName), script);
    writeFile(file(updateScriptSignatureName), signData(script, keys_.privatePem));
    EXPECT_EQ(runTask(), QByteArray("VERIDANE_ELEVATE_RESULT=31\n"));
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
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString stored = QSettings(home.filePath("veridane.ini"), QSettings::IniFormat)
                               .value("Update/Password")
                               .toString();
    EXPECT_TRUE(stored.startsWith("ENC1:")) << qPrintable(stored);
    EXPECT_FALSE(readFile(home.filePath("veridane.ini")).contains("update-secret"));
}

} // namespace
