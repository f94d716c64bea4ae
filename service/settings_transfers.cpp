/*
 * Carries device settings between devices, clients and the database. SettingsTransfer makes the
 * decisions: each event, such as a start, a received text, a timeout or a finished write, yields a
 * list of steps that RunTransferSteps carries out. Entries given a position without a record copy
 * the record, run the steps and put it back with SetVeridane; entries given the record leave that
 * to their caller. A client's request must name a loaded, online and idle device, and an upload
 * checks this again after reading its snapshot.
 */
#include "service/settings_transfers.h"

#include "platform/firebird/transaction.h"
#include "service/core/client_text.h"
#include "service/core/service_texts.h"
#include "service/database_worker.h"
#include "service/debug_log.h"
#include "service/service_client_link.h"
#include "service/service_devices.h"

#include <QDateTime>

namespace {

using namespace settings_transfer;

// A device without an integer id answers -1.
int keyOf(const service::RVeridane &device)
{
    return int(device.VeridaneID.integer().value_or(-1));
}

// The milliseconds are required: a time sent without them does not parse, even though snapshots
// stored here have them at .000.
const QString uploadTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz");

} // namespace

// Devices, log and client link are held by reference and must outlive this object.
SettingsTransfers::SettingsTransfers(ServiceDevices &devices, DebugLog &debugLog,
                                     ServiceClientLink &clientLink, SettingsTransferLinks links)
    : devices_(devices)
    , debugLog_(debugLog)
    , clientLink_(clientLink)
    , links_(std::move(links))
{}

void SettingsTransfers::WriteMsg(const QString &text)
{
    debugLog_.write(text);
}

std::optional<QString> SettingsTransfers::StartConfigDownload(int position)
{
    // A working copy. The position is not checked here, so the caller must pass one that is in the
    // list.
    service::RVeridane device = devices_.list[position];
    // Only device type 0 can transfer settings; the refusal comes before any step, so nothing has
    // been sent or changed yet.
    if (device.DeviceTyp != 0)
        return ServiceTexts::noSettingsTransfer(keyOf(device));
    const bool tcp = devices_.objects.at(size_t(position))->isTcp();
    RunTransferSteps(position, device,
                     SettingsTransfer(device, keyOf(device), tcp).startDownload());
    // Until this call the list still shows the record as it was before the start.
    devices_.list.SetVeridane(position, device);
    return std::nullopt;
}

std::optional<QString> SettingsTransfers::StartConfigUpload(int position,
                                                            const QByteArray &controlData,
                                                            const QByteArray &socketData)
{
    service::RVeridane device = devices_.list[position];
    // Device and snapshot are judged before the first step; the refusal text goes back to the
    // caller, which tells the clients.
    if (auto refusal = uploadRefusal(device, controlData, socketData))
        return refusal;
    const bool tcp = devices_.objects.at(size_t(position))->isTcp();
    RunTransferSteps(
        position, device,
        SettingsTransfer(device, keyOf(device), tcp).startUpload(controlData, socketData));
    devices_.list.SetVeridane(position, device);
    return std::nullopt;
}

// The caller owns the record and must put it back in the list, since SetVeridane is not called
// here.
void SettingsTransfers::HandleTransferText(service::RVeridane &device, int position, bool lineFlag,
                                           const QString &text)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    const bool tcp = objects.isTcp();
    // A device without a command sender counts as having no command pending.
    const bool commandPending = objects.steps.sender && !objects.steps.sender->isIdle();
    RunTransferSteps(
        position, device,
        SettingsTransfer(device, keyOf(device), tcp).receivedText(lineFlag, text, commandPending));
}

void SettingsTransfers::TakeTransferChunks(int position, service::RVeridane &device)
{
    // After an acknowledgement the rest is looked at again: the last acknowledgement and the
    // verdict may arrive in one read.
    while (device.DownloadConfig || device.UploadConfig) {
        const SerialChunk chunk = takeSerialChunk(device.ComRecStr);
        // No whole chunk yet. The loop has to be left here, because the transfer flags stay set
        // while the device is still sending.
        if (chunk.kind == SerialChunk::Kind::Wait)
            return;
        if (chunk.kind == SerialChunk::Kind::Acknowledgement) {
            WriteMsg(QStringLiteral("ID:%1, ApdComPortTriggerAvail 3: #06").arg(position));
            // An acknowledgement is passed on as true with an empty text, any other chunk as false
            // with its text. The handler may end the transfer; the loop condition sees that in the
            // record's flags, and the rest of the buffer is then left alone.
            links_.receivedText(device, position, true, QString());
        } else {
            WriteMsg(QStringLiteral("ID:%1, ApdComPortTriggerAvail 4: %2")
                         .arg(position)
                         .arg(chunk.text));
            links_.receivedText(device, position, false, chunk.text);
        }
    }
}

