/*
 * Checks how the program's settings are read from and written to veridane.ini, along with two
 * helpers that find the program folder and a serial port's path. Most tests write a small file
 * into a temporary folder, load it and compare fields and the list of problems. A missing file is
 * normal and gives defaults. A bad port, address or switch is reported, whereas a bad mailbox port
 * is stored as 0 without a report. The save tests load the file again, so writer and reader are
 * checked against each other.
 */
#include "case_name.h"
#include "platform/settings/program_folder.h"
#include "platform/settings/serial_port_path.h"
#include "platform/settings/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Settings, MissingFileGivesDefaults)
{
    // The caller passes no list for problems here, so loading has to work without one.
    const VeridaneSettings s = VeridaneSettings::load(QStringLiteral("/nonexistent/veridane.ini"));
    EXPECT_EQ(s.database.server, QStringLiteral("localhost"));
    EXPECT_EQ(s.database.port, 3050);
    EXPECT_EQ(s.database.user, QStringLiteral("SYSDBA"));
    EXPECT_TRUE(s.database.password.isEmpty());
    EXPECT_EQ(s.messageLinkPort, 21000);
    // No value means that no log port is set, which differs from the other ports, where a default
    // number stands in.
    EXPECT_FALSE(s.logPort.has_value());
    EXPECT_EQ(s.logBindAddress, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(s.serialPortPattern.isEmpty());
    EXPECT_EQ(s.elevationCommand, QStringLiteral("pkexec"));
    EXPECT_TRUE(s.serviceMailAddress.isEmpty());
}

TEST(Settings, ReadsEveryKey)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("veridane.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The values differ from the defaults checked in the test above, so a key that is not read
    // shows up. The password is quoted because it contains a semicolon and an equals sign, which
    // must stay part of the value.
    f.write("[Database]\nServer=db.local\nPort=3051\nUser=VERI\nPassword=\"a;b=c\"\n"
            "File=/data/x.fdb\n[MessageLink]\nPort=21001\nAllowedClients=10.0.0.0/8\n"
            "[Log]\nPort=9000\nBindAddress=0.0.0.0\n[Serial]\nPortPattern=/tmp/COM%n\n"
            "[Export]\nFolder=/srv/export\n[Secrets]\nKeyFile=/etc/k\n[Mail]\nCAFile=/etc/ca.pem\n"
            "[Elevation]\nCommand=/usr/local/bin/run-as-root\n"
            "[Desktop]\nServiceMailAddress=service@nomvex.example\n");
    // Closing writes out what QFile still buffers; loading opens the file by its path and would
    // otherwise find it incomplete.
    f.close();
    // The list starts with an old entry to show that loading clears it. Callers can thus reuse one
    // list without mixing the problems of two files.
    QStringList problems{QStringLiteral("left from before")};
    const VeridaneSettings s = VeridaneSettings::loadFromFolder(dir.path(), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_EQ(s.database.server, QStringLiteral("db.local"));
    EXPECT_EQ(s.database.port, 3051);
    EXPECT_EQ(s.database.user, QStringLiteral("VERI"));
    EXPECT_EQ(s.database.password, QStringLiteral("a;b=c"));
    EXPECT_EQ(s.database.file, QStringLiteral("/data/x.fdb"));
    EXPECT_EQ(s.messageLinkPort, 21001);
    EXPECT_EQ(s.allowedClients, QStringLiteral("10.0.0.0/8"));
    EXPECT_EQ(s.logPort, 9000);
    EXPECT_EQ(s.logBindAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(s.serialPortPattern, QStringLiteral("/tmp/COM%n"));
    EXPECT_EQ(s.exportFolder, QStringLiteral("/srv/export"));
    EXPECT_EQ(s.keyFile, QStringLiteral("/etc/k"));
    EXPECT_EQ(s.mailCaFile, QStringLiteral("/etc/ca.pem"));
    EXPECT_EQ(s.elevationCommand, QStringLiteral("/usr/local/bin/run-as-root"));
    EXPECT_EQ(s.serviceMailAddress, QStringLiteral("service@nomvex.example"));
}

struct BadSetting
{
    const char *group;
    // One line of the file, key and value together, written below its group.
    const char *line;
    // The complete message. It names the group and key and repeats the value as it stood in the
    // file.
    QString problem;
};

class UnreadableSettings : public testing::TestWithParam<BadSetting>
{};

TEST_P(UnreadableSettings, AreNamedAndLeaveTheDefault)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("veridane.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[") + GetParam().group + "]\n" + GetParam().line + "\n");
    f.close();
    QStringList problems;
    const VeridaneSettings s = VeridaneSettings::load(ini, &problems);
    // Compares the whole list, so one bad value must give exactly one message.
    EXPECT_EQ(problems, QStringList{GetParam().problem});
    const VeridaneSettings defaults;
    EXPECT_EQ(s.database.port, defaults.database.port);
    EXPECT_EQ(s.messageLinkPort, defaults.messageLinkPort);
    EXPECT_EQ(s.logPort, defaults.logPort);
    // The bind address is the exception: "localhost" is reported, yet the text stays in the
    // settings instead of the default. The comparison with QByteArray looks at the characters; two
    // plain pointers would be compared by address.
    EXPECT_EQ(s.logBindAddress, GetParam().line == QByteArray("BindAddress=localhost")
                                    ? QStringLiteral("localhost")
                                    : defaults.logBindAddress);
}

// The port rows sit at and beyond the edges of the range: 0 and 65536 lie just outside 1 to 65535.
// An empty value and a number with a letter after it are refused too, so "21000x" is not read as
// 21000.
INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableSettings,
    testing::Values(
        BadSetting{"MessageLink", "Port=abc",
                   "[MessageLink] Port: \"abc\" is not a port number (1 to 65535)"},
        BadSetting{"MessageLink", "Port=70000",
                   "[MessageLink] Port: \"70000\" is not a port number (1 to 65535)"},
        BadSetting{"MessageLink", "Port=-5",
                   "[MessageLink] Port: \"-5\" is not a port number (1 to 65535)"},
        BadSetting{"MessageLink", "Port=0",
                   "[MessageLink] Port: \"0\" is not a port number (1 to 65535)"},
        BadSetting{"MessageLink",
                   "Port=", "[MessageLink] Port: \"\" is not a port number (1 to 65535)"},
        BadSetting{"MessageLink", "Port=21000x",
                   "[MessageLink] Port: \"21000x\" is not a port number (1 to 65535)"},
        BadSetting{"Database", "Port=abc",
                   "[Database] Port: \"abc\" is not a port number (1 to 65535)"},
        BadSetting{"Log", "Port=65536", "[Log] Port: \"65536\" is not a port number (1 to 65535)"},
        BadSetting{"Log", "BindAddress=localhost",
                   "[Log] BindAddress: \"localhost\" is not an IP address"},
        BadSetting{"Log", "Debug=maybe",
                   "[Log] Debug: \"maybe\" is not yes/no, on/off, true/false or 1/0"},
        BadSetting{"Log", "Debug=", "[Log] Debug: \"\" is not yes/no, on/off, true/false or 1/0"},
        BadSetting{"Log", "Debug=2",
                   "[Log] Debug: \"2\" is not yes/no, on/off, true/false or 1/0"}),
    [](const auto &info) {
        // The group belongs in the name, since "Port=abc" occurs under two groups.
        return caseName(std::string(info.param.group) + " " + info.param.line);
    });

