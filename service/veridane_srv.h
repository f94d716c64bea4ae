#pragma once

#include "platform/firebird/connection_params.h"
#include "platform/settings/settings.h"
#include "service/come_go_log.h"
#include "service/database_worker.h"
#include "service/debug_log.h"
#include "service/device_configuration.h"
#include "service/device_objects.h"
#include "service/emoncms_export.h"
#include "service/epoll_socket_set.h"
#include "service/history_downloads.h"
#include "service/kept_messages.h"
#include "service/received_line_limit.h"
#include "service/secret_mask.h"
#include "service/service_client_link.h"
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

class QNetworkReply;
class ReplyLimit;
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
    void AddLogging(const QString &text);
    void WriteDebugInfo(const QString &prefix, const QStringList &sql);
    void WriteDebugInfo(const QString &prefix, const QString &sql);
    void WriteDebugInfoModified(const QString &prefix, const QString &a, const QString &b);

    // Every message of the service goes out through the client link's SendCmdToClient.
    ServiceClientLink &ClientLink() { return clientLink_; }

    // Device work the clients ask for. Each checks that the device is free and refuses
    // otherwise; the settings transfers and the history downloads are units of their own.
    void ClearMemory(int position);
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
    bool DatabaseOpen() const;
    // Null until the service started with a database file.
    DatabaseWorker *Database() const { return dbWorker_.get(); }
    DatabaseWorker *HistoryDatabase() const { return historyDb_.get(); }
    QTimer &tiMonitoring() { return tiMonitoring_; }
    const EmoncmsExporter &Emoncms() const { return emoncms_; }
    QString DatabaseFile() const { return databaseFile_; }
    const ServiceEnvironment &Environment() const { return env_; }

    QTimer &tiStartup() { return tiStartup_; }

    ServiceMailing &Mails() { return mails_; }

    // Device links. Each handler names its device by its list position.
    void ApdComPortTriggerAvail(int position);
    void ApdComPortPortOpen(int position);
    void ApdComPortPortClose(int position);
    void ipwIPPortDataIn(int position, const QString &text, const QByteArray &bytes,
                         bool endOfLine);
    void ipwIPPortConnected(int position, int statusCode, const QString &description);
    void ipwIPPortDisconnected(int position, int statusCode, const QString &description);
    void ipwIPPortError(int position, int errorCode, const QString &description);
    void ReconnectTimer(int position);
    void tiCheckReceivingDataTimer(int position);
    // Change the record only; the caller writes it back.
    void SetOnline(service::RVeridane &device);
    void SetOffline(service::RVeridane &device);
    // Queues "first", the device's SendTimeout, then "second"; false when the same command
    // waits already (it goes out once). Throws std::runtime_error when the link or its full
    // queue cannot take it now.
    bool SendDeviceCommand(int position, char first, char second);
    // Queues bytes for the device behind what is already queued, with a pause after them;
    // throws std::runtime_error when the queue is full.
    void SendToDevice(int position, const QByteArray &bytes, int pauseAfterMs = 0);
    // CR LF, empty, or the byte 6; takes effect from the next piece of received text.
    void SetEndOfLineMarker(int position, const QByteArray &marker);

    // Device text protocol.
    void HandleReceivedText(service::RVeridane &device, int position, bool lineFlag,
                            const QString &text);
    void tiCheckReceivedTextTimer();
    void CheckFirmware(const QString &text, service::RVeridane &device);
    // Sensor units: the poll, the climate unit's answer and the ozone sensor's replies.
    void CorvikUpdateTimer(int position);
    void OzoneTcpData(int position, service::RVeridane &device);
    void OzoneSerialData(int position, service::RVeridane &device);
    void tiHoursTimer();

    // Value evaluation and the come and go log.
    void SetVeridaneValues(service::RVeridane &device, const QString &line);
    void LoggingSensor(int deviceKey, int input, bool come, int type);

signals:
    // The suspend was handled: the database is closed, the machine may sleep.
    void suspendHandled();
    // The stop sequence ended.
    void stopped();
    // A load of the configuration ended: with the devices linked, or (false) without the
    // database's rows.
    void propertiesLoaded(bool loaded);

