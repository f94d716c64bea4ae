#pragma once

#include <QString>
#include <array>
#include <csignal>

namespace crash {

// The fatal signals that leave a crash report.
inline constexpr std::array<int, 5> fatalSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Makes a fatal signal write a text report with a backtrace into `folder` (created when
// missing): "<program>_<yyyymmdd_hhmmss>_<pid>.el", time in UTC. Afterwards the signal takes
// its default action again, so the exit status and the core dump are those of the crash.
// Everything the handler needs is prepared here: it only calls async-signal-safe functions
// (openat on the folder opened now, write, backtrace_symbols_fd on a back trace library loaded
// now). Call once, early in main. Returns false, with the reason in `error`, when the folder
// cannot be made, opened or written; the program then crashes as it would without a handler.
bool installCrashHandler(const QString &folder, const QString &programName,
                         const QString &versionText, QString *error = nullptr);

// The "Exception" folder in a program folder.
QString exceptionFolder(const QString &programFolder);

} // namespace crash
