#pragma once

#include "platform/settings/settings.h"
#include "service/core/configuration_reload.h"
#include "service/core/secret_mask.h"
#include "service/debug_log.h"
#include "service/device_configuration.h"
#include "service/device_links.h"
#include "service/device_objects.h"
#include "service/device_protocol.h"
#include "service/emoncms_export.h"
#include "service/epoll_socket_set.h"
#include "service/history_downloads.h"
#include "service/kept_messages.h"
#include "service/program_properties.h"
#include "service/sensor_units.h"
#include "service/service_client_link.h"
#include "service/service_database.h"
#include "service/service_devices.h"
#include "service/service_language.h"
#include "service/service_mailing.h"
#include "service/service_options.h"
#include "service/settings_transfers.h"
#include "service/value_recorder.h"
#include "shared/service_records.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// What the service module learns from its start: the program folder, its settings, the
// command-line switch "Offline" and the computer name.
struct ServiceEnvironment
{
    QString programFolder;
    // The service program itself; empty: no check of its language file at start.
    QString programFile;
    VeridaneSettings settings;
    bool offline = false;
    QString computerName;

    // Where the kept messages and the link traces go.
    QString ExceptionFolder() const;
};

// The service module's composition root: it owns the device records and the units that serve
// them, wires the units to each other, and carries out start, stop, suspend, resume and the
// loading of the configuration. Everything runs in the main thread.
class TVeriDane_Srv : public QObject
{
    Q_OBJECT

public:
    explicit TVeriDane_Srv(ServiceEnvironment environment, QObject *parent = nullptr);
    ~TVeriDane_Srv() override;

    // Requests of the service host.
    void ServiceStart();
    void ServiceStop();
    void ServiceShutdown();
    // Power events: 4 and 5 suspend, 6, 7 and 8 resume, any other a power status change.
    void PowerEvent(int code);

    // Configuration. CreateProperties reads the tables on the database worker and goes on when
    // the rows are back; CheckProperty appends the devices and options of the rows read.
    void CreateProperties();
    void CheckProperty(const ConfigurationRows &rows);
    void ClearProperty();
    // A client's "ClearProperty": the devices go once the database answers, so that a reload
    // while it is away or silent leaves the monitoring running.
    void RequestClearProperty();

    void WriteMsg(const QString &text) { debugLog_.write(text); }

    // The state and the units, for the host and for tests that drive one unit inside the whole
    // service.
    const TVeridanesList<service::RVeridane> &VeridaneList() const { return devices_.list; }
    const service::TVeridanesComponentsList &VeridaneComponentsList() const
    {
        return devices_.components;
    }
    const ServiceOptions &Options() const { return options_; }
    KeptMessages &meMsg() { return meMsg_; }
    QTimer &tiStartup() { return tiStartup_; }
    QTimer &tiMonitoring() { return tiMonitoring_; }
    static constexpr std::chrono::milliseconds reloadRetry{10000};
    ServiceDatabase &Database() { return database_; }
    // Every message of the service goes out through the client link's SendCmdToClient.
    ServiceClientLink &ClientLink() { return clientLink_; }
    ServiceLanguage &Language() { return language_; }
    ServiceMailing &Mails() { return mails_; }
    DeviceLinks &Links() { return links_; }
    DeviceProtocol &Protocol() { return protocol_; }
    HistoryDownloads &Histories() { return histories_; }

signals:
    // The suspend was handled: the database is closed, the machine may sleep.
    void suspendHandled();
    // The stop sequence ended.
    void stopped();
    // A load of the configuration ended: with the devices linked, or (false) without the
    // database's rows.
    void propertiesLoaded(bool loaded);

private:
    void tiStartupTimer();
    // Several database files and none chosen: no device work, and every client is told why.
    void StayWithoutDatabase(const QStringList &files);
    void DoShutdown();

    void SetupDatabaseParameters();
    // The debug lines and the LOGGING row of a load.
    void AnnounceLoad();
    void ReadAndApplyConfiguration(ConfigurationReload::Goal goal);
    // Rows read: the devices are cleared, or replaced and linked. None: the devices in hand stay
    // and the rows are read again after reloadRetry.
    void ApplyConfiguration(const std::optional<ConfigurationRows> &rows, const QString &error);
    void LoadConfiguration(const ConfigurationRows &rows);
    void StartServiceTimers();
    void AddDevice(const DeviceRow &row, const fb::Rows &inputRows);
    void CreateLinkObjects(const DeviceRow &row, DeviceObjects &objects,
                           service::RVeridaneComponents &components);
    void ConnectDevice(int position);
    void FreeDevice(int position);
    void Suspend();
    void Resume();

    ServiceEnvironment env_;
    // A load whose rows come back after a newer load or a clear is not applied.
    ConfigurationReload reload_;

