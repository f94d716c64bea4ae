/*
 * Checks how the log options of the desktop program follow from the ini file, the loaded settings
 * and the command line. The fixture writes single keys to a temporary ini file. desktopLogOptions
 * then gets the path of that file together with settings that are either loaded from it or left at
 * their defaults.
 */
#include "desktop/core/app/desktop_logging.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DesktopLoggingTest : public ::testing::Test
{
protected:
    QString ini() const { return dir.filePath(QStringLiteral("veridane.ini")); }
    void write(const QString &key, const QVariant &value)
    {
        // The unnamed QSettings writes its change out when it is destroyed at the end of this
        // statement, so a load that follows finds the value.
        QSettings(ini(), QSettings::IniFormat).setValue(key, value);
    }
    QTemporaryDir dir;
};

TEST_F(DesktopLoggingTest, DefaultIsPort8886OnLoopback)
{
    const logging::LogOptions options = desktop::desktopLogOptions(VeridaneSettings{}, ini());
    EXPECT_EQ(options.port, 8886);
    EXPECT_EQ(options.bindAddress, QStringLiteral("127.0.0.1"));
}

TEST_F(DesktopLoggingTest, TheServicesPortIsNotTaken)
{
    // Log/Port belongs to the service. Taking it here as well would make both programs compete for
    // one port on the same machine.
    write("Log/Port", 9000);
    const VeridaneSettings settings = VeridaneSettings::load(ini());
    EXPECT_EQ(desktop::desktopLogOptions(settings, ini()).port, 8886);
}

TEST_F(DesktopLoggingTest, DesktopPortAndBindAddressAreRead)
{
    write("Log/DesktopPort", 0);
    write("Log/BindAddress", "::1");
    const VeridaneSettings settings = VeridaneSettings::load(ini());
    const logging::LogOptions options = desktop::desktopLogOptions(settings, ini());
    // A port of 0 is a value of its own and must not be mistaken for a missing key, which gives
    // 8886.
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.bindAddress, QStringLiteral("::1"));
}

TEST_F(DesktopLoggingTest, AnUnreadablePortKeepsTheDefault)
{
    write("Log/DesktopPort", "many");
    EXPECT_EQ(desktop::desktopLogOptions(VeridaneSettings{}, ini()).port, 8886);
    // 70000 is a number but lies above 65535, the highest TCP port, so it is turned down like the
    // word "many".
    write("Log/DesktopPort", 70000);
    EXPECT_EQ(desktop::desktopLogOptions(VeridaneSettings{}, ini()).port, 8886);
}

// A flood of received messages made two debug lines each on stderr: hundreds of megabytes.
TEST_F(DesktopLoggingTest, DebugLinesReachStderrOnlyWhenAskedFor)
{
    EXPECT_FALSE(desktop::desktopLogOptions(VeridaneSettings{}, ini()).stderrDebug);
    EXPECT_FALSE(
        desktop::desktopLogOptions(VeridaneSettings{}, ini(), {"VeriDane", "/Test"}).stderrDebug);
    // No Log/Debug key has been written yet, so the argument alone turns the lines on. Two dashes
    // count here as well as one.
    for (const char *argument : {"/Debug", "-debug", "--debug"})
        EXPECT_TRUE(desktop::desktopLogOptions(VeridaneSettings{}, ini(), {"VeriDane", argument})
                        .stderrDebug)
            << argument;
    // No arguments are passed from here on, so the key alone decides. The settings are loaded
    // again after each write to pick up the new value.
    write("Log/Debug", "on");
    EXPECT_TRUE(desktop::desktopLogOptions(VeridaneSettings::load(ini()), ini()).stderrDebug);
    write("Log/Debug", "no");
    EXPECT_FALSE(desktop::desktopLogOptions(VeridaneSettings::load(ini()), ini()).stderrDebug);
}

} // namespace
