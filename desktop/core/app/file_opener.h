#pragma once

#include <QString>
#include <functional>

class QObject;

namespace desktop {

// Opens a file with the desktop's program for its type (xdg-open) and reports, once, whether
// that worked: the opener's exit code counts, not only that it started. `done` runs on the
// caller's thread, from its event loop; it is dropped when `context` goes first.
void openWithDesktop(const QString &file, QObject *context, std::function<void(bool)> done,
                     const QString &opener = QStringLiteral("xdg-open"));

} // namespace desktop
