// The controllers' text protocol: every received text, the queue of display lines and the
// 250 ms pass over it, the firmware and memory queries, and clearing the device memory.

#include "service/client_text.h"
#include "service/display_line.h"
#include "service/firmware_text.h"
#include "service/memory_answer.h"
#include "service/service_texts.h"
#include "service/veridane_srv.h"

namespace {

// A query is given up after this many lines without its answer.
constexpr int queryLineLimit = 5;

QString withoutLineEnds(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

void TVeriDane_Srv::HandleReceivedText(service::RVeridane &device, int position, bool lineFlag,
                                       const QString &text)
{
    WriteMsg(QStringLiteral("ID:%1, HandleReceivedText %2").arg(position).arg(text));
    DeviceObjects &objects = *deviceObjects_.at(size_t(position));
    objects.tiTimeoutUpload->stop();
    RestartWatchdog(position);
    if (device.DeviceTyp == 0 && objects.tiReconnect->isActive())
        objects.tiReconnect->stop();

    if (device.State.text() != ServiceTexts::online() && !isNoControlLine(text)) {
        SetOnline(device);
        SendCmdToClient(position, QStringLiteral("Update"),
                        QStringLiteral("State,%1").arg(ServiceTexts::online()));
        if (device.DeviceTyp == 0 && StateMailsAllowed())
            SendStateMail(ServiceTexts::deviceOnlineMailText(device.VeridaneName.toText()));
    }
    // A settings transfer takes every text of the device while it runs.
    if (device.DownloadConfig || device.UploadConfig || !lineFlag)
        return;

    if (device.CheckVersion) {
        WriteMsg(QStringLiteral("HandleReceivedText Check Version: %1, Count: %2, Text: %3")
                     .arg(position)
                     .arg(device.ErrorCoundCheckVersion)
                     .arg(text));
        if (isFirmwareAnswer(text)) {
            device.VeridaneVersion = text;
            CheckFirmware(text, device);
            device.CheckVersion = false;
            SendCmdToClient(position, QStringLiteral("Update"),
                            QStringLiteral("Firmware,%1").arg(clientSafe(text)));
        } else if (++device.ErrorCoundCheckVersion > queryLineLimit) {
            device.CheckVersion = false;
        }
    } else if (device.CheckMemory) {
        WriteMsg(QStringLiteral("HandleReceivedText Check Memory: %1, Count: %2, Text: %3")
                     .arg(position)
                     .arg(device.ErrorCoundCheckMemory)
                     .arg(text));
        if (text.contains(QLatin1String("END"))) {
            if (const auto percent = memoryPercent(text))
                device.Memory = *percent;
            SendCmdToClient(position, QStringLiteral("Update"),
                            QStringLiteral("Memory,%1").arg(device.Memory.integer().value_or(0)));
            device.CheckMemory = false;
        } else if (++device.ErrorCoundCheckMemory > queryLineLimit) {
            device.CheckMemory = false;
        }
    } else {
        device.ErrorCoundCheckVersion = 0;
        device.ErrorCoundCheckMemory = 0;
        service::RVeridaneComponents components = componentsList_[position];
        components.ReceivedText.append(withoutLineEnds(text));
        componentsList_.SetVeridane(position, components);
    }
}

void TVeriDane_Srv::CheckFirmware(const QString &text, service::RVeridane &device)
{
    WriteMsg(
        QStringLiteral("ID:%1, CheckFirmware=%2").arg(device.ID.integer().value_or(-1)).arg(text));
    const FirmwareInfo firmware = parseFirmwareText(text);
    device.FW_Typ = firmware.type;
    device.FW_Language = firmware.language;
    device.FW_Version = firmware.version;
}

void TVeriDane_Srv::tiCheckReceivedTextTimer()
{
    tiCheckReceivedText_.stop();
    if (!Receiveing_) {
        CheckingText_ = true;
        for (int i = 0; i < veridaneList_.Count() && i < componentsList_.Count(); ++i)
            ProcessQueuedLines(i);
        CheckingText_ = false;
        ResumePendingReads();
    }
    tiCheckReceivedText_.start();
}

void TVeriDane_Srv::ProcessQueuedLines(int position)
{
    const QStringList lines = componentsList_[position].ReceivedText;
    if (lines.isEmpty())
        return;
    service::RVeridane device = veridaneList_[position];
    try {
        if (!device.UploadConfig) {
            for (const QString &line : lines) {
                WriteMsg(QStringLiteral("ID:%1, CheckReceivedText %2").arg(position).arg(line));
                if (device.Download) {
                    deviceObjects_.at(size_t(position))->history->HistoryStep(device, line);
                } else if (device.DeviceTyp != 0) {
                    SetVeridaneValues(device, line);
                } else if (device.VeridaneVersion.toText().isEmpty() && !device.CheckVersion) {
                    SendDeviceCommand(position, 'D', 'V');
                    device.CheckVersion = true;
                    device.ErrorCoundCheckVersion = 0;
                    WriteMsg(QStringLiteral("ID:%1, CheckReceivedText, Send DV").arg(position));
                } else if (device.ReadMemory || device.FW_Typ != tComputerTyp::ctVeridaneI ||
                           device.FW_Version < 28) {
                    SetVeridaneValues(device, line);
                } else {
                    SendDeviceCommand(position, 'D', 'I');
                    device.ReadMemory = true;
                    device.CheckMemory = true;
                    WriteMsg(QStringLiteral("ID:%1, CheckReceivedText, Send DI").arg(position));
                }
            }
        }
    } catch (const std::exception &e) {
        // Only this device's lines are lost; the other devices are handled as usual.
        WriteMsg(QStringLiteral("ID:%1, CheckReceivedText Exception %2")
                     .arg(position)
                     .arg(QString::fromUtf8(e.what())));
    }
    service::RVeridaneComponents components = componentsList_[position];
    components.ReceivedText.clear();
    componentsList_.SetVeridane(position, components);
    veridaneList_.SetVeridane(position, device);
}

void TVeriDane_Srv::ClearMemory(int position)
{
    for (int i = 0; i < veridaneList_.Count(); ++i) {
        if (position >= 0 && i != position)
            continue;
        WriteMsg(QStringLiteral("ClearMemory ID:%1").arg(position));
        // Letters sent into a running transfer would end up in the device's memory.
        if (DeviceBusy(i)) {
            WriteMsg(QStringLiteral("ClearMemory ID:%1: refused while a transfer runs").arg(i));
            continue;
        }
        service::RVeridane device = veridaneList_[i];
        if (!device.Active || device.DeviceTyp != 0)
            continue;
        try {
            SendDeviceCommand(i, 'D', 'L');
            SendToDevice(i, QByteArray(), 2 * device.SendTimeout);
        } catch (const std::exception &e) {
            WriteMsg(QString::fromUtf8(e.what()));
            continue;
        }
        device.ReadMemory = false;
        veridaneList_.SetVeridane(i, device);
    }
}

void TVeriDane_Srv::tiHoursTimer()
{
    for (int i = 0; i < veridaneList_.Count(); ++i) {
        service::RVeridane device = veridaneList_[i];
        if (device.FW_Typ == tComputerTyp::ctVeridaneI && device.FW_Version > 27 &&
            device.ReadMemory) {
            device.ReadMemory = false;
            veridaneList_.SetVeridane(i, device);
        }
    }
}
