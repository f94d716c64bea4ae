/*
 * Checks how the service's systemd unit is written, registered and removed, and how paths are
 * quoted in its ExecStart line. The fixture builds a UnitSpec that points into a temporary folder,
 * so installUnit and uninstallUnit work on real files there while systemctl is either left out or
 * replaced by a recording script. Tests that need the script switch it on themselves, some of them
 * between two calls. The later tests need no files: they check the quoting and reading the program
 * folder back from a unit's text.
 */
#include "platform/service_host/unit_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A missing file gives an empty string, so calls() returns an empty list as long as the fake
// systemctl has not run.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Permissions are set after writing; the default keeps the file to its owner and without the right
// to execute, which the script needs and asks for.
void writeFile(const QString &path, const QByteArray &text,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.setPermissions(permissions);
}

class UnitInstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folder holds a blank and characters systemd would otherwise expand.
        programFolder_ = dir_.filePath(QStringLiteral("Veri Dane $HOME 100%n"));
        // Only the folder is made. No program exists in it, and an install does not ask for one;
        // the test that runs systemd-analyze puts one there.
        ASSERT_TRUE(QDir().mkpath(programFolder_));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("units"))));
        spec_.executable = programFolder_ + QStringLiteral("/VeriDane_Service");
        spec_.programFolder = programFolder_;
        spec_.unitFolder = dir_.filePath(QStringLiteral("units"));
        // Keeps the tests from calling systemctl on the machine they run on. With this off, an
        // install only writes the file and a removal only deletes it.
        spec_.runSystemctl = false;
    }

    // A stand-in for systemctl that records each call as one line and fails when told to.
    void useFakeSystemctl(int exitCode = 0)
    {
        // Changes spec_ in place, so it can be called after an install to give the next call a
        // working or a failing systemctl.
        spec_.systemctl = dir_.filePath(QStringLiteral("systemctl"));
        spec_.runSystemctl = true;
        // The script joins its arguments with blanks, so a call such as enable with a unit name
        // becomes one line of the log. It prints "Access denied" whatever its exit code, which
        // lets a test look for that output in the error.
        writeFile(
            spec_.systemctl,
            QStringLiteral("#!/bin/sh\necho \"$*\" >> \"%1\"\necho \"Access denied\"\nexit %2\n")
                .arg(callLog(), QString::number(exitCode))
                .toUtf8(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString callLog() const { return dir_.filePath(QStringLiteral("calls.log")); }
    QStringList calls() const
    {
        // The log ends with a line break, which would otherwise give an empty last entry.
        return fileText(callLog()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir_;
    QString programFolder_;
    UnitSpec spec_;
};

TEST_F(UnitInstallTest, WrittenUnitRunsTheProgramWithItsFolder)
{
    const Result<QString> installed = installUnit(spec_);
    ASSERT_TRUE(installed) << installed.error().toStdString();
    // An install without systemctl still succeeds, but its message has to say that systemd was not
    // involved.
    EXPECT_TRUE(installed.value().contains(QStringLiteral("systemd does not run here")));

    const QString path = spec_.unitFolder + QStringLiteral("/VeriDane_Srv.service");
    EXPECT_EQ(unitFilePath(spec_), path);
    const QStringList lines = fileText(path).split(QLatin1Char('\n'));
    // Variables are expanded in the arguments only.
    const QString program =
        QString(programFolder_).replace(QStringLiteral("%"), QStringLiteral("%%"));
    // The folder "Veri Dane $HOME 100%n" thus ends in "$HOME 100%%n" within the program's path and
    // in "$$HOME 100%%n" within the argument.
    const QString home = QString(program).replace(QStringLiteral("$"), QStringLiteral("$$"));
    // Each entry is compared with a whole line, so an extra value or a trailing blank counts as a
    // difference.
    for (const QString &expected :
         {QStringLiteral("[Unit]"), QStringLiteral("Description=Vyk-Veridane-Visual-Service"),
          QStringLiteral("Wants=firebird3.0.service"),
          QStringLiteral("After=firebird3.0.service nss-lookup.target"),
          QStringLiteral("[Service]"), QStringLiteral("Type=notify"),
          QStringLiteral("ExecStart=\"%1/VeriDane_Service\" --home \"%2\"").arg(program, home),
          QStringLiteral("Restart=on-failure"), QStringLiteral("RestartPreventExitStatus=78"),
          QStringLiteral("LimitNOFILE=65536"), QStringLiteral("SyslogIdentifier=VeriDane_Srv"),
          QStringLiteral("KillSignal=SIGTERM"), QStringLiteral("TimeoutStopSec=30"),
          QStringLiteral("[Install]"), QStringLiteral("WantedBy=multi-user.target")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
    EXPECT_FALSE(fileText(path).contains(QLatin1Char('@'))) << "a placeholder was left";
    // This is mode 0644. Qt reports the owner's rights a second time as those of the current user,
    // who is the owner here, so both sets have to be listed.
    EXPECT_EQ(QFileInfo(path).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadUser | QFile::WriteUser |
                                                 QFile::ReadGroup | QFile::ReadOther);

    const Result<QString> removed = uninstallUnit(spec_);
    ASSERT_TRUE(removed) << removed.error().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(UnitInstallTest, SystemdAcceptsTheWrittenUnit)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // The tool is part of systemd and may be absent on a build machine; the test is then skipped,
    // not failed.
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    // verify checks that the program path, once unquoted and expanded, names an executable.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), spec_.executable));
    ASSERT_TRUE(installUnit(spec_));

    QProcess verify;
    // Puts warnings and errors into the one text that the checks below read and print.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, {QStringLiteral("verify"), unitFilePath(spec_)});
    ASSERT_TRUE(verify.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(verify.readAll());
    EXPECT_EQ(verify.exitCode(), 0) << output.toStdString();
    // A warning need not change the exit code. Messages about the unit carry its file name, so any
    // mention of it fails the test, while remarks about the machine's other units do not.
    EXPECT_FALSE(output.contains(QStringLiteral("VeriDane_Srv.service"))) << output.toStdString();
}

TEST_F(UnitInstallTest, SystemctlReloadsAndEnablesThenDisablesAndReloads)
{
    useFakeSystemctl();
    const Result<QString> installed = installUnit(spec_);
    ASSERT_TRUE(installed) << installed.error().toStdString();
    EXPECT_TRUE(installed.value().contains(QStringLiteral("enabled")));
    // The order matters: systemd has to reload to see the new file before the unit is enabled.
    EXPECT_EQ(calls(), QStringList({QStringLiteral("daemon-reload"),
                                    QStringLiteral("enable VeriDane_Srv.service")}));

    const Result<QString> removed = uninstallUnit(spec_);
    ASSERT_TRUE(removed) << removed.error().toStdString();
    // The log goes on growing, so the two calls of the install are skipped. On removal the order
    // is turned round: the unit is disabled while its file still exists, and the reload follows
    // once the file is gone.
    EXPECT_EQ(calls().mid(2), QStringList({QStringLiteral("disable VeriDane_Srv.service"),
                                           QStringLiteral("daemon-reload")}));
    EXPECT_FALSE(QFile::exists(unitFilePath(spec_)));
}

TEST_F(UnitInstallTest, FailingSystemctlIsReportedWithItsOutput)
{
    // Installed with systemctl switched off, so there is a unit to remove before the failing
    // script comes into play.
    ASSERT_TRUE(installUnit(spec_));
    useFakeSystemctl(1);

    const Result<QString> removed = uninstallUnit(spec_);
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().contains(QStringLiteral("disable VeriDane_Srv.service")));
    EXPECT_TRUE(removed.error().contains(QStringLiteral("Access denied")));
    EXPECT_TRUE(QFile::exists(unitFilePath(spec_))) << "the unit stays while it is enabled";

    // The unit file from the first install is still there, so this one writes over an existing
    // file. The reload comes first and fails, and the error has to name that step and its exit
    // code.
    const Result<QString> installed = installUnit(spec_);
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().contains(QStringLiteral("daemon-reload")));
    EXPECT_TRUE(installed.error().contains(QStringLiteral("exit code 1")));

    // A systemctl that cannot be started at all must fail the install as well, not just one that
    // returns an error.
    spec_.systemctl = dir_.filePath(QStringLiteral("no-such-systemctl"));
    EXPECT_FALSE(installUnit(spec_));
}

TEST_F(UnitInstallTest, RefusedInstallsAndUninstallsSayWhy)
{
    // Each refusal starts from a fresh copy of spec_ with one field changed, so a failure has one
    // cause and spec_ itself stays usable for the last check.
    UnitSpec backslash = spec_;
    backslash.executable = dir_.filePath(QStringLiteral("a\\b/VeriDane_Service"));
    const Result<QString> badProgram = installUnit(backslash);
    ASSERT_FALSE(badProgram);
    EXPECT_TRUE(badProgram.error().contains(QStringLiteral("backslash")));

    UnitSpec noFolder = spec_;
    noFolder.unitFolder = dir_.filePath(QStringLiteral("missing"));
    const Result<QString> unwritable = installUnit(noFolder);
    ASSERT_FALSE(unwritable);
    EXPECT_TRUE(unwritable.error().contains(noFolder.unitFolder));

    UnitSpec badName = spec_;
    // The name becomes part of the file's path, so this one would lead out of the unit folder, to
    // units/../VeriDane_Srv.service. Both installing and removing have to refuse it.
    badName.serviceName = QStringLiteral("../VeriDane_Srv");
    EXPECT_FALSE(installUnit(badName));
    EXPECT_FALSE(uninstallUnit(badName));

    // Nothing above has installed a unit, so removing the otherwise valid spec_ must fail and say
    // so.
    const Result<QString> notInstalled = uninstallUnit(spec_);
    ASSERT_FALSE(notInstalled);
    EXPECT_TRUE(notInstalled.error().contains(QStringLiteral("not installed")));
}

struct ArgumentCase
{
    // Becomes the test's name, so it must be unique and free of blanks and punctuation.
    const char *name;
    QString argument;
    // The expected text in the unit file, including the surrounding double quotes.
    QString word;
};

class ExecStartArgumentTest : public ::testing::TestWithParam<ArgumentCase>
{};

TEST_P(ExecStartArgumentTest, IsQuotedAndEscapedForSystemd)
{
    EXPECT_EQ(execStartArgument(GetParam().argument), GetParam().word);
}

// The desktop program reads the folder back to tell whether the unit serves its folder.
TEST_P(ExecStartArgumentTest, IsReadBackFromTheUnitText)
{
    // unitText only builds the text, so no unit folder has to be set and nothing is written.
    UnitSpec spec;
    spec.executable = QStringLiteral("/opt/veridane/VeriDane_Service");
    spec.programFolder = GetParam().argument;
    const Result<QString> text = unitText(spec);
    ASSERT_TRUE(text);
    // Undoes the quoting of the test above: "/opt/$$HOME" in the unit must come back as
    // /opt/$HOME. A change to the escaping therefore needs the matching change in the reader.
    EXPECT_EQ(unitProgramFolder(text.value()), GetParam().argument);
}

// Percent signs, dollar signs and backslashes are doubled, and a double quote gets a backslash,
// while a single quote and an umlaut stay as they are. A line break becomes \x0a; systemd reads
// exactly two hexadecimal digits there, so the b after it in the sample remains a letter of the
// path.
INSTANTIATE_TEST_SUITE_P(
    Words, ExecStartArgumentTest,
    ::testing::Values(
        ArgumentCase{"Plain", QStringLiteral("/opt/veridane"), QStringLiteral("\"/opt/veridane\"")},
        ArgumentCase{"Blank", QStringLiteral("/opt/veri dane"),
                     QStringLiteral("\"/opt/veri dane\"")},
        ArgumentCase{"Specifier", QStringLiteral("/opt/%n"), QStringLiteral("\"/opt/%%n\"")},
        ArgumentCase{"Variable", QStringLiteral("/opt/$HOME"), QStringLiteral("\"/opt/$$HOME\"")},
        ArgumentCase{"Backslash", QStringLiteral("/opt/a\\b"), QStringLiteral("\"/opt/a\\\\b\"")},
        ArgumentCase{"Quotes", QStringLiteral("/opt/\"a'"), QStringLiteral("\"/opt/\\\"a'\"")},
        ArgumentCase{"LineBreak", QStringLiteral("/opt/a\nb"), QStringLiteral("\"/opt/a\\x0ab\"")},
        ArgumentCase{"Umlaut", QStringLiteral("/opt/Gerät"), QStringLiteral("\"/opt/Gerät\"")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UnitProgramFolder, IsNothingWithoutAHomeArgument)
{
    // The three texts lack the folder in different ways: no --home at all, a quoted folder whose
    // closing quote is missing, and no text. None may yield a guess such as "/open".
    EXPECT_FALSE(unitProgramFolder(QStringLiteral("[Service]\nExecStart=\"/opt/p\"\n")));
    EXPECT_FALSE(unitProgramFolder(QStringLiteral("[Service]\nExecStart=\"/p\" --home \"/open")));
    EXPECT_FALSE(unitProgramFolder(QString()));
}

TEST(ExecStartProgram, KeepsVariablesAndDoublesSpecifiers)
{
    // systemd expands specifiers in the program's path but not variables.
    const Result<QString> word = execStartProgram(QStringLiteral("/opt/50% $X/VeriDane_Service"));
    ASSERT_TRUE(word);
    EXPECT_EQ(word.value(), QStringLiteral("\"/opt/50%% $X/VeriDane_Service\""));
    // Quotes of either kind and a tab are refused in the program's path, although
    // execStartArgument escapes a double quote and a line break in an argument.
    for (const QString &path : {QStringLiteral("/opt/a\"b/p"), QStringLiteral("/opt/a'b/p"),
                                QStringLiteral("/opt/a\tb/p")})
        EXPECT_FALSE(execStartProgram(path)) << path.toStdString();
}

} // namespace
