/*
 * Settles which database file the desktop uses, then points the main state at it.
 * selectDesktopDatabase asks through the callback only when the folder offers several files, and
 * useDesktopDatabase joins the resulting file with the login from the state's settings. The caller
 * has to look at `cancelled` in between, since the file is empty then.
 */
#include "desktop/core/app/database_selection.h"

#include "desktop/core/app/database_login.h"
#include "desktop/core/app/desktop_settings.h"
#include "desktop/core/app/main_state.h"

namespace desktop {

DatabaseSelection selectDesktopDatabase(const QString &programFolder, const QString &programName,
                                        TDesktopSettings &settings, const ChooseDatabase &choose)
{
    const DatabaseChoice choice = desktopDatabaseFile(programFolder, programName);
    DatabaseSelection selection{choice.file};
    if (!choice.needsChoice())
        return selection;
    // The index counts within the candidates passed to `choose`; at() below needs it in range.
    if (const std::optional<int> chosen = choose(choice.candidates, settings.databaseChoice())) {
        settings.storeDatabaseChoice(*chosen);
        selection.file = choice.candidates.at(*chosen);
    } else {
        selection.cancelled = true;
    }
    return selection;
}

void useDesktopDatabase(TMainState &state, const QString &file)
{
    const fb::ConnectionParams params = desktopConnectionParams(state.settings().database, file);
    state.setDatabase(params);
    state.AddDebugMessage(QStringLiteral("Config FireDAC"));
    for (const QString &line : oParamsLines(params))
        state.AddDebugMessage(QStringLiteral("oParams: ") + line);
}

} // namespace desktop
