/*
 * Applies batches of service messages to the device list and turns the resulting steps into
 * signals. ApplyServiceMessage changes devices_ and bookkeeping_ and returns steps; device changes
 * are gathered over the batch, the others go to carryOut at once. Three single-shot timers bundle
 * frequent refreshes: the first request starts the wait, and later ones join it until the timer
 * fires.
 */
#include "desktop/core/dispatch/message_dispatcher.h"

#include "platform/logging/logger.h"

#include <exception>

namespace desktop {

namespace {

// Joins several lambdas into one visitor for std::visit. A step type that no lambda accepts fails
// to compile, so a new kind of step cannot be forgotten in carryOut.
template<class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang before 17, the fuzz build).
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

TMessageDispatcher::TMessageDispatcher(TVeridanesList<desktop::RVeridane> &devices, QObject *parent)
    : QObject(parent)
    , devices_(devices)
    , debug_(&logging::logDebug)
{
    for (auto &[timer, interval] :
         {std::pair{&tiRefreshPropertyEditor, RefreshPropertyEditorMs},
          {&tiRefreshProgressPropertyEditor, RefreshProgressPropertyEditorMs},
          {&tiRefreshDataGrid, RefreshDataGridMs}}) {
        // Single-shot timers are inactive again after firing, which lets the next request start
        // them through startUnlessActive.
        timer->setSingleShot(true);
        timer->setInterval(interval);
    }
    connect(&tiRefreshPropertyEditor, &QTimer::timeout, this,
            &TMessageDispatcher::RefreshPropertyEditor);
    // The tag is read when the timer fires, not when it starts, so the latest progress is sent.
    connect(&tiRefreshProgressPropertyEditor, &QTimer::timeout, this,
            [this] { emit RefreshProgressPropertyEditor(progressTag_); });
    connect(&tiRefreshDataGrid, &QTimer::timeout, this, &TMessageDispatcher::RefreshDataGrid);
}

void TMessageDispatcher::SetDebugSink(std::function<void(const QString &)> sink)
{
    // An empty sink brings back the default log, so debug_ stays callable.
    debug_ = sink ? std::move(sink) : std::function<void(const QString &)>(&logging::logDebug);
}

void TMessageDispatcher::StartDownloadRequest(bool allDevices)
{
    // ApplyServiceMessage gets this same bookkeeping with each message, so the reset belongs
    // before the messages of the new download are processed.
    bookkeeping_.FertigCount = 0;
    bookkeeping_.DownloadAll = allDevices;
}

void TMessageDispatcher::SetRefreshDataGridInterval(int milliseconds)
{
    // A wait already running begins again with the new interval.
    tiRefreshDataGrid.setInterval(milliseconds);
}

void TMessageDispatcher::ProcessServiceMessages(const QStringList &batch)
{
    bool changed = false;
    bool shownAtOnce = false;
    for (const QString &message : batch) {
        // The try block sits inside the loop so that a message that throws is logged and the rest
        // of the batch still goes through.
        try {
            for (const DispatchStep &step : ApplyServiceMessage(message, devices_, bookkeeping_)) {
                if (const auto *device = std::get_if<DeviceChanged>(&step)) {
                    changed = true;
                    // Once set, the flag stays set: twenty changes with a single shownAtOnce among
                    // them still give one RefreshListViewNow, sent when the whole batch is in the
                    // list.
                    shownAtOnce = shownAtOnce || device->shownAtOnce;
                } else {
                    carryOut(step);
                }
            }
        } catch (const std::exception &error) {
            debug_(QStringLiteral("Receive: %1, %2").arg(message, QString::fromUtf8(error.what())));
        }
    }
    if (changed) {
        if (shownAtOnce) {
            emit RefreshListViewNow();
        }
        // Not restarted while it runs, so a stream of changes cannot put the refresh off.
        startUnlessActive(tiRefreshDataGrid);
    }
}

void TMessageDispatcher::carryOut(const DispatchStep &step)
{
    std::visit(Overloaded{
                   [this](const DebugLine &line) { debug_(line.text); },
                   [this](const QueueInfoText &text) { emit ShowMessageQueued(text.text); },
                   [this](const QueueErrorText &text) { emit ShowMessageErrorQueued(text.text); },
                   [this](const EnableDownloadMenus &) { emit DownloadMenusEnabled(); },
                   [this](const OpenFileRequest &file) { emit OpenFile(file.file, file.fileName); },
                   [this](const OpenFileError &error) { emit OpenFileFailed(error.text); },
                   [this](const StartRefreshPropertyEditor &) {
                       startUnlessActive(tiRefreshPropertyEditor);
                   },
                   [this](const StartRefreshProgressPropertyEditor &progress) {
                       // Stored even while the timer runs: counts 10, 20 and 30 within one wait
                       // lead to a single signal with 30.
                       progressTag_ = progress.count;
                       startUnlessActive(tiRefreshProgressPropertyEditor);
                   },
                   [this](const FinishEditorCommunication &) {
                       // The progress still waiting for its timer goes first: shown after the
                       // end it would bring the editor's bar back.
                       if (tiRefreshProgressPropertyEditor.isActive()) {
                           // Stopping the timer keeps the same progress from being sent a second
                           // time after FinishCommunication.
                           tiRefreshProgressPropertyEditor.stop();
                           emit RefreshProgressPropertyEditor(progressTag_);
                       }
                       emit FinishCommunication();
                   },
                   [](const DeviceChanged &) {},
               },
               step);
}

void TMessageDispatcher::startUnlessActive(QTimer &timer)
{
    // QTimer::start on a running timer would begin the wait anew. With a wait of 1000 ms and a
    // request every 300 ms it would then never fire; this way it fires 1000 ms after the first
    // request.
    if (!timer.isActive()) {
        timer.start();
    }
}

} // namespace desktop