void SettingsTransfers::StartPendingUpload(int position)
{
    // Asked for every device on every line pass: the record is copied only for an upload.
    if (position < 0 || position >= devices_.list.Count())
        return;
    const service::RVeridane &pending = devices_.list.At(position);
    // Both flags are needed: a device in an upload but without SendData is passed over, so its
    // sending does not begin again on each line pass.
    if (!pending.UploadConfig || !pending.SendData)
        return;
    service::RVeridane device = pending;
    const bool tcp = devices_.objects.at(size_t(position))->isTcp();
    RunTransferSteps(position, device, SettingsTransfer(device, keyOf(device), tcp).beginSending());
    devices_.list.SetVeridane(position, device);
}

void SettingsTransfers::TimeoutUpload(int position)
{
    // The list may have become shorter since the timer was started; a timeout for a position past
    // its end is dropped.
    if (position >= devices_.list.Count())
        return;
    service::RVeridane device = devices_.list[position];
    const bool tcp = devices_.objects.at(size_t(position))->isTcp();
    RunTransferSteps(position, device, SettingsTransfer(device, keyOf(device), tcp).timedOut());
    devices_.list.SetVeridane(position, device);
}

void SettingsTransfers::CancelTransfer(int position)
{
    // An idle device is left alone, so a cancel without a running transfer sends nothing to the
    // device or the clients.
    if (position >= devices_.list.Count() || !devices_.DeviceBusy(position))
        return;
    service::RVeridane device = devices_.list[position];
    const bool tcp = devices_.objects.at(size_t(position))->isTcp();
    RunTransferSteps(position, device, SettingsTransfer(device, keyOf(device), tcp).cancelled());
    devices_.list.SetVeridane(position, device);
}

// Carries out the steps in list order. The record is read only for its key, and putting it back is
// the caller's part. A device command or link write that fails is logged and the following steps
// still run.
void SettingsTransfers::RunTransferSteps(int position, service::RVeridane &device,
                                         const Steps &steps)
{
    DeviceObjects &objects = *devices_.objects.at(size_t(position));
    const int key = keyOf(device);
    for (const Step &step : steps) {
        if (const auto *m = std::get_if<ClientMessage>(&step)) {
            // -1 in place of a position addresses all clients.
            clientLink_.SendCmdToClient(m->toAll ? -1 : position, m->command, m->data);
        } else if (const auto *c = std::get_if<DeviceCommand>(&step)) {
            // An exception leaving this loop would skip the remaining steps and the caller's
            // SetVeridane, so it ends as a log line.
            try {
                links_.sendDeviceCommand(position, 'D', c->letter);
            } catch (const std::exception &e) {
                WriteMsg(QStringLiteral("ID:%1, D%2: %3")
                             .arg(position)
                             .arg(QLatin1Char(c->letter))
                             .arg(QString::fromUtf8(e.what())));
            }
        } else if (const auto *w = std::get_if<LinkWrite>(&step)) {
            if (!links_.writeToLink(position, w->bytes))
                WriteMsg(QStringLiteral("ID:%1, HandleReceivedText Exception").arg(position));
        } else if (const auto *k = std::get_if<LinkMarker>(&step)) {
            links_.setEndOfLineMarker(position, k->marker);
        } else if (const auto *t = std::get_if<TransferTimer>(&step)) {
            // A device without this timer runs its transfer without a timeout.
            if (!objects.tiTimeoutUpload)
                continue;
            // A coarse timer may fire 5 % early: a device 2.9 s late would lose its upload.
            objects.tiTimeoutUpload->setTimerType(Qt::PreciseTimer);
            // Starting a running timer begins its interval anew, so each such step grants the full
            // time again; an interval of 0 stops it.
            if (t->intervalMs > 0)
                objects.tiTimeoutUpload->start(t->intervalMs);
            else
                objects.tiTimeoutUpload->stop();
        } else if (const auto *r = std::get_if<StoreSnapshot>(&step)) {
            // Copied, because the list of steps may be gone by the time the database answers.
            const StoreSnapshot row = *r;
            // Runs when the write has ended, perhaps much later. It captures the key and not the
            // position, because a reload may have put the device elsewhere in the list. This
            // object must still exist then.
            auto done = [this, key, row](bool stored) {
                if (!stored)
                    debugLog_.warn(QStringLiteral("GERAETE_EINSTELLUNGEN %1: the settings "
                                                  "downloaded from device %1 were not stored")
                                       .arg(key));
                for (int i = 0; i < devices_.list.Count(); ++i) {
                    if (devices_.list[i].VeridaneID.integer() != key)
                        continue;
                    // Taken afresh from the list, since the record the download worked on may be
                    // out of date by now.
                    service::RVeridane d = devices_.list[i];
                    const bool tcp = devices_.objects.at(size_t(i))->isTcp();
                    RunTransferSteps(i, d,
                                     SettingsTransfer(d, key, tcp).snapshotEnded(row, stored));
                    devices_.list.SetVeridane(i, d);
                    return;
                }
                SnapshotEndedWithoutDevice(key, row, stored);
            };
            DatabaseWorker *database = links_.database();
            if (!database) {
                debugLog_.warn(
                    QStringLiteral("GERAETE_EINSTELLUNGEN %1: not written: no database").arg(key));
                done(false);
                continue;
            }
            // Taken before the post and not inside the write, so that a repeated write carries the
            // same time and matches its own row.
            const QDateTime at = QDateTime::currentDateTime();
            // Cut to the whole second: 14:07:30.482 is stored as 14:07:30.000. Two downloads of
            // one device within the same second therefore share a row, and the later one replaces
            // the earlier.
            const QDateTime second = at.addMSecs(-at.time().msec());
            database->post(DatabaseWrite{
                QStringLiteral("GERAETE_EINSTELLUNGEN %1").arg(key),
                [key, row, second](fb::Transaction &tr, bool) {
                    // The key of the row makes a repeated write land on the same row.
                    tr.execute(QStringLiteral(
                                   "UPDATE OR INSERT INTO GERAETE_EINSTELLUNGEN (VERIDANE_ID, "
                                   "GESPEICHERT_AM, FIRMWARE, FW_TYP, FW_VERSION, CONTROL_DATA, "
                                   "SOCKET_DATA, BEMERKUNGEN, STATUS) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?) MATCHING (VERIDANE_ID, GESPEICHERT_AM)"),
                               {key, second, row.firmware, row.fwTyp, row.fwVersion,
                                row.controlData, row.socketData,
                                QStringLiteral("Download vom Gerät"), row.status});
                },
                std::move(done)});
        } else if (const auto *d = std::get_if<DebugText>(&step)) {
            WriteMsg(d->text);
        }
    }
}

