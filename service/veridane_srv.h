#pragma once

#include "platform/firebird/connection_params.h"
#include "platform/settings/settings.h"
#include "service/come_go_log.h"
#include "service/database_worker.h"
#include "service/debug_log.h"
#include "service/device_configuration.h"
#include "service/device_links.h"
#include "service/device_objects.h"
#include "service/device_protocol.h"
#include "service/emoncms_export.h"
#include "service/epoll_socket_set.h"
#include "service/history_downloads.h"
#include "service/kept_messages.h"
#include "service/secret_mask.h"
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
#include <QHash>
#include <QObject>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class SecretBox;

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
};

// The service module: owns every timer, the database connection, the device lists and the
// device link objects. Everything runs in the main thread.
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

    // Logging.
    void WriteMsg(const QString &text);
    // The same, with the text made by make() only when someone receives debug lines: for the
    // lines of every received line and every report.
    template<typename Make>
    requires std::invocable<Make &>
    void WriteMsgIfWanted(Make &&make) { debugLog_.write(std::forward<Make>(make)); }
    void AddLogging(const QString &text) { database_.AddLogging(text); }
    void WriteDebugInfo(const QString &prefix, const QStringList &sql);
    void WriteDebugInfo(const QString &prefix, const QString &sql);
    void WriteDebugInfoModified(const QString &prefix, const QString &a, const QString &b);

    // Every message of the service goes out through the client link's SendCmdToClient.
    ServiceClientLink &ClientLink() { return clientLink_; }

    // Device work the clients ask for. Each checks that the device is free and refuses
    // otherwise; the settings transfers and the history downloads are units of their own.
    SettingsTransfers &Transfers() { return transfers_; }
    HistoryDownloads &Histories() { return histories_; }

    ServiceLanguage &Language() { return language_; }

    bool StoreMsgToMemo() const { return meMsg_.isStoring(); }
    void SetStoreMsgToMemo(bool on) { meMsg_.setStoring(on); }
    KeptMessages &meMsg() { return meMsg_; }

    const TVeridanesList<service::RVeridane> &VeridaneList() const { return devices_.list; }
    const service::TVeridanesComponentsList &VeridaneComponentsList() const
    {
        return devices_.components;
    }
    const ServiceOptions &Options() const { return options_; }
    bool DatabaseOpen() const { return database_.DatabaseOpen(); }
    // Null until the service started with a database file.
    DatabaseWorker *Database() const { return database_.Database(); }
    DatabaseWorker *HistoryDatabase() const { return database_.HistoryDatabase(); }
    QTimer &tiMonitoring() { return tiMonitoring_; }
    const EmoncmsExporter &Emoncms() const { return emoncms_; }
    QString DatabaseFile() const { return database_.DatabaseFile(); }
    const ServiceEnvironment &Environment() const { return env_; }

    QTimer &tiStartup() { return tiStartup_; }

    ServiceMailing &Mails() { return mails_; }
    DeviceProtocol &Protocol() { return protocol_; }

    // The device links: the serial ports and TCP connections of the loaded devices.
    DeviceLinks &Links() { return links_; }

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
    void DoShutdown();

    void SetupDatabaseParameters();
    void BeginCreateProperties();
    void FinishCreateProperties(const std::optional<ConfigurationRows> &rows, const QString &error);
    void ReadProgramProperties(const fb::Rows &rows);
    void AddDevice(const DeviceRow &row, const fb::Rows &inputRows);
    void CreateLinkObjects(const DeviceRow &row, DeviceObjects &objects,
                           service::RVeridaneComponents &components);
    void ConnectDevice(int position);
    void FreeDevice(int position);
    void Suspend();
    void Resume();
    void SaveKeptMessagesAtShutdown();
    QString ExceptionFolder() const;

    ServiceEnvironment env_;
    // Bumped by every load and clear: a load whose rows come back later is not applied.
    quint64 configurationLoad_ = 0;
    std::unique_ptr<SecretBox> secrets_;
    QString secretsProblem_;

    KeptMessages meMsg_;
    SecretMask secretMask_;
    DebugLog debugLog_{meMsg_, secretMask_};
    ServiceDatabase database_{debugLog_, env_.programFolder, env_.computerName};
    ServiceOptions options_;

    // The TCP device links' sockets; before the link objects, which leave it when they go.
    EpollSocketSet deviceSockets_;
    ServiceDevices devices_;

    QTimer tiStartup_;
    QTimer tiMonitoring_;
    ServiceMailing mails_{options_, devices_.list, env_.settings.mailCaFile};

    ServiceClientLink clientLink_{
        devices_.list, debugLog_, meMsg_, ExceptionFolder(),
        ClientLinkRequests{[this] { CreateProperties(); }, [this] { ClearProperty(); },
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

    DeviceProtocolLinks ProtocolLinks();
    DeviceProtocol protocol_{devices_, debugLog_, clientLink_, mails_, options_, ProtocolLinks()};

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
