/*
 * Creates the HistoryDownload of a device and starts downloads for one device or for all.
 * SetupHistoryDownload ties the download to the client link, the log, the device commands and the
 * database through callbacks, and must have run for a device before StartDownload reaches it.
 * StartDownload turns away busy devices and unusable file names, and lets the others work on a
 * copy of their record that it writes back. Refusals go through one shared object, which is told
 * when a download ends and can ask whether another still runs.
 */
#include "service/history_downloads.h"

#include "service/core/client_text.h"
#include "service/core/service_texts.h"
#include "service/database_worker.h"
#include "service/debug_log.h"
#include "service/history_file.h"
#include "service/history_texts.h"
#include "service/service_client_link.h"
#include "service/service_devices.h"

#include <QDir>

HistoryDownloads::HistoryDownloads(ServiceDevices &devices, DebugLog &debugLog,
                                   ServiceClientLink &clientLink, QString exportFolder,
                                   QString programFolder, HistoryDownloadLinks links)
    : devices_(devices)
    , debugLog_(debugLog)
    , clientLink_(clientLink)
    , exportFolder_(std::move(exportFolder))
    , programFolder_(std::move(programFolder))
    , links_(std::move(links))
    , downloadRefusals_(
          [this](int device, const QString &command, const QString &data) {
              clientLink_.SendCmdToClient(device, command, data);
          },
          [this] {
              // The pointer is tested because a device may not have its download object yet.
              for (const auto &objects : devices_.objects)
                  if (objects->history && objects->history->running())
                      return true;
              return false;
          })
{}

void HistoryDownloads::WriteMsg(const QString &text)
{
    debugLog_.write(text);
}

// The callbacks keep the position by value, so it must stay the device's index in both the list
// and the objects. They also hold this object, which has to outlive the downloads.
void HistoryDownloads::SetupHistoryDownload(int position)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    HistoryDownload::Shell shell;
    shell.send = [this](int device, const QString &command, const QString &data) {
        clientLink_.SendCmdToClient(device, command, data);
    };
    shell.log = [this](const QString &line) {
        WriteMsg(line);
    };
    shell.warn = [this](const QString &line) {
        debugLog_.warn(line);
    };
    shell.sendDs = [this, position] {
        links_.sendDeviceCommand(position, 'D', 'S');
    };
    // The size is given explicitly to get one byte of value 0; built from the literal "\0" the
    // array would be empty.
    shell.abortTransfer = [this, position] {
        if (devices_.objects.at(size_t(position))->isSerial())
            links_.sendToDevice(position, QByteArray(1, '\0'), 0);
    };
    // The worker is looked up for each write. Without one the verdict comes at once, while the
    // storing pass is still inside PostRows: the rows count as lost, and the download fails after
    // its last line is read.
    shell.post = [this](DatabaseWrite write) {
        if (DatabaseWorker *database = links_.historyDatabase()) {
            database->post(std::move(write));
        } else {
            debugLog_.warn(QStringLiteral("%1: not written: no database").arg(write.what));
            write.done(false);
        }
    };
    shell.ended = [this] {
        downloadRefusals_.DownloadEnded();
    };
    // The name is checked before the folder is made, so a bad name leaves nothing behind. The
    // error pointer is written without a test and must not be null.
    shell.exportPath = [this](const QString &name, QString *error) -> std::optional<QString> {
        const QString folder = ExportFolder();
        const std::optional<QString> path = exportFilePath(folder, name);
        if (!path) {
            *error = QStringLiteral("'%1' is not a file name").arg(name);
            return std::nullopt;
        }
        // The export folder itself may be made, nothing above or below it.
        if (!QDir(folder).exists() && !QDir().mkdir(folder)) {
            *error = QStringLiteral("%1 cannot be created").arg(folder);
            return std::nullopt;
        }
        return path;
    };
    objects.history = std::make_unique<HistoryDownload>(position, devices_.list, *objects.tiTimeout,
                                                        std::move(shell));
}

QString HistoryDownloads::ExportFolder() const
{
    if (!exportFolder_.isEmpty())
        return exportFolder_;
    return QDir(programFolder_).filePath(QStringLiteral("Export"));
}

// A negative position means all devices; one past the end matches none and nothing happens.
void HistoryDownloads::StartDownload(int position, const std::optional<QString> &fileName)
{
    // A download of every device writes no file, whatever name came with it.
    const QString requested = position >= 0 ? fileName.value_or(QString()) : QString();
    // Three outcomes: an empty string means the database, a name means a file, and no value means
    // the requested name cannot be used.
    const std::optional<QString> name =
        requested.isEmpty() ? std::optional<QString>(QString()) : clientFileName(requested);
    for (int i = 0; i < devices_.list.Count(); ++i) {
        if (position >= 0 && i != position)
            continue;
        WriteMsg(QStringLiteral("StartDownload ID:%1").arg(position));
        HistoryDownload &history = *devices_.objects.at(size_t(i))->history;
        const int key = int(devices_.list[i].VeridaneID.integer().value_or(0));
        // Tested before the record is touched, since a start would clear the lines of a download
        // still running. A refusal skips this device and the loop goes on with the next.
        if (devices_.DeviceBusy(i) || history.running()) {
            WriteMsg(QStringLiteral("StartDownload ID:%1: refused while a transfer runs").arg(i));
            downloadRefusals_.Refuse(i, ServiceTexts::deviceBusy(key));
            continue;
        }
        if (!name) {
            WriteMsg(QStringLiteral("StartDownload ID:%1: '%2' is not a file name")
                         .arg(i)
                         .arg(requested));
            downloadRefusals_.Refuse(i, HistoryTexts::invalidFileName(requested, key));
            continue;
        }
        // The download changes this copy, and the list learns of it through SetVeridane; without
        // that call HistoryDownload would later read the old Download flag and file name.
        service::RVeridane device = devices_.list[i];
        history.StartDownload(device, *name, !name->isEmpty());
        devices_.list.SetVeridane(i, device);
    }
}
