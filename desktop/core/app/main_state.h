#pragma once

#include "desktop/core/app/debug_trace.h"
#include "desktop/core/devices/device_load.h"
#include "desktop/core/devices/device_reload.h"
#include "desktop/core/devices/veridanes_data_source.h"
#include "desktop/core/link/receive_pipeline.h"
#include "desktop/core/link/tcp_msg_client.h"
#include "platform/firebird/connection_params.h"
#include "platform/settings/settings.h"
#include "shared/desktop_records.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class SecretBox;

namespace desktop {

class TMessageDispatcher;
class ServiceMessenger;

// The main window's state without widgets: the device list, the message link with its receive
// pipeline and dispatcher, the three grid data sources over the list, the debug trace and the
// options the window reads. The widgets bind to the data sources and to the signals of the
// link status and the dispatcher.
class TMainState : public QObject
{
    Q_OBJECT

public:
    TMainState(QString programFolder, VeridaneSettings settings, QObject *parent = nullptr);
    // Shutdown order: the message client is closed, the receive thread stopped, then the data
    // sources, the dispatcher and the device list go.
    ~TMainState() override;

    const QString &programFolder() const { return programFolder_; }
    const VeridaneSettings &settings() const { return settings_; }

    TVeridanesList<RVeridane> &VeridaneList() { return VeridaneList_; }
    TTCPMsgClient &TCPMsgClient() { return *client_; }
    TReceivePipeline &pipeline() { return *pipeline_; }
    TLinkStatus &linkStatus() { return pipeline_->LinkStatus(); }
    TMessageDispatcher &dispatcher() { return *dispatcher_; }
    ServiceMessenger &messenger() { return *messenger_; }
    TDebugTrace &trace() { return trace_; }
    MainWindowOptions &options() { return options_; }
    // The installation key for protected options; null when the key file is missing.
    const SecretBox *secrets() const { return secrets_.get(); }

    // Table view, card view and overview.
    TVeridanesDataSource &VeridanesDataSource() { return *dataSources_[0]; }
    TVeridanesDataSource &VeridanesDataSource2() { return *dataSources_[1]; }
    TVeridanesDataSource &VeridanesDataSource3() { return *dataSources_[2]; }

    // Host of the message link ("localhost" unless the program runs from a share).
    void setHost(const QString &host);
    // The database the devices are loaded from.
    void setDatabase(const fb::ConnectionParams &params) { database_ = params; }
    const std::optional<fb::ConnectionParams> &database() const { return database_; }

    // False while the database is not the service's: the service's device messages are not
    // applied to the list and device commands are not sent.
    void setServiceDevicesShown(bool shown) { serviceDevicesShown_ = shown; }
    bool serviceDevicesShown() const { return serviceDevicesShown_; }

    void AddDebugMessage(const QString &text);
    // "Send to Service, " and the text in the trace, then the text to the link; whether it
    // went out.
    bool SendMessage(const QString &TxtMsg);

    // As SendMessage; without a link the text goes out once the link opens (each text once).
    void SendWhenLinkOpen(const QString &TxtMsg);

    // Fills the list from the database (callers start from an empty list), refreshes the data
    // sources when the list changed, then sends what the loader asks for ("-1,CheckProperty,;"),
    // also after a failure, when the link opens if it is not open yet. The menus' entries are in
    // the result.
    LoadDevicesResult LoadDevices();
    // Empties the list and tells the service ("-1,ClearProperty,;").
    void ClearDevices();
    // After the options changed: the service drops its devices ("-1,ClearProperty,;") and both
    // read them again. A list read in full replaces the shown one (DevicesRead of the reload);
    // when the database cannot be read the devices shown stay and the read is retried.
    LoadDevicesResult ReloadDevices();
    TDeviceReload &deviceReload() { return *reload_; }
    void RefreshDataSourcesIfModified();

    // Starts the receive thread and opens the link; a failure is retried every 15 s.
    void ConnectLink();

    // A download request went out for the position (-1: all devices).
    void noteDownloadRequest(int position);

private:
    void sendWaitingForLink();
    LoadDevicesResult readDevices(TVeridanesList<RVeridane> &list, MainWindowOptions &options);

    const QString programFolder_;
    const VeridaneSettings settings_;
    std::optional<fb::ConnectionParams> database_;
    std::unique_ptr<SecretBox> secrets_;
    TDebugTrace trace_;
    MainWindowOptions options_;
    // Declared before everything that refers to it: destroyed last.
    TVeridanesList<RVeridane> VeridaneList_;
    std::unique_ptr<TTCPMsgClient> client_;
    std::unique_ptr<TMessageDispatcher> dispatcher_;
    std::unique_ptr<TReceivePipeline> pipeline_;
    std::unique_ptr<ServiceMessenger> messenger_;
    std::unique_ptr<TVeridanesDataSource> dataSources_[3];
    std::unique_ptr<TDeviceReload> reload_;
    QStringList waitingForLink_;
    bool serviceDevicesShown_ = true;
};

} // namespace desktop
