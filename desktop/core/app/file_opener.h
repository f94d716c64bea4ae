#pragma once

#include <QString>
#include <functional>

class QObject;

namespace desktop {

// Opens a file with the desktop's program for its type (xdg-open) and reports, once, whether
// the file was opened: the opener's exit code counts, not only that it started. xdg-open runs
// the viewer in the foreground, so a viewer ended by a signal (a crash, a logout) ends the
// opener with 128 + the signal, or the signal ends the opener itself: the file was on screen,
// which is no failure to open. `done` runs on the caller's thread, from its event loop; it is
// dropped when `context` goes first.
void openWithDesktop(const QString &file, QObject *context, std::function<void(bool)> done,
                     const QString &opener = QStringLiteral("xdg-open"));

// Whether an opener that ended so opened its file: exit code 0, or ended by a signal.
bool fileWasOpened(int exitCode, bool endedBySignal);

} // namespace desktop
