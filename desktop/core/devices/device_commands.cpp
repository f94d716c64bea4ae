/*
 * Builds the service's text commands, sends them, and tells the window what follows. A command is
 * a target number, a command word and, for some, an argument field, ended by ";". The device
 * actions pass such a text to a ServiceMessenger and turn its yes or no into a
 * DeviceCommandOutcome. LinkMessenger applies the size and link checks before its send callback
 * sees the text.
 */
#include "desktop/core/devices/device_commands.h"

#include "desktop/core/devices/device_texts.h"
#include "shared/variant_text.h"

namespace desktop {

bool fitsMessageLink(const QString &message)
{
    // Counts bytes, not characters: 500 letters "ü" make 1000 bytes and are refused, while 999
    // ASCII characters still pass.
    return message.toUtf8().size() < messageByteLimit;
}

bool fileNameFitsMessage(const QString &fileName)
{
    return !fileName.contains(QLatin1Char(';')) && !fileName.contains(QLatin1Char(','));
}

QString switchLanguageMessage(const QString &languageCode)
{
    return QStringLiteral("-1,SwitchLanguage,%1;").arg(languageCode);
}

QString storeMsgToMemoMessage(bool on)
{
    return on ? QStringLiteral("-1,StoreMsgToMemo,1;") : QStringLiteral("-1,StoreMsgToMemo,0;");
}

QString clearMemoMessage()
{
    return QStringLiteral("-1,ClearMemo;");
}

QString checkPropertyMessage()
{
    return QStringLiteral("-1,CheckProperty,;");
}

QString changePropertiesMessage()
{
    return QStringLiteral("-1,ChangeProperties,;");
}

QString clearPropertyMessage()
{
    return QStringLiteral("-1,ClearProperty,;");
}

QString startDownloadMessage(int position)
{
    return QStringLiteral("%1,StartDownload,;").arg(position);
}

QString clearMemoryMessage(int position)
{
    return QStringLiteral("%1,ClearMemory;").arg(position);
}

QString downloadConfigMessage(int veridaneId)
{
    return QStringLiteral("%1,DownloadConfig,;").arg(veridaneId);
}

QString uploadConfigMessage(int veridaneId, const QDateTime &savedAt)
{
    return QStringLiteral("%1,UploadConfig,%2;")
        .arg(veridaneId)
        .arg(formatDateTimeWithMilliseconds(savedAt));
}

std::optional<QString> saveMemoMessage(const QString &fileName)
{
    if (!fileNameFitsMessage(fileName))
        return std::nullopt;
    return QStringLiteral("-1,SaveMemo,%1;").arg(fileName);
}

std::optional<QString> startDownloadToFileMessage(int position, const QString &fileName)
{
    if (!fileNameFitsMessage(fileName))
        return std::nullopt;
    // The name is filled in last, so a "%1" inside it stays as typed; no later arg() can replace
    // it.
    return QStringLiteral("%1,StartDownloadToFile,%2;").arg(position).arg(fileName);
}

// Any callback may be empty: without active_ the link counts as down, without send_ every send
// fails, without debug_ nothing is logged.
LinkMessenger::LinkMessenger(ActiveFunction active, SendFunction send, DebugFunction debug)
    : active_(std::move(active))
    , send_(std::move(send))
    , debug_(std::move(debug))
{}

bool LinkMessenger::linkActive() const
{
    return active_ && active_();
}

bool LinkMessenger::SendMessage(const QString &TxtMsg)
{
    // Logged before the checks, so a refused text appears in the log too.
    if (debug_)
        debug_(QStringLiteral("Send to Service, ") + TxtMsg);
    if (!fitsMessageLink(TxtMsg)) {
        if (debug_)
            debug_(QStringLiteral("Send to Service refused: %1 bytes, the limit is %2")
                       .arg(TxtMsg.toUtf8().size())
                       .arg(messageByteLimit - 1));
        return false;
    }
    // Asked here again because SendMessage can also be called without a linkActive() check before
    // it.
    if (!linkActive()) {
        if (debug_)
            debug_(QStringLiteral("Send to Service: not connected, nothing sent"));
        return false;
    }
    return send_ && send_(TxtMsg);
}

DeviceCommandOutcome clearMemory(ServiceMessenger &messenger, int position)
{
    DeviceCommandOutcome outcome;
    // With the link down, && stops before SendMessage, so that call's debug lines are not written
    // either.
    outcome.sent = messenger.linkActive() && messenger.SendMessage(clearMemoryMessage(position));
    if (!outcome.sent)
        outcome.warning = DeviceTexts::clearMemoryServiceDown();
    return outcome;
}

namespace {

DeviceCommandOutcome sendDownloadRequest(ServiceMessenger &messenger, const QString &message)
{
    DeviceCommandOutcome outcome;
    outcome.sent = messenger.linkActive() && messenger.SendMessage(message);
    if (!outcome.sent) {
        outcome.warning = DeviceTexts::downloadServiceDown();
        return outcome;
    }
    outcome.disableDownloadMenus = true;
    return outcome;
}

} // namespace

DeviceCommandOutcome startDownload(ServiceMessenger &messenger, int position)
{
    return sendDownloadRequest(messenger, startDownloadMessage(position));
}

DeviceCommandOutcome startDownloadToFile(ServiceMessenger &messenger, int position,
                                         const QString &fileName)
{
    const std::optional<QString> message = startDownloadToFileMessage(position, fileName);
    if (!message) {
        // Default outcome plus a warning: the messenger was not called and the download menus stay
        // enabled.
        DeviceCommandOutcome refused;
        refused.warning = DeviceTexts::fileNameRefused(fileName);
        return refused;
    }
    DeviceCommandOutcome outcome = sendDownloadRequest(messenger, *message);
    // The card is focused only after a successful send; a failed one leaves the view alone.
    if (outcome.sent)
        outcome.cardFocusPosition = position;
    return outcome;
}

QString clearMemoryQuestion(int position, const QString &caption)
{
    if (position == -1)
        return DeviceTexts::clearAllMemoriesQuestion();
    // remove() changes the string in place, hence the copy: "&Halle" becomes "Halle".
    QString name = caption;
    return DeviceTexts::clearMemoryQuestion(name.remove(QLatin1Char('&')));
}

} // namespace desktop
