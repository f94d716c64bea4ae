#pragma once

#include "platform/logging/logger.h"
#include "platform/settings/settings.h"

namespace desktop {

// The desktop's log output listens on port 8886 (the service's on 8887); veridane.ini can
// move it with [Log] DesktopPort (0: a free port), on [Log] BindAddress like the service's.
inline constexpr quint16 defaultDesktopLogPort = 8886;

// Debug lines (every received message among them) reach stderr only when asked for, as the
// service's: the switch "Debug" ("/Debug", "-Debug" or "--debug") or [Log] Debug; a log viewer
// on the port gets them whenever it is connected.
logging::LogOptions desktopLogOptions(const VeridaneSettings &settings, const QString &iniFile,
                                      const QStringList &arguments = {});

} // namespace desktop
