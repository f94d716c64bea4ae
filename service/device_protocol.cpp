// The controllers' text protocol: every received text, the queue of display lines and the
// 250 ms pass over it, the firmware and memory queries, and clearing the device memory.

#include "service/device_protocol.h"

#include "service/core/client_text.h"
#include "service/core/display_line.h"
#include "service/core/firmware_text.h"
#include "service/core/memory_answer.h"
#include "service/core/service_texts.h"
#include "service/flag_guard.h"
#include "service/history_download.h"

#include <algorithm>

namespace {

// A query is given up after this many lines without its answer.
constexpr int queryLineLimit = 5;

constexpr int passInterval = 250;
// A pass handles at most this many lines of one device, so that a device printing without
// pause cannot hold the main thread. What is left waits for the next pass, which then
// follows as soon as the other events have had their turn.
constexpr qsizetype linesPerPass = 100;
// A history line costs the pass only its collecting; a download takes more of them per pass.
constexpr qsizetype historyLinesPerPass = 1000;

QString withoutLineEnds(const QString &text)
{
    const auto lineEnd = [](QChar c) {
        return c == u'\r' || c == u'\n';
    };
    if (std::none_of(text.cbegin(), text.cend(), lineEnd))
        return text;
    QString line = text;
    line.removeIf(lineEnd);
    return line;
}

} // namespace

DeviceProtocol::DeviceProtocol(ServiceDevices &devices, DebugLog &debugLog,
                               ServiceClientLink &clientLink, ServiceMailing &mails,
                               const ServiceOptions &options, DeviceProtocolLinks links)
    : devices_(devices)
    , debugLog_(debugLog)
    , clientLink_(clientLink)
    , mails_(mails)
    , options_(options)
    , links_(std::move(links))
{
    tiHours_.setInterval(3600000);
    tiCheckReceivedText_.setInterval(passInterval);
    // A coarse timer may run late by a twentieth of its interval, which every line waits for.
    tiCheckReceivedText_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tiCheckReceivedText_, &QTimer::timeout, &tiCheckReceivedText_,
                     [this] { tiCheckReceivedTextTimer(); });
    QObject::connect(&tiHours_, &QTimer::timeout, &tiHours_, [this] { tiHoursTimer(); });
    tiHours_.start();
}

void DeviceProtocol::HandleReceivedText(service::RVeridane &device, int position, bool lineFlag,
                                        const QString &text)
{
    WriteMsgIfWanted(
        [&] { return QStringLiteral("ID:%1, HandleReceivedText %2").arg(position).arg(text); });
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    objects.tiTimeoutUpload->stop();
    if (objects.tiCheckReceivingData->isActive())
        objects.watchdog->noteText(ReceiveWatchdog::Clock::now());
    else
        links_.restartWatchdog(position);
    if (device.DeviceTyp == 0 && objects.tiReconnect->isActive())
        objects.tiReconnect->stop();

    // The state is compared as it is held, not copied out.
    if (device.State != Variant(onlineText_.text()) && !isNoControlLine(text)) {
        links_.setOnline(device);
        clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                    QStringLiteral("State,%1").arg(ServiceTexts::online()));
        if (device.DeviceTyp == 0 && mails_.StateMailsAllowed())
            mails_.SendStateMail(ServiceTexts::deviceOnlineMailText(device.VeridaneName.toText()));
    }
    // A settings transfer takes every text of the device while it runs.
    if (device.DownloadConfig || device.UploadConfig) {
        links_.handleTransferText(device, position, lineFlag, text);
        return;
    }
    if (!lineFlag)
        return;

    if (device.CheckVersion) {
        WriteMsgIfWanted([&] {
            return QStringLiteral("HandleReceivedText Check Version: %1, Count: %2, Text: %3")
                .arg(position)
                .arg(device.ErrorCoundCheckVersion)
                .arg(text);
        });
        if (isFirmwareAnswer(text)) {
            device.VeridaneVersion = text;
            CheckFirmware(text, device);
            device.CheckVersion = false;
            clientLink_.SendCmdToClient(position, QStringLiteral("Update"),
                                        QStringLiteral("Firmware,%1").arg(clientSafe(text)));
        } else if (++device.ErrorCoundCheckVersion > queryLineLimit) {
            device.CheckVersion = false;
        }
    } else if (device.CheckMemory) {
        WriteMsgIfWanted([&] {
            return QStringLiteral("HandleReceivedText Check Memory: %1, Count: %2, Text: %3")
                .arg(position)
                .arg(device.ErrorCoundCheckMemory)
                .arg(text);
        });
        if (text.contains(QLatin1String("END"))) {
            ReportMemory(device, position, text);
            device.CheckMemory = false;
        } else if (++device.ErrorCoundCheckMemory > queryLineLimit) {
            device.CheckMemory = false;
            // The lines counted may all have been printed before the question reached the
            // device: one display block on its way is more than the limit. The answer that
            // follows them is still taken.
            objects.memoryAnswerDue = true;
        }
    } else if (objects.memoryAnswerDue && !device.Download && text.contains(QLatin1String("END")) &&
               memoryPercent(text)) {
        WriteMsg(QStringLiteral("ID:%1, HandleReceivedText, late memory answer: %2")
                     .arg(position)
                     .arg(text));
        objects.memoryAnswerDue = false;
        ReportMemory(device, position, text);
    } else {
        device.ErrorCoundCheckVersion = 0;
        device.ErrorCoundCheckMemory = 0;
        // A full queue counts the line as dropped; the pass reports it.
        objects.steps.lineLimit.append(devices_.components.Change(position).ReceivedText,
                                       withoutLineEnds(text));
    }
}