void SettingsTransfers::SnapshotEndedWithoutDevice(int key, const StoreSnapshot &row, bool stored)
{
    // The device went (a stop or a reload) while its snapshot waited for the database: the
    // editor still learns how the download ended.
    service::RVeridane gone;
    // A blank record with just the key is enough, as there is no link, timer or list entry left to
    // act on.
    gone.VeridaneID = key;
    // Steps meant for the device or its position have no target any more, so only messages to all
    // clients are passed on.
    for (const Step &step : SettingsTransfer(gone, key, false).snapshotEnded(row, stored))
        if (const auto *m = std::get_if<ClientMessage>(&step); m && m->toAll)
            clientLink_.SendCmdToClient(-1, m->command, m->data);
}

// The clients' requests

void SettingsTransfers::RequestSettingsTransfer(const QString &command, int key,
                                                const QString &snapshotTime)
{
    // Any command other than "UploadConfig" is handled as a download.
    const bool upload = command == QLatin1String("UploadConfig");
    // Asked before the database is read, so an unfit device is refused at once. The refusal has
    // already gone out when the answer is negative.
    if (SettingsTransferDevice(command, key) < 0)
        return;
    if (!upload) {
        // The empty row stands in for the snapshot, which a download does not read.
        StartSettingsTransfer(command, key, {});
        return;
    }
    WriteMsg(QStringLiteral("Lade Gerätekonfiguration: %1, %2").arg(key).arg(snapshotTime));
    const QDateTime at = QDateTime::fromString(snapshotTime, uploadTimeFormat);
    // To the clients, a time that cannot be read is the same as a snapshot that does not exist.
    if (!at.isValid()) {
        WriteMsg(ServiceTexts::snapshotNotFound());
        RefuseSettingsTransfer(ServiceTexts::snapshotNotFound());
        return;
    }
    DatabaseWorker *database = links_.database();
    if (!database) {
        RefuseSettingsTransfer(ServiceTexts::databaseUnavailable());
        return;
    }
    // The device goes on being served while the snapshot is read.
    database->read<fb::Rows>(
        QStringLiteral("Lade Gerätekonfiguration: %1, %2").arg(key).arg(snapshotTime),
        [key, at](fb::Transaction &tr) {
            return tr.query(QStringLiteral("SELECT CONTROL_DATA, SOCKET_DATA FROM "
                                           "GERAETE_EINSTELLUNGEN WHERE VERIDANE_ID = ? AND "
                                           "GESPEICHERT_AM = ?"),
                            {key, at});
        },
        [this, command, key](std::optional<fb::Rows> rows, const QString &error) {
            // No value means the read itself failed; an empty result means it worked but found
            // nothing. The clients get a different text for each.
            if (!rows) {
                WriteMsg(QStringLiteral("Lade Gerätekonfiguration: %1").arg(error));
                RefuseSettingsTransfer(ServiceTexts::databaseUnavailable());
            } else if (rows->size() != 1) {
                // Key and time should name exactly one snapshot; none or several are refused
                // alike, and no row is picked by chance.
                WriteMsg(ServiceTexts::snapshotNotFound());
                RefuseSettingsTransfer(ServiceTexts::snapshotNotFound());
            } else {
                StartSettingsTransfer(command, key, rows->constFirst());
            }
        });
}

