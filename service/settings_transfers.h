#pragma once

#include "platform/firebird/statement.h"
#include "service/core/settings_transfer.h"
#include "shared/service_records.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class DatabaseWorker;
class DebugLog;
class ServiceClientLink;
struct ServiceDevices;

// What a settings transfer needs of the device links, the text protocol and the database.
struct SettingsTransferLinks
{
    // Queues "first" and "second" on the device's command queue; may throw.
    std::function<bool(int position, char first, char second)> sendDeviceCommand;
    // Bytes to the link at once; false when they did not go out.
    std::function<bool(int position, const QByteArray &bytes)> writeToLink;
    std::function<void(int position, const QByteArray &marker)> setEndOfLineMarker;
    // A piece of serial text handed on as the links hand on every received text.
    std::function<void(service::RVeridane &device, int position, bool lineFlag,
                       const QString &text)>
        receivedText;
    // Null without a database.
    std::function<DatabaseWorker *()> database;
};

// The service's settings transfers: starts one when a client asks, and carries out the steps
// of settings_transfer::SettingsTransfer on the device's link, its transfer timer, the clients
// and the database. The transfer's state lives in the device record.
class SettingsTransfers
{
public:
    SettingsTransfers(ServiceDevices &devices, DebugLog &debugLog, ServiceClientLink &clientLink,
                      SettingsTransferLinks links);

    // A client's "DownloadConfig" or "UploadConfig" for the device with the database key `key`.
    // `snapshotTime`: the stored snapshot to upload; empty for a download.
    void RequestSettingsTransfer(const QString &command, int key, const QString &snapshotTime);
    // Each answers why the transfer did not start, or nothing.
    std::optional<QString> StartConfigDownload(int position);
    std::optional<QString> StartConfigUpload(int position, const QByteArray &controlData,
                                             const QByteArray &socketData);
    // A text of the device while its transfer runs.
    void HandleTransferText(service::RVeridane &device, int position, bool lineFlag,
                            const QString &text);
    // The serial link's collected text during a transfer, cut into acknowledgements and texts.
    void TakeTransferChunks(int position, service::RVeridane &device);
    // The line pass: an upload whose device is ready starts sending.
    void StartPendingUpload(int position);
    // The device's transfer timer ran out.
    void TimeoutUpload(int position);
    // The device is unloaded: the clients hear that its running transfer ended unfinished.
    void CancelTransfer(int position);

private:
    void RefuseSettingsTransfer(const QString &text);
    // The position of the device of a settings transfer, or -1 once the clients were told why
    // it cannot take one.
    int SettingsTransferDevice(const QString &command, int key);
    // `snapshot`: CONTROL_DATA and SOCKET_DATA of the snapshot to upload.
    void StartSettingsTransfer(const QString &command, int key, const fb::Row &snapshot);
    void RunTransferSteps(int position, service::RVeridane &device,
                          const settings_transfer::Steps &steps);
    void SnapshotEndedWithoutDevice(int key, const settings_transfer::StoreSnapshot &row,
                                    bool stored);
    void WriteMsg(const QString &text);

    ServiceDevices &devices_;
    DebugLog &debugLog_;
    ServiceClientLink &clientLink_;
    SettingsTransferLinks links_;
};
