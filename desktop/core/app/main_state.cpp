/*
 * Wires the message link, the device list and the three grid sources together. Received batches
 * pass from the pipeline through the dispatcher to the list; outgoing texts pass through the
 * messenger, whose send callback holds back device commands while another database is shown.
 * Devices are read either straight into the shown list (LoadDevices) or through the reload, which
 * hands over a finished list (ReloadDevices). Texts that could not go out wait in waitingForLink_
 * until the link opens. The database must be set before a read, or the read only reports an error.
 */
#include "desktop/core/app/main_state.h"

#include "desktop/core/app/live_scope.h"
#include "desktop/core/devices/device_commands.h"
#include "desktop/core/dispatch/message_dispatcher.h"
#include "platform/firebird/database.h"
#include "platform/logging/logger.h"
#include "platform/secrets/secret_box.h"

namespace desktop {

namespace {

constexpr int messageLinkConnectTimeoutMs = 60000;

} // namespace

TMainState::TMainState(QString programFolder, VeridaneSettings settings, QObject *parent)
    : QObject(parent)
    , programFolder_(std::move(programFolder))
    , settings_(std::move(settings))
    , client_(std::make_unique<TTCPMsgClient>())
{
    client_->SetHost(QStringLiteral("localhost"));
    client_->SetPort(settings_.messageLinkPort);
    client_->SetConnectionTimeout(messageLinkConnectTimeoutMs);
    pipeline_ = std::make_unique<TReceivePipeline>(*client_, VeridaneList_);
    // The callbacks read serviceDevicesShown_ at each call, so setServiceDevicesShown takes effect
    // with the next text, without wiring anything again.
    messenger_ = std::make_unique<LinkMessenger>(
        [this] { return client_->Active(); },
        [this](const QString &text) {
            // Positions and keys would name the service's devices, not the ones on screen.
            if (!serviceDevicesShown_ && isDeviceCommand(text)) {
                AddDebugMessage(QStringLiteral("Send to Service: not sent, device commands belong "
                                               "to the service's database"));
                return false;
            }
            return client_->SendMessage(text);
        },
        [this](const QString &text) { AddDebugMessage(text); });
    dispatcher_ = std::make_unique<TMessageDispatcher>(VeridaneList_);
    dispatcher_->SetDebugSink([this](const QString &text) { AddDebugMessage(text); });
    // The direct connection handles a batch in the emitting thread before the emit returns, with
    // the flag as it stands at that moment.
    connect(
        pipeline_.get(), &TReceivePipeline::ServiceMessages, dispatcher_.get(),
        [this](const QStringList &batch) {
            dispatcher_->ProcessServiceMessages(
                serviceDevicesShown_ ? batch : withoutDeviceMessages(batch));
        },
        Qt::DirectConnection);
    dataSources_[0] = std::make_unique<TVeridanesDataSource>(VeridaneList_, GridView::Table);
    dataSources_[1] = std::make_unique<TVeridanesDataSource>(VeridaneList_, GridView::Cards);
    dataSources_[2] = std::make_unique<TVeridanesDataSource>(VeridaneList_, GridView::Overview);
    // Main thread, after the link opened.
    connect(client_.get(), &TTCPMsgClient::MsgConnect, this, &TMainState::sendWaitingForLink,
            Qt::QueuedConnection);
    // The link was lost and every device marked offline: every grid reloads.
    connect(&linkStatus(), &TLinkStatus::DevicesChanged, this, [this] {
        for (auto &source : dataSources_)
            source->DataChanged();
    });
    // The first callback fills the list and options it is handed, the second takes over the
    // result. The shown list is therefore untouched while a reload is reading.
    reload_ = std::make_unique<TDeviceReload>(
        [this](TVeridanesList<RVeridane> &list, MainWindowOptions &options) {
            return readDevices(list, options);
        },
        [this](TVeridanesList<RVeridane> &list, MainWindowOptions &options) {
            VeridaneList_ = std::move(list);
            // Set after the move, which overwrites the list; the refresh below acts only on a
            // modified list.
            VeridaneList_.SetModified(true);
            // The options are in place before the grids refresh, so whatever reads them during the
            // refresh finds those that belong to the new devices.
            options_ = std::move(options);
            RefreshDataSourcesIfModified();
        });
    // Without a key file, or when reading it throws SecretError, secrets_ stays null and the start
    // goes on; readDevices passes that null to the loader.
    if (!settings_.keyFile.isEmpty()) {
        try {
            secrets_ = std::make_unique<SecretBox>(SecretBox::fromKeyFile(settings_.keyFile));
        } catch (const SecretError &e) {
            AddDebugMessage(QStringLiteral("Key file: %1").arg(QString::fromUtf8(e.what())));
        }
    }
}

TMainState::~TMainState()
{
    // This runs while all members still exist; only afterwards are they destroyed, in reverse
    // order of their declaration.
    client_->SetActive(false);
    pipeline_->Stop();
}

void TMainState::setHost(const QString &host)
{
    client_->SetHost(host);
}

void TMainState::AddDebugMessage(const QString &text)
{
    trace_.AddDebugMessage(text);
}

bool TMainState::SendMessage(const QString &TxtMsg)
{
    return messenger_->SendMessage(TxtMsg);
}

void TMainState::SendWhenLinkOpen(const QString &TxtMsg)
{
    // A text that does not fit the link would fail at every opening, so it is dropped instead of
    // queued.
    if (SendMessage(TxtMsg) || !fitsMessageLink(TxtMsg))
        return;
    if (!waitingForLink_.contains(TxtMsg))
        waitingForLink_.append(TxtMsg);
    AddDebugMessage(QStringLiteral("Send to Service when the link opens: ") + TxtMsg);
}

void TMainState::sendWaitingForLink()
{
    // The list is emptied first because SendWhenLinkOpen appends to it again when a send fails;
    // looping over the member itself would change it under the loop.
    const QStringList waiting = std::exchange(waitingForLink_, {});
    for (const QString &message : waiting)
        SendWhenLinkOpen(message); // lost again at once: it waits for the next opening
}

LoadDevicesResult TMainState::readDevices(TVeridanesList<RVeridane> &list,
                                          MainWindowOptions &options)
{
    LoadDevicesResult result;
    if (!database_) {
        // The service still reloads what it dropped.
        result.error = QStringLiteral("no database chosen");
        result.messages.append(checkPropertyMessage());
        return result;
    }
    fb::Database database(*database_);
    // The qualification is needed: inside the class, plain LoadDevices would find the member
    // without parameters.
    return desktop::LoadDevices(database, secrets_.get(), list, options,
                                [this](const QString &text) { AddDebugMessage(text); });
}

LoadDevicesResult TMainState::LoadDevices()
{
    const LoadDevicesResult result = readDevices(VeridaneList_, options_);
    // The grids are refreshed before the messages go out, and both happen even when the result
    // carries an error.
    RefreshDataSourcesIfModified();
    for (const QString &message : result.messages)
        SendWhenLinkOpen(message);
    return result;
}

void TMainState::ClearDevices()
{
    // Without a link this text is not kept for later, unlike the loader's messages.
    SendMessage(desktop::ClearDevices(VeridaneList_));
    RefreshDataSourcesIfModified();
}

LoadDevicesResult TMainState::ReloadDevices()
{
    // This goes out before the read, so that the service drops its devices before a message from
    // the result makes it read them again.
    SendMessage(clearPropertyMessage());
    const LoadDevicesResult result = reload_->Reload(options_);
    // The service reads its devices again whatever this read gave.
    for (const QString &message : result.messages)
        SendWhenLinkOpen(message);
    return result;
}

void TMainState::RefreshDataSourcesIfModified()
{
    desktop::RefreshDataSourcesIfModified(
        VeridaneList_, {dataSources_[0].get(), dataSources_[1].get(), dataSources_[2].get()});
}

void TMainState::ConnectLink()
{
    // The receive thread is started before the link opens, so it is there for the first messages.
    pipeline_->Start();
    pipeline_->Connect();
}

void TMainState::noteDownloadRequest(int position)
{
    // Position -1 passes true for all devices; position 3 passes false.
    dispatcher_->StartDownloadRequest(position == -1);
}

} // namespace desktop
