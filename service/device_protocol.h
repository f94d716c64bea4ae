#pragma once

#include "service/core/display_evaluation.h"
#include "service/core/service_texts.h"
#include "service/debug_log.h"
#include "service/received_line_limit.h"
#include "service/service_client_link.h"
#include "service/service_devices.h"
#include "service/service_mailing.h"
#include "service/service_options.h"
#include "service/translated_text.h"
#include "shared/service_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

// What the text protocol needs of the device links, the settings transfers and the come and go
// log. Each names its device by its list position.
struct DeviceProtocolLinks
{
    // Queues "first", the device's SendTimeout, then "second"; false when the same command
    // waits already. Throws std::runtime_error when the link cannot take it now.
    std::function<bool(int position, char first, char second)> sendDeviceCommand;
    // Queues bytes with a pause after them; throws std::runtime_error when the queue is full.
    std::function<void(int position, const QByteArray &bytes, int pauseAfterMs)> sendToDevice;
    std::function<void(int position)> restartWatchdog;
    // Changes the record only.
    std::function<void(service::RVeridane &device)> setOnline;
    // The line pass ended: reads held back while it ran may go on.
    std::function<void()> resumePendingReads;
    std::function<void(service::RVeridane &device, int position, bool lineFlag,
                       const QString &text)>
        handleTransferText;
    std::function<void(int position)> startPendingUpload;
    std::function<void(int deviceKey, int input, bool come, int type)> loggingSensor;
};

// The controllers' text protocol: every received text, the queue of display lines and the
// 250 ms pass over it (tiCheckReceivedText), the firmware and memory queries, the hour after
// which the memory is asked again (tiHours), clearing the device memory, and carrying out what
// the evaluation of a display line asks for.
class DeviceProtocol
{
public:
    DeviceProtocol(ServiceDevices &devices, DebugLog &debugLog, ServiceClientLink &clientLink,
                   ServiceMailing &mails, const ServiceOptions &options, DeviceProtocolLinks links);
    DeviceProtocol(const DeviceProtocol &) = delete;
    DeviceProtocol &operator=(const DeviceProtocol &) = delete;

    // A text of the device's link: a whole line (`lineFlag`) or, in a settings transfer, a
    // piece of one.
    void HandleReceivedText(service::RVeridane &device, int position, bool lineFlag,
                            const QString &text);
    void CheckFirmware(const QString &text, service::RVeridane &device);
    void tiCheckReceivedTextTimer();
    // Every device, or the one at `position` (-1: all).
    void ClearMemory(int position);
    void tiHoursTimer();
    void SetVeridaneValues(service::RVeridane &device, const QString &line);

    QTimer &tiCheckReceivedText() { return tiCheckReceivedText_; }
    QTimer &tiHours() { return tiHours_; }

private:
    // Handles a share of the device's queued lines; true when lines are left for the next pass.
    bool ProcessQueuedLines(int position, ReceivedLineLimit::Clock::time_point now);
    // Takes the figures of a memory answer, if readable, and reports the memory to the clients.
    void ReportMemory(service::RVeridane &device, int position, const QString &answer);
    void WriteMsg(const QString &text) { debugLog_.write(text); }
    template<typename Make>
    requires std::invocable<Make &>
    void WriteMsgIfWanted(Make &&make) { debugLog_.write(std::forward<Make>(make)); }

    ServiceDevices &devices_;
    DebugLog &debugLog_;
    ServiceClientLink &clientLink_;
    ServiceMailing &mails_;
    const ServiceOptions &options_;
    DeviceProtocolLinks links_;

    QTimer tiHours_;
    QTimer tiCheckReceivedText_;
    // Every received text is checked against it.
    TranslatedText onlineText_{&ServiceTexts::online};
    // What every line of a pass shares: reading the clock and looking up translations are
    // dear when every line does it.
    struct LinePass
    {
        EvaluationContext context;
        DisplayWords words;
    };
    // The running line pass, none outside it.
    std::optional<LinePass> pass_;
    bool inPass_ = false;
};