// The debug switch reads the words an operator writes; "no" and "off" keep the journal quiet.
TEST(Settings, DebugSwitchReadsYesNoOnOffTrueFalseOneZero)
{
    // Upper and lower case make no difference, and blanks around the word are ignored, as in " yes
    // ".
    const std::pair<const char *, bool> cases[] = {
        {"yes", true},  {"Yes", true},  {"on", true},     {"ON", true},     {"true", true},
        {"True", true}, {"1", true},    {" yes ", true},  {"no", false},    {"No", false},
        {"off", false}, {"Off", false}, {"false", false}, {"FALSE", false}, {"0", false},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        // Each row gets its own folder, so no row can read a file left by another.
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("veridane.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Log]\nDebug=") + text + "\n");
        f.close();
        QStringList problems;
        const VeridaneSettings s = VeridaneSettings::load(ini, &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        EXPECT_EQ(s.logDebug, expected);
    }
    // As the settings file is written.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("veridane.ini"));
    VeridaneSettings written;
    written.logDebug = true;
    // Whatever word is written for true must be one that the reader accepts without a complaint.
    written.save(ini);
    QStringList problems;
    EXPECT_TRUE(VeridaneSettings::load(ini, &problems).logDebug);
    EXPECT_TRUE(problems.isEmpty());
}

