#pragma once

#include "service/core/download_refusals.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class DatabaseWorker;
class DebugLog;
class ServiceClientLink;
struct ServiceDevices;

// What a history download needs of the device links and the database.
struct HistoryDownloadLinks
{
    // Queues "first" and "second" on the device's command queue; may throw.
    std::function<bool(int position, char first, char second)> sendDeviceCommand;
    // Queues bytes behind what is queued, with a pause after them; may throw.
    std::function<void(int position, const QByteArray &bytes, int pauseAfterMs)> sendToDevice;
    // The history rows' own attachment; null without a database.
    std::function<DatabaseWorker *()> historyDatabase;
};

// The service's history downloads: one HistoryDownload per device, started by the clients'
// "StartDownload" and "StartDownloadToFile", and the answers to the requests it refuses.
class HistoryDownloads
{
public:
    // `exportFolder`: the configured folder of downloads to file; empty: "Export" in
    // `programFolder`.
    HistoryDownloads(ServiceDevices &devices, DebugLog &debugLog, ServiceClientLink &clientLink,
                     QString exportFolder, QString programFolder, HistoryDownloadLinks links);

    // Gives the device at `position` its download; its link objects exist already.
    void SetupHistoryDownload(int position);
    QString ExportFolder() const;
    // Refuses on a busy device, or for a name that is no name, and starts otherwise; -1: every
    // device, into the database. `fileName`: the name the client sent; only its name part is
    // used.
    void StartDownload(int position, const std::optional<QString> &fileName);

private:
    void WriteMsg(const QString &text);

    ServiceDevices &devices_;
    DebugLog &debugLog_;
    ServiceClientLink &clientLink_;
    QString exportFolder_;
    QString programFolder_;
    HistoryDownloadLinks links_;
    DownloadRefusals downloadRefusals_;
};
