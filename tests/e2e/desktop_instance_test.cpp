// The program VeriDane as a process: a second start hands "activate" to the first and ends.
#include "program_folder_fixture.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class DesktopProgram
{
public:
    DesktopProgram(const QString &folder, const QString &runtime, const QString &config)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead,
                         [this] { output += QString::fromUtf8(process.readAll()); });
        process.start(
            QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("VeriDane")),
            {QStringLiteral("--home"), folder});
    }
    ~DesktopProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool waitFor(const QString &fragment, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return output.contains(fragment); }, timeoutMs);
    }
    bool waitForEnd(int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    }

    QProcess process;
    QString output;
};

TEST(DesktopInstanceTest, ASecondStartActivatesTheFirstAndEndsWithZero)
{
    testing_support::ProgramFolderFixture folder;
    // The program's own log port: a free one.
    QSettings(folder.filePath(QStringLiteral("veridane.ini")), QSettings::IniFormat)
        .setValue("Log/DesktopPort", 0);
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir config;

    DesktopProgram first(folder.path(), runtime.path(), config.path());
    ASSERT_TRUE(first.waitFor(QStringLiteral("Config FireDAC"))) << first.output.toStdString();

    DesktopProgram second(folder.path(), runtime.path(), config.path());
    ASSERT_TRUE(second.waitForEnd()) << second.output.toStdString();
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.output.contains(QStringLiteral("VeriDane runs already")));
    EXPECT_FALSE(second.output.contains(QStringLiteral("Config FireDAC")));
    EXPECT_TRUE(first.waitFor(QStringLiteral("Activation: a second start")))
        << first.output.toStdString();

    // SIGTERM ends the first one cleanly; a third start is a first one again.
    ::kill(pid_t(first.process.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForEnd());
    EXPECT_EQ(first.process.exitCode(), 0);
    DesktopProgram third(folder.path(), runtime.path(), config.path());
    EXPECT_TRUE(third.waitFor(QStringLiteral("Config FireDAC"))) << third.output.toStdString();
}

} // namespace