private:
    void ConnectLinkSignals(int position);
    void ConnectSensorUnit(int position);
    void CorvikAnswer(int position, QNetworkReply &reply, const ReplyLimit &limit);
    void OzoneTcpReply(int position);
    void FeedSensorLines(int position, service::RVeridane &device, const QStringList &lines);
    void SensorUnitOnline(int position, service::RVeridane &device);
    void ConnectTcpLink(int position);
    void ReadTcpLink(int position);
    void TcpSocketError(int position, QAbstractSocket::SocketError error);
    void TcpConnectTimedOut(int position);
    void SerialPortError(int position, QSerialPort::SerialPortError error);
    void OpenSerialLink(int position);
    void TakeSerialLines(int position, service::RVeridane &device);
    void ReopenLink(int position);
    bool WriteToLink(int position, const QByteArray &bytes);
    void LinkWriteFailed(int position);
    void RestartWatchdog(int position);
    void DropDeviceQueues(int position);
    void ResumePendingReads();
    // Handles a share of the device's queued lines; true when lines are left for the next pass.
    bool ProcessQueuedLines(int position, ReceivedLineLimit::Clock::time_point now);
    void TakeOffline(int position, service::RVeridane &device);

    void tiStartupTimer();
    void DoShutdown();

    void SetupDatabaseParameters();
    void SetupDatabaseWorker(const fb::ConnectionParams &params);
    // Queues a row for the database worker; without a database it is only logged.
    void PostDatabaseWrite(DatabaseWrite write);
    using ConfigurationRead = std::function<void(std::optional<ConfigurationRows> rows, bool opened,
                                                 const QString &error)>;
    // `opened`: the database could be opened, whatever became of the reading.
    void ReadConfiguration(ConfigurationRead done);
    void BeginCreateProperties();
    void FinishCreateProperties(const std::optional<ConfigurationRows> &rows, const QString &error);
    // Writes what is still queued, within a bound, and ends the database worker.
    void StopDatabase();
    // How long the queued rows may still go out when the service stops; systemd waits longer.
    static constexpr std::chrono::milliseconds stopGrace{5000};
    void ReadProgramProperties(const fb::Rows &rows);
    void AddDevice(const DeviceRow &row, const fb::Rows &inputRows);
    void CreateLinkObjects(const DeviceRow &row, DeviceObjects &objects,
                           service::RVeridaneComponents &components);
    void ConnectDevice(int position);
    // Opens the device's link unless "Offline" is given, as at the first connect and on
    // resume; the reconnect timer takes over when it did not connect.
    void OpenLink(int position, const QString &tcpLine, const QString &serialLine);
    bool OpenSerialPort(DeviceObjects &objects);
    void FreeDevice(int position);
    void Suspend();
    void Resume();
    void SaveKeptMessagesAtShutdown();
    QString ExceptionFolder() const;

    ServiceEnvironment env_;
    std::unique_ptr<DatabaseWorker> dbWorker_;
    // History rows: their own attachment, a commit per portion.
    std::unique_ptr<DatabaseWorker> historyDb_;
    // Bumped by every load and clear: a load whose rows come back later is not applied.
    quint64 configurationLoad_ = 0;
    QString databaseFile_;
    std::unique_ptr<SecretBox> secrets_;
    QString secretsProblem_;

    KeptMessages meMsg_;
    SecretMask secretMask_;
    DebugLog debugLog_{meMsg_, secretMask_};
    ServiceOptions options_;

    // The TCP device links' sockets; before the link objects, which leave it when they go.
    EpollSocketSet deviceSockets_;
    ServiceDevices devices_;

    QTimer tiStartup_;
    QTimer tiHours_;
    QTimer tiCheckReceivedText_;
    QTimer tiMonitoring_;
    ServiceMailing mails_{options_, devices_.list, env_.settings.mailCaFile};

    ServiceClientLink clientLink_{
        devices_.list, debugLog_, meMsg_, ExceptionFolder(),
        ClientLinkRequests{[this] { CreateProperties(); }, [this] { ClearProperty(); },
                           [this](int position, const std::optional<QString> &name) {
                               histories_.StartDownload(position, name);
                           },
                           [this](int position) { ClearMemory(position); },
                           [this](const QString &command, int key, const QString &snapshotTime) {
                               transfers_.RequestSettingsTransfer(command, key, snapshotTime);
                           },
                           [this](const QString &code) {
                               language_.SwitchLanguage(code);
                               language_.StoreLanguage(code);
                           }}};

    ServiceLanguage language_{env_.programFolder};
    bool started_ = false;
    // The time of the running line pass, invalid outside it.
    QDateTime passTime_;
    ComeGoLog comeGoLog_;
    SettingsTransfers transfers_{
        devices_, debugLog_, clientLink_,
        SettingsTransferLinks{
            [this](int position, char first, char second) {
                return SendDeviceCommand(position, first, second);
            },
            [this](int position, const QByteArray &bytes) { return WriteToLink(position, bytes); },
            [this](int position, const QByteArray &marker) {
                SetEndOfLineMarker(position, marker);
            },
            [this](service::RVeridane &device, int position, bool lineFlag, const QString &text) {
                HandleReceivedText(device, position, lineFlag, text);
            },
            [this] {
                return dbWorker_.get();
            }}};
    HistoryDownloads histories_{
        devices_,
        debugLog_,
        clientLink_,
        env_.settings.exportFolder,
        env_.programFolder,
        HistoryDownloadLinks{[this](int position, char first, char second) {
                                 return SendDeviceCommand(position, first, second);
                             },
                             [this](int position, const QByteArray &bytes, int pauseAfterMs) {
                                 SendToDevice(position, bytes, pauseAfterMs);
                             },
                             [this] {
                                 return historyDb_.get();
                             }}};
    ValueRecorder recorder_;
    EmoncmsExporter emoncms_;
};