void DeviceProtocol::ReportMemory(service::RVeridane &device, int position, const QString &answer)
{
    if (const auto percent = memoryPercent(answer))
        device.Memory = *percent;
    clientLink_.SendCmdToClient(
        position, QStringLiteral("Update"),
        QStringLiteral("Memory,%1").arg(device.Memory.integer().value_or(0)));
}

void DeviceProtocol::CheckFirmware(const QString &text, service::RVeridane &device)
{
    WriteMsg(
        QStringLiteral("ID:%1, CheckFirmware=%2").arg(device.ID.integer().value_or(-1)).arg(text));
    const FirmwareInfo firmware = parseFirmwareText(text);
    device.FW_Typ = firmware.type;
    device.FW_Language = firmware.language;
    device.FW_Version = firmware.version;
}

void DeviceProtocol::tiCheckReceivedTextTimer()
{
    // The timer runs on through the pass, so that one starts every 250 ms however long the
    // last took; a pass that something inside it let the timer into is left out instead.
    if (inPass_)
        return;
    bool linesLeft = false;
    if (FlagGuard pass(inPass_); !devices_.Receiveing) {
        devices_.CheckingText = true;
        pass_.emplace();
        pass_->context.now = QDateTime::currentDateTime();
        const auto now = ReceivedLineLimit::Clock::now();
        for (int i = 0; i < devices_.list.Count() && i < devices_.components.Count(); ++i) {
            links_.startPendingUpload(i);
            linesLeft = ProcessQueuedLines(i, now) || linesLeft;
        }
        pass_.reset();
        devices_.CheckingText = false;
        links_.resumePendingReads();
    }
    // Lines left over: the next pass follows as soon as the other events have had their turn.
    if (linesLeft)
        tiCheckReceivedText_.start(0);
    else if (!tiCheckReceivedText_.isActive() || tiCheckReceivedText_.interval() != passInterval)
        tiCheckReceivedText_.start(passInterval);
}

