#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The texts the desktop program sends to the service and the checks a text passes before it
// goes out. Nothing here touches the link itself.
namespace desktop {

// A message of this many UTF-8 bytes or more is never sent: the service would drop the frame.
inline constexpr qsizetype messageByteLimit = 1000;

// Whether the text may go out as one message: fewer than messageByteLimit bytes as UTF-8.
bool fitsMessageLink(const QString &message);
// Whether a file name can travel inside a message: ";" would end it and "," split its fields.
bool fileNameFitsMessage(const QString &fileName);

// Client commands, in the form the service reads them. A position of -1 means every device.
QString switchLanguageMessage(const QString &languageCode); // "-1,SwitchLanguage,EN;"
QString storeMsgToMemoMessage(bool on);                     // "-1,StoreMsgToMemo,1;" / "0;"
QString clearMemoMessage();                                 // "-1,ClearMemo;"
QString checkPropertyMessage();                             // "-1,CheckProperty,;"
QString changePropertiesMessage();                          // "-1,ChangeProperties,;"
QString clearPropertyMessage();                             // "-1,ClearProperty,;"
QString startDownloadMessage(int position);                 // "%d,StartDownload,;"
QString clearMemoryMessage(int position);                   // "%d,ClearMemory;"
QString downloadConfigMessage(int veridaneId);              // "%d,DownloadConfig,;"
// "%d,UploadConfig,dd.mm.yyyy hh:mm:ss.zzz;" with the snapshot's stored time.
QString uploadConfigMessage(int veridaneId, const QDateTime &savedAt);
// Commands that carry a file name; nothing when fileNameFitsMessage refuses the name.
std::optional<QString> saveMemoMessage(const QString &fileName); // "-1,SaveMemo,%s;"
std::optional<QString> startDownloadToFileMessage(int position, const QString &fileName);

// The one road by which the main window sends anything to the service.
class ServiceMessenger
{
public:
    virtual ~ServiceMessenger() = default;
    // Whether the message link is connected now.
    virtual bool linkActive() const = 0;
    // Whether the text went out; false when it was refused or the link is down. Callers show
    // their warning and re-enable their menus when it returns false.
    virtual bool SendMessage(const QString &TxtMsg) = 0;
};

// SendMessage's rules around the message client's own send: the debug line
// "Send to Service, " + text, then the text goes to the link unchanged unless it is too long
// (fitsMessageLink) or the link is down; each refusal writes a debug line of its own.
class LinkMessenger final : public ServiceMessenger
{
public:
    using ActiveFunction = std::function<bool()>;
    // Hands the text to the message client; returns whether the client took it.
    using SendFunction = std::function<bool(const QString &)>;
    using DebugFunction = std::function<void(const QString &)>;

    LinkMessenger(ActiveFunction active, SendFunction send, DebugFunction debug);

    bool linkActive() const override;
    bool SendMessage(const QString &TxtMsg) override;

private:
    ActiveFunction active_;
    SendFunction send_;
    DebugFunction debug_;
};

// What the main window does after a device command: show the warning (with a beep) when it is
// not empty; disable the two download menus; for a download to a file also switch to the card
// view and focus the card of the device (cardFocusPosition). A download request that was sent
// also resets the dispatcher's download count (FertigCount 0, DownloadAll for position -1).
struct DeviceCommandOutcome
{
    bool sent = false;
    QString warning;
    bool disableDownloadMenus = false;
    std::optional<int> cardFocusPosition;

    bool operator==(const DeviceCommandOutcome &) const = default;
};

// Menu handlers after the user's confirmation or file choice. Each checks the link, sends its
// command through the messenger and says what the window is to do.
DeviceCommandOutcome clearMemory(ServiceMessenger &messenger, int position);
DeviceCommandOutcome startDownload(ServiceMessenger &messenger, int position);
DeviceCommandOutcome startDownloadToFile(ServiceMessenger &messenger, int position,
                                         const QString &fileName);

// The confirmation before a memory is cleared: the question for all devices at -1, otherwise
// the one naming the entry's caption with every "&" removed.
QString clearMemoryQuestion(int position, const QString &caption);

} // namespace desktop
