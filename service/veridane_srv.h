#pragma once

#include "platform/firebird/database.h"
#include "platform/settings/settings.h"
#include "service/client_text.h"
#include "service/device_objects.h"
#include "service/kept_messages.h"
#include "service/secret_mask.h"
#include "service/service_options.h"
#include "shared/service_records.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QTranslator>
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

    // Configuration.
    void CreateProperties();
    void CheckProperty();
    void ClearProperty();

    // Logging.
    void WriteMsg(const QString &text);
    void AddLogging(const QString &text);
    void WriteDebugInfo(const QString &prefix, const QStringList &sql);
    void WriteDebugInfo(const QString &prefix, const QString &sql);
    void WriteDebugInfoModified(const QString &prefix, const QString &a, const QString &b);

    // Client link: every message of the service goes out through SendCmdToClient.
    void SendCmdToClient(int device, const QString &command, const QString &data);
    void TcpMsgServerMsgConnect(const QString &remoteIP);
    // `connection` tells the client's connections apart: each has its own unfinished text.
    void TcpMsgServerMsgData(const QString &msg, const QString &remoteIP,
                             const QString &connection);
    void TcpMsgServerMsgDisconnect(const QString &remoteIP, const QString &connection);
    void TcpMsgServerMsgError(const QString &remoteIP, const QString &error);
    void OnlineSnapshot(const QString &remoteIP);

    // Device work the clients ask for. Each checks that the device is free and refuses
    // otherwise; the transfers answer true when they started.
    void StartDownload(int position, const std::optional<QString> &fileName);
    void ClearMemory(int position);
    bool StartConfigDownload(int position);
    bool StartConfigUpload(int position, const QByteArray &controlData,
                           const QByteArray &socketData);

    // Language: "DE" is built in; other codes load Language/veridane_service_<code>.qm.
    void SwitchLanguage(const QString &code);
    QString CurrentLanguage() const { return currentLanguage_; }

    bool StoreMsgToMemo() const { return meMsg_.isStoring(); }
    void SetStoreMsgToMemo(bool on) { meMsg_.setStoring(on); }
    KeptMessages &meMsg() { return meMsg_; }

    const TVeridanesList<service::RVeridane> &VeridaneList() const { return veridaneList_; }
    const service::TVeridanesComponentsList &VeridaneComponentsList() const
    {
        return componentsList_;
    }
    const ServiceOptions &Options() const { return options_; }
    bool MailSuppressed() const { return tiSuspendEMail_.isActive(); }
    bool DatabaseOpen() const;
    QString DatabaseFile() const { return databaseFile_; }
    const ServiceEnvironment &Environment() const { return env_; }

    QTimer &tiStartup() { return tiStartup_; }

signals:
    // A message for every connected client ("%d,%s,%s;").
    void clientMessage(const QString &text);
    // The suspend was handled: the database is closed, the machine may sleep.
    void suspendHandled();
    // The stop sequence ended.
    void stopped();

private:
    void InterpretClientMessage(const QString &message, const QString &remoteIP);
    void RequestSettingsTransfer(const QString &command, int key, const QStringList &fields);
    void RefuseSettingsTransfer(const QString &text);
    void StoreLanguage(const QString &code);
    void SaveMemo(const QString &name);
    // A transfer or history download runs on the device: no other device work may start.
    bool DeviceBusy(int position) const;

    void tiStartupTimer();
    void tiSuspendEMailTimer();
    void DoShutdown();
    void OpenMailSuppressionWindow();

    void SetupDatabaseParameters();
    void ReadProgramProperties(fb::Transaction &transaction);
    void AddDevice(const struct DeviceRow &row, fb::Transaction &transaction);
    void CreateLinkObjects(const struct DeviceRow &row, DeviceObjects &objects,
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
    std::optional<fb::Database> fdConnection_;
    QString databaseFile_;
    std::unique_ptr<SecretBox> secrets_;
    QString secretsProblem_;

    KeptMessages meMsg_;
    SecretMask secretMask_;
    ServiceOptions options_;
    std::array<bool, 5> DailySent_{};

    TVeridanesList<service::RVeridane> veridaneList_;
    service::TVeridanesComponentsList componentsList_;
    std::vector<std::unique_ptr<DeviceObjects>> deviceObjects_;

    QTimer tiStartup_;
    QTimer tiSecond_;
    QTimer tiSuspendEMail_;
    QTimer tiHours_;
    QTimer tiCheckReceivedText_;
    QTimer tiMonitoring_;

    QHash<QString, ClientTextBuffer> TCPReceivedStr_;

    QTranslator translator_;
    QString currentLanguage_;
    bool languageFolderExists_ = false;
    bool started_ = false;
};
