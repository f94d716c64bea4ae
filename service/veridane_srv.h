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
#include "service/download_refusals.h"
#include "service/emoncms_export.h"
#include "service/epoll_socket_set.h"
#include "service/kept_messages.h"
#include "service/secret_mask.h"
#include "service/sensor_units.h"
#include "service/service_client_link.h"
#include "service/service_database.h"
#include "service/service_devices.h"
#include "service/service_language.h"
#include "service/service_mailing.h"
#include "service/service_options.h"
#include "service/settings_transfer.h"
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
    // otherwise; the transfers answer why they did not start, or nothing. `fileName`: the name
    // the client sent; only its name part is used.
    void StartDownload(int position, const std::optional<QString> &fileName);
    std::optional<QString> StartConfigDownload(int position);
    std::optional<QString> StartConfigUpload(int position, const QByteArray &controlData,
                                             const QByteArray &socketData);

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

    // Settings transfer: the texts of a running transfer, the serial chunking, the start of the
    // upload in the line pass, and the transfer time-out.
    void HandleTransferText(service::RVeridane &device, int position, bool lineFlag,
                            const QString &text);
    void TakeTransferChunks(int position, service::RVeridane &device);
    void StartPendingUpload(int position);
    void TimeoutUpload(int position);


signals:
    // The suspend was handled: the database is closed, the machine may sleep.
    void suspendHandled();
    // The stop sequence ended.
    void stopped();
    // A load of the configuration ended: with the devices linked, or (false) without the
    // database's rows.
    void propertiesLoaded(bool loaded);

private:
    // `snapshotTime`: the stored snapshot to upload; empty for a download.
    void RequestSettingsTransfer(const QString &command, int key, const QString &snapshotTime);
    void RefuseSettingsTransfer(const QString &text);
    // The position of the device of a settings transfer, or -1 once the clients were told why
    // it cannot take one.
    int SettingsTransferDevice(const QString &command, int key);
    // `snapshot`: CONTROL_DATA and SOCKET_DATA of the snapshot to upload.
    void StartSettingsTransfer(const QString &command, int key, const fb::Row &snapshot);
    void RunTransferSteps(int position, service::RVeridane &device,
                          const settings_transfer::Steps &steps);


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
    // History download (veridane_srv_history.cpp).
    void SetupHistoryDownload(int position);
    QString ExportFolder() const;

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
                               StartDownload(position, name);
                           },
                           [this](int position) { protocol_.ClearMemory(position); },
                           [this](const QString &command, int key, const QString &snapshotTime) {
                               RequestSettingsTransfer(command, key, snapshotTime);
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
                TakeTransferChunks(position, device);
            },
            [this](int position) { TimeoutUpload(position); },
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
    DownloadRefusals downloadRefusals_{
        [this](int device, const QString &command, const QString &data) {
            clientLink_.SendCmdToClient(device, command, data);
        },
        [this] {
            for (const auto &objects : devices_.objects)
                if (objects->history && objects->history->running())
                    return true;
            return false;
        }};
    ValueRecorder recorder_;
    EmoncmsExporter emoncms_;
};
