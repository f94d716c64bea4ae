#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace desktop {

class TDesktopSettings;
class TMainState;

// Asks the user among several database files: the chosen index, nothing on cancel.
using ChooseDatabase =
    std::function<std::optional<int>(const QStringList &files, std::optional<int> remembered)>;

struct DatabaseSelection
{
    QString file;
    bool cancelled = false; // the user chose none: the program ends
};

// The database the desktop works on: the program folder's own, or, among several files, the
// user's choice, remembered in the user settings for the next start.
DatabaseSelection selectDesktopDatabase(const QString &programFolder, const QString &programName,
                                        TDesktopSettings &settings, const ChooseDatabase &choose);

// The state works on `file` with the login of veridane.ini; the trace shows the connection.
void useDesktopDatabase(TMainState &state, const QString &file);

} // namespace desktop