bool DeviceProtocol::ProcessQueuedLines(int position, ReceivedLineLimit::Clock::time_point now)
{
    ReceivedLineLimit &limit = devices_.objects.at(size_t(position))->steps.lineLimit;
    if (const auto dropped = limit.takeDropReport(now))
        debugLog_.warn(QStringLiteral("ID:%1, %2 received lines dropped: the device prints "
                                      "faster than its lines are handled")
                           .arg(position)
                           .arg(*dropped));
    if (devices_.components.At(position).ReceivedText.isEmpty())
        return false;
    service::RVeridane &device = devices_.list.Change(position);
    QStringList &queue = devices_.components.Change(position).ReceivedText;
    // Lines queued while an upload runs are dropped unread.
    if (device.UploadConfig) {
        limit.clear(queue);
        return false;
    }
    // Taken off the queue first: what a line sets off may empty the queue (a link that closes).
    const QStringList lines =
        limit.takeFirst(queue, device.Download ? historyLinesPerPass : linesPerPass);
    try {
        for (const QString &line : lines) {
            WriteMsgIfWanted([&] {
                return QStringLiteral("ID:%1, CheckReceivedText %2").arg(position).arg(line);
            });
            if (device.Download) {
                devices_.objects.at(size_t(position))->history->HistoryStep(device, line);
            } else if (device.DeviceTyp != 0) {
                SetVeridaneValues(device, line);
            } else if (device.VeridaneVersion.toText().isEmpty() && !device.CheckVersion) {
                links_.sendDeviceCommand(position, 'D', 'V');
                device.CheckVersion = true;
                device.ErrorCoundCheckVersion = 0;
                WriteMsg(QStringLiteral("ID:%1, CheckReceivedText, Send DV").arg(position));
            } else if (device.ReadMemory || device.FW_Typ != tComputerTyp::ctVeridaneI ||
                       device.FW_Version < 28) {
                SetVeridaneValues(device, line);
            } else {
                links_.sendDeviceCommand(position, 'D', 'I');
                device.ReadMemory = true;
                device.CheckMemory = true;
                devices_.objects.at(size_t(position))->memoryAnswerDue = false;
                WriteMsg(QStringLiteral("ID:%1, CheckReceivedText, Send DI").arg(position));
            }
        }
    } catch (const std::exception &e) {
        // Only this pass's lines of this device are lost; the other devices are handled as
        // usual.
        WriteMsg(QStringLiteral("ID:%1, CheckReceivedText Exception %2")
                     .arg(position)
                     .arg(QString::fromUtf8(e.what())));
    }
    return position < devices_.components.Count() &&
           !devices_.components.At(position).ReceivedText.isEmpty();
}

void DeviceProtocol::ClearMemory(int position)
{
    for (int i = 0; i < devices_.list.Count(); ++i) {
        if (position >= 0 && i != position)
            continue;
        WriteMsg(QStringLiteral("ClearMemory ID:%1").arg(position));
        // Letters sent into a running transfer would end up in the device's memory; and until
        // a downloaded history is committed, the device's memory is its only copy.
        const HistoryDownload *history = devices_.objects.at(size_t(i))->history.get();
        if (devices_.DeviceBusy(i) || (history && history->running())) {
            WriteMsg(QStringLiteral("ClearMemory ID:%1: refused while a transfer runs").arg(i));
            clientLink_.SendCmdToClient(-1, QStringLiteral("ShowMessageError"),
                                        clientSafe(ServiceTexts::deviceBusy(int(
                                            devices_.list[i].VeridaneID.integer().value_or(0)))));
            continue;
        }
        service::RVeridane device = devices_.list[i];
        if (!device.Active || device.DeviceTyp != 0)
            continue;
        try {
            // A request repeated while the first still waits is that one.
            if (links_.sendDeviceCommand(i, 'D', 'L'))
                links_.sendToDevice(i, QByteArray(), 2 * device.SendTimeout);
        } catch (const std::exception &e) {
            WriteMsg(QString::fromUtf8(e.what()));
            continue;
        }
        device.ReadMemory = false;
        devices_.list.SetVeridane(i, device);
    }
}

void DeviceProtocol::tiHoursTimer()
{
    for (int i = 0; i < devices_.list.Count(); ++i) {
        service::RVeridane device = devices_.list[i];
        if (device.FW_Typ == tComputerTyp::ctVeridaneI && device.FW_Version > 27 &&
            device.ReadMemory) {
            device.ReadMemory = false;
            devices_.list.SetVeridane(i, device);
        }
    }
}
