/*
 * Builds the desktop's log options from the loaded settings, the command line and the ini file;
 * one debug request among them is enough to turn on debug output to stderr.
 */
#include "desktop/core/app/desktop_logging.h"

#include "platform/settings/command_switch.h"

#include <QFile>
#include <QSettings>

namespace desktop {

logging::LogOptions desktopLogOptions(const VeridaneSettings &settings, const QString &iniFile,
                                      const QStringList &arguments)
{
    logging::LogOptions options;
    options.stderrDebug = settings.logDebug || arguments.contains(QStringLiteral("--debug")) ||
                          hasSwitch(arguments, QStringLiteral("Debug"));
    options.bindAddress = settings.logBindAddress;
    options.port = defaultDesktopLogPort;
    if (QFile::exists(iniFile)) {
        const QSettings ini(iniFile, QSettings::IniFormat);
        bool ok = false;
        const int port = ini.value(QStringLiteral("Log/DesktopPort")).toInt(&ok);
        // The range is tested on the int, since the cast alone would turn 70000 into 4464. A
        // missing, non-numeric or out-of-range entry keeps the default port.
        if (ok && port >= 0 && port <= 65535)
            options.port = quint16(port);
    }
    return options;
}

} // namespace desktop
