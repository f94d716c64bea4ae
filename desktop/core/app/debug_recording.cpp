/*
 * Applies each recording command twice, as a message for the service and on this program's own
 * trace. The message goes out first, so a local write that fails does not keep the service from
 * getting its save command.
 */
#include "desktop/core/app/debug_recording.h"

#include "desktop/core/app/main_state.h"
#include "desktop/core/devices/device_commands.h"

#include <QDir>
#include <QFileInfo>

namespace desktop {

void storeDebugMessages(TMainState &state, bool on)
{
    state.SendMessage(storeMsgToMemoMessage(on));
    state.trace().setStoreMsgToMemo(on);
}

void clearDebugMessages(TMainState &state)
{
    state.SendMessage(clearMemoMessage());
    state.trace().clearMemo();
}

DebugMessagesSave saveDebugMessages(TMainState &state, const QString &fileName)
{
    DebugMessagesSave result;
    // Building the message doubles as the test of the name, so it has to come before anything is
    // sent or written.
    const std::optional<QString> message = saveMemoMessage(fileName);
    if (!message) {
        result.outcome = DebugMessagesSave::NameRefused;
        return result;
    }
    state.SendMessage(*message);
    const QFileInfo chosen(fileName);
    // The prefix keeps the two programs' files apart in one folder: "/tmp/log.txt" becomes
    // "/tmp/Veridane_log.txt" here.
    result.file = chosen.dir().filePath(QStringLiteral("Veridane_") + chosen.fileName());
    // The recording stays until it is saved: a failed save would otherwise lose it.
    if (!state.trace().saveMemo(result.file, &result.error)) {
        result.outcome = DebugMessagesSave::WriteFailed;
        return result;
    }
    state.trace().clearMemo();
    return result;
}

} // namespace desktop
