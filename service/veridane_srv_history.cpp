// The service module's side of the history download: one HistoryDownload per device, started
// by the clients' "StartDownload" and "StartDownloadToFile".

#include "service/history_file.h"
#include "service/veridane_srv.h"

#include <QDir>

// Wires one device's HistoryDownload to the service through callbacks. StartDownload dereferences
// the history of the devices it visits, so this must have run for them first. A position outside
// deviceObjects_ throws from at().
void TVeriDane_Srv::SetupHistoryDownload(int position)
{
    DeviceObjects &objects = *deviceObjects_.at(size_t(position));
    HistoryDownload::Shell shell;
    shell.send = [this](int device, const QString &command, const QString &data) {
        SendCmdToClient(device, command, data);
    };
    shell.log = [this](const QString &line) {
        WriteMsg(line);
    };
    shell.sendDs = [this, position] {
        SendDeviceCommand(position, 'D', 'S');
    };
    // The zero byte goes out only when the device has a comPort at the moment of the call;
    // otherwise nothing is sent.
    shell.abortTransfer = [this, position] {
        if (deviceObjects_.at(size_t(position))->comPort)
            SendToDevice(position, QByteArray(1, '\0'));
    };
    // historyDb_ is looked up on each call because SetupDatabaseWorker replaces the worker.
    // Without one the portion is dropped with a warning.
    shell.post = [this](DatabaseWrite write) {
        if (historyDb_)
            historyDb_->post(std::move(write));
        else
            debugLog_.warn(QStringLiteral("%1: not written: no database").arg(write.what));
    };
    // On failure the result is empty and the reason is written through error, which must therefore
    // not be null.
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
    // tiTimeout is dereferenced here, so the timer has to exist before this setup.
    objects.history = std::make_unique<HistoryDownload>(position, veridaneList_, *objects.tiTimeout,
                                                        std::move(shell));
}

QString TVeriDane_Srv::ExportFolder() const
{
    if (!env_.settings.exportFolder.isEmpty())
        return env_.settings.exportFolder;
    return QDir(env_.programFolder).filePath(QStringLiteral("Export"));
}

// A negative position addresses every device. With three devices, -1 visits 0, 1 and 2, while 1
// visits only device 1 and 5 matches none, so nothing is started or answered.
void TVeriDane_Srv::StartDownload(int position, const std::optional<QString> &fileName)
{
    for (int i = 0; i < veridaneList_.Count(); ++i) {
        if (position >= 0 && i != position)
            continue;
        WriteMsg(QStringLiteral("StartDownload ID:%1").arg(position));
        HistoryDownload &history = *deviceObjects_.at(size_t(i))->history;
        // A busy device is skipped on its own; the loop goes on with the others.
        if (DeviceBusy(i) || history.storing()) {
            WriteMsg(QStringLiteral("StartDownload ID:%1: refused while a transfer runs").arg(i));
            // The client waits for the end of the download it asked for.
            SendCmdToClient(i, QStringLiteral("Update"), QStringLiteral("DownloadFinished"));
            continue;
        }
        // The download starts on a copy of the record, which SetVeridane then puts back into the
        // list.
        service::RVeridane device = veridaneList_[i];
        const QString name = fileName.value_or(QString());
        // A missing name and an empty one count the same. The last argument is true only for a
        // named file and a single device, so a name sent with position -1 gives false.
        history.StartDownload(device, name, !name.isEmpty() && position >= 0);
        veridaneList_.SetVeridane(i, device);
    }
}