// The report mailboxes: written and read back as they were, the password in the form it was
// given (the caller protects it).
TEST(Settings, ReportMailboxesRoundTrip)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("veridane.ini"));
    VeridaneSettings written;
    written.supportMail = {"smtp.support.test", 2465, "hilfe@support.test", "ENC1:abc",
                           "postfach@support.test"};
    // The last field is left empty here and filled in for the support mailbox, so both cases pass
    // through the file. The ports differ as well, 2465 and 465, which would show if the two groups
    // were mixed up.
    written.crashReportMail = {"smtp.crash.test", 465, "absturz@support.test", "ENC1:def", {}};
    written.supportAddress = "service@hersteller.test";
    written.save(ini);
    QStringList problems;
    const VeridaneSettings s = VeridaneSettings::load(ini, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // Both mailboxes go through the same comparisons, field by field, each read one against the
    // one that was written.
    for (const auto &[read, expected] : {std::pair{s.supportMail, written.supportMail},
                                         std::pair{s.crashReportMail, written.crashReportMail}}) {
        EXPECT_EQ(read.server, expected.server);
        EXPECT_EQ(read.port, expected.port);
        EXPECT_EQ(read.user, expected.user);
        EXPECT_EQ(read.protectedPassword, expected.protectedPassword);
        EXPECT_EQ(read.address, expected.address);
    }
    EXPECT_EQ(s.supportAddress, written.supportAddress);

    // No such file exists, so this shows the defaults: no server, but port 465 for both mailboxes.
    const VeridaneSettings defaults = VeridaneSettings::load(dir.filePath("missing.ini"));
    EXPECT_TRUE(defaults.supportMail.server.isEmpty());
    EXPECT_EQ(defaults.supportMail.port, 465);
    EXPECT_EQ(defaults.crashReportMail.port, 465);

    // A mailbox port that is no number is no reason for a program not to start: that mail
    // fails instead.
    QFile f(dir.filePath("bad.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[CrashReportMail]\nServer=smtp.crash.test\nPort=smtps\n");
    f.close();
    const VeridaneSettings bad = VeridaneSettings::load(f.fileName(), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // The word "smtps" gives 0 and not the default 465, so a wrong entry does not quietly turn
    // into a working port.
    EXPECT_EQ(bad.crashReportMail.port, 0);
}

TEST(Settings, FileThatCannotBeReadIsAProblem)
{
    // Permissions do not stop root from reading, so the case cannot be set up for that user.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("veridane.ini"));
    // Saves the defaults so that a real file exists. Without one, loading would take the normal
    // path of a missing file and report nothing.
    VeridaneSettings().save(ini);
    // Leaves the owner only the right to write, so the file is there but opening it for reading
    // fails.
    QFile::setPermissions(ini, QFile::WriteOwner);
    QStringList problems;
    VeridaneSettings::load(ini, &problems);
    EXPECT_EQ(problems, QStringList{QStringLiteral("the file cannot be read")});
}

TEST(Settings, SaveWritesAFileOnlyTheOwnerReads)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("veridane.ini"));
    VeridaneSettings s;
    // The password is p"w\d. Both the quote and the backslash have a meaning in such a file, so
    // they have to be escaped on saving and restored on loading.
    s.database.password = QStringLiteral("p\"w\\d");
    s.logPort = 8999;
    s.serviceMailAddress = QStringLiteral("service@nomvex.example");
    s.save(ini);
    // Every right of the group and of others. The file holds the database password, so a single
    // one of these bits fails the check.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(ini).permissions() & others);
    EXPECT_TRUE(QFileInfo(ini).permissions() & QFile::ReadOwner);
    const VeridaneSettings back = VeridaneSettings::load(ini);
    EXPECT_EQ(back.database.password, s.database.password);
    EXPECT_EQ(back.logPort, 8999);
    EXPECT_EQ(back.serviceMailAddress, s.serviceMailAddress);
}

TEST(Settings, ProgramFolderFollowsHomeOption)
{
    struct Case
    {
        QStringList args;
        QString expected;
    };
    // The folder may follow --home as the next argument or after an equals sign, and other
    // switches may come before it. A slash at the end is cut off: "/srv/x/" gives "/srv/x". A
    // --home with nothing after it counts as absent.
    const Case cases[] = {
        {{"prog"}, "/opt/veridane"},
        {{"prog", "--home", "/srv/v"}, "/srv/v"},
        {{"prog", "--home=/srv/w"}, "/srv/w"},
        {{"prog", "/Offline", "--home", "/srv/x/"}, "/srv/x"},
        {{"prog", "--home"}, "/opt/veridane"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The second argument is the folder used when the command line names none.
        EXPECT_EQ(programFolder(c.args, QStringLiteral("/opt/veridane")), c.expected);
    }
}

TEST(Settings, SerialPortPathFromComNumber)
{
    struct Case
    {
        QString pattern;
        int com;
        QString expected;
    };
    // Without a pattern the number drops by one, because COM ports count from 1 and ttyS devices
    // from 0: COM3 is /dev/ttyS2. A pattern takes the number unchanged in place of %n, so 12 gives
    // /tmp/t/COM12. Zero and negative numbers give an empty path, here once with a pattern and
    // once without.
    const Case cases[] = {
        {"", 1, "/dev/ttyS0"},
        {"", 3, "/dev/ttyS2"},
        {"/dev/ttyUSB%n", 0, ""},
        {"/tmp/t/COM%n", 3, "/tmp/t/COM3"},
        {"/tmp/t/COM%n", 12, "/tmp/t/COM12"},
        {"", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.com);
        EXPECT_EQ(serialPortPath(c.pattern, c.com), c.expected);
    }
}

// "[Log] Debug" reads the words a person writes; "no" and "off" must not switch it on.
TEST(Settings, LogDebugReadsYesNoWords)
{
    // Unlike the earlier table, this one has values that are no valid switch: an empty one and
    // "vielleicht" both leave debugging off.
    const struct
    {
        const char *value;
        bool debug;
    } cases[] = {
        {"yes", true},   {"On", true},  {"TRUE", true},        {"1", true},
        {" yes ", true}, {"no", false}, {"off", false},        {"False", false},
        {"0", false},    {"", false},   {"vielleicht", false},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("veridane.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Log]\nDebug=") + c.value + "\n");
        f.close();
        // Loads through the folder and without a list of problems, so an unreadable word must be
        // tolerated even when nobody collects the message.
        EXPECT_EQ(VeridaneSettings::loadFromFolder(dir.path()).logDebug, c.debug) << c.value;
    }
}