// Answers the position of a device that is ready for a transfer, or -1. On -1 the reason is
// already logged and sent to the clients, so callers just return and must not refuse a second
// time.
int SettingsTransfers::SettingsTransferDevice(const QString &command, int key)
{
    const bool upload = command == QLatin1String("UploadConfig");
    int position = -1;
    // Ends at the first match, so the lower position wins if a key occurs twice.
    for (int i = 0; i < devices_.list.Count() && position < 0; ++i)
        if (devices_.list[i].VeridaneID.integer() == key)
            position = i;
    if (position < 0) {
        WriteMsg(QStringLiteral("%1: no loaded device has the key %2")
                     .arg(command, QString::number(key)));
        RefuseSettingsTransfer(ServiceTexts::deviceNotOnline(key));
        return -1;
    }
    if (devices_.list[position].State.text() != ServiceTexts::online()) {
        WriteMsg(
            QStringLiteral("%1: Gerät ist Offline: %2")
                .arg(upload ? QStringLiteral("Start Upload") : QStringLiteral("Start Download"))
                .arg(position));
        RefuseSettingsTransfer(ServiceTexts::deviceNotOnline(key));
        return -1;
    }
    // Keeps a second transfer from starting while the device is still occupied with one.
    if (devices_.DeviceBusy(position)) {
        WriteMsg(QStringLiteral("%1: device %2 is busy").arg(command, QString::number(position)));
        RefuseSettingsTransfer(ServiceTexts::deviceBusy(key));
        return -1;
    }
    return position;
}

void SettingsTransfers::StartSettingsTransfer(const QString &command, int key,
                                              const fb::Row &snapshot)
{
    // Checked again: the device may have changed while the snapshot was read.
    const int position = SettingsTransferDevice(command, key);
    if (position < 0)
        return;
    const bool upload = command == QLatin1String("UploadConfig");
    // Stays empty when the transfer has started; otherwise it holds the text for the clients.
    std::optional<QString> refusal;
    if (upload) {
        WriteMsg(QStringLiteral("Starte Upload"));
        // Columns in the order of the SELECT: 0 is CONTROL_DATA, 1 is SOCKET_DATA.
        refusal = StartConfigUpload(position, snapshot.value(0).toByteArray(),
                                    snapshot.value(1).toByteArray());
    } else {
        refusal = StartConfigDownload(position);
    }
    if (refusal) {
        WriteMsg(QStringLiteral("%1 %2: %3").arg(command, QString::number(key), *refusal));
        RefuseSettingsTransfer(*refusal);
        return;
    }
    // Sent only once the start was accepted, so a refused transfer is never shown as running.
    clientLink_.SendCmdToClient(
        position, QStringLiteral("Update"),
        upload ? QStringLiteral("Action,%1,8").arg(ServiceTexts::configSending())
               : QStringLiteral("Action,%1,7").arg(ServiceTexts::configReceiving()));
}

// The settings editor waits for the end of a transfer: it must hear when none starts.
void SettingsTransfers::RefuseSettingsTransfer(const QString &text)
{
    // Both commands go to all clients, since the one that asked is not known here. The error text
    // goes first, then the command that ends the waiting.
    clientLink_.SendCmdToClient(-1, QStringLiteral("ShowMessageError"), clientSafe(text));
    clientLink_.SendCmdToClient(-1, QStringLiteral("FinishCommunication"), QString());
}