    KeptMessages meMsg_;
    SecretMask secretMask_;
    DebugLog debugLog_{meMsg_, secretMask_};
    ServiceDatabase database_{debugLog_, env_.programFolder, env_.computerName};
    ServiceOptions options_;
    ProgramProperties programProperties_{options_, secretMask_, debugLog_};

    // The TCP device links' sockets; before the link objects, which leave it when they go.
    EpollSocketSet deviceSockets_;
    ServiceDevices devices_;

    QTimer tiStartup_;
    QTimer tiMonitoring_;
    QTimer tiReloadRetry_;
    ServiceMailing mails_{options_, devices_.list, env_.settings.mailCaFile};

    ServiceClientLink clientLink_{
        devices_.list, debugLog_, meMsg_, env_.ExceptionFolder(),
        ClientLinkRequests{[this] { CreateProperties(); }, [this] { RequestClearProperty(); },
                           [this](int position, const std::optional<QString> &name) {
                               histories_.StartDownload(position, name);
                           },
                           [this](int position) { protocol_.ClearMemory(position); },
                           [this](const QString &command, int key, const QString &snapshotTime) {
                               transfers_.RequestSettingsTransfer(command, key, snapshotTime);
                           },
                           [this](const QString &code) {
                               language_.SwitchLanguage(code);
                               language_.StoreLanguage(code);
                           }}};

    DeviceLinks links_{
        devices_,
        debugLog_,
        clientLink_,
        mails_,
        env_.offline,
        DeviceLinkEvents{
            [this](service::RVeridane &device, int position, bool lineFlag, const QString &text) {
                protocol_.HandleReceivedText(device, position, lineFlag, text);
            },
            [this](int position, service::RVeridane &device) {
                sensorUnits_.OzoneTcpData(position, device);
            },
            [this](int position, service::RVeridane &device) {
                sensorUnits_.OzoneSerialData(position, device);
            },
            [this](int position, service::RVeridane &device) {
                transfers_.TakeTransferChunks(position, device);
            },
            [this](int position) { transfers_.TimeoutUpload(position); },
            [this](int deviceKey, int input, bool come, int type) {
                database_.LoggingSensor(deviceKey, input, come, type);
            }}};

    SensorUnits sensorUnits_{
        devices_, debugLog_, clientLink_, mails_,
        SensorUnitLinks{
            [this](int position, const QByteArray &bytes) {
                return links_.WriteToLink(position, bytes);
            },
            [this](service::RVeridane &device) { links_.SetOnline(device); },
            [this](service::RVeridane &device) { links_.SetOffline(device); },
            [this](service::RVeridane &device, int position, bool lineFlag, const QString &text) {
                protocol_.HandleReceivedText(device, position, lineFlag, text);
            }}};

    DeviceProtocol protocol_{
        devices_,
        debugLog_,
        clientLink_,
        mails_,
        options_,
        DeviceProtocolLinks{
            [this](int position, char first, char second) {
                return links_.SendDeviceCommand(position, first, second);
            },
            [this](int position, const QByteArray &bytes, int pauseAfterMs) {
                links_.SendToDevice(position, bytes, pauseAfterMs);
            },
            [this](int position) { links_.RestartWatchdog(position); },
            [this](service::RVeridane &device) { links_.SetOnline(device); },
            [this] { links_.ResumePendingReads(); },
            [this](service::RVeridane &device, int position, bool lineFlag, const QString &text) {
                transfers_.HandleTransferText(device, position, lineFlag, text);
            },
            [this](int position) { transfers_.StartPendingUpload(position); },
            [this](int deviceKey, int input, bool come, int type) {
                database_.LoggingSensor(deviceKey, input, come, type);
            }}};

    ServiceLanguage language_{env_.programFolder};
    bool started_ = false;
    SettingsTransfers transfers_{
        devices_, debugLog_, clientLink_,
        SettingsTransferLinks{
            [this](int position, char first, char second) {
                return links_.SendDeviceCommand(position, first, second);
            },
            [this](int position, const QByteArray &bytes) {
                return links_.WriteToLink(position, bytes);
            },
            [this](int position, const QByteArray &marker) {
                links_.SetEndOfLineMarker(position, marker);
            },
            [this](service::RVeridane &device, int position, bool lineFlag, const QString &text) {
                protocol_.HandleReceivedText(device, position, lineFlag, text);
            },
            [this] {
                return database_.Database();
            }}};
    HistoryDownloads histories_{
        devices_,
        debugLog_,
        clientLink_,
        env_.settings.exportFolder,
        env_.programFolder,
        HistoryDownloadLinks{[this](int position, char first, char second) {
                                 return links_.SendDeviceCommand(position, first, second);
                             },
                             [this](int position, const QByteArray &bytes, int pauseAfterMs) {
                                 links_.SendToDevice(position, bytes, pauseAfterMs);
                             },
                             [this] {
                                 return database_.HistoryDatabase();
                             }}};
    ValueRecorder recorder_;
    EmoncmsExporter emoncms_;
};
