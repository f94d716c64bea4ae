// The service's side of the client link: the status snapshot on connect, the command
// interpreter, and the entry points of the device work the clients ask for.

#include "platform/firebird/transaction.h"
#include "service/client_text.h"
#include "service/online_snapshot.h"
#include "service/service_texts.h"
#include "service/veridane_srv.h"
#include "shared/variant_text.h"

#include <QDir>

namespace {

// Thrown for a client message that cannot be carried out. The loop in TcpMsgServerMsgData catches
// it through std::exception and logs its text, so only that one message is lost.
struct ClientError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Returns a reference into `fields`, so the list must outlive the result. Only a missing field
// throws; one that is present but empty passes. "3,SaveMemo" has two fields, so index 2 throws
// "field 2 is missing", while "3,SaveMemo," yields an empty text.
const QString &fieldAt(const QStringList &fields, qsizetype index)
{
    if (index >= fields.size())
        throw ClientError(QStringLiteral("field %1 is missing").arg(index).toStdString());
    return fields.at(index);
}

// Runs to the millisecond because the snapshot query compares GESPEICHERT_AM for equality; a text
// without that part does not parse and is refused.
const QString uploadTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz");

} // namespace

// Builds "device,command,data;". `data` goes in as it is, so its commas become further fields:
// device 2 with "Update" and "Action,x,8" gives "2,Update,Action,x,8;". Text from outside must
// pass clientSafe() first, or a ";" in it would end the message early.
void TVeriDane_Srv::SendCmdToClient(int device, const QString &command, const QString &data)
{
    WriteMsgIfWanted([&] {
        return QStringLiteral("SendCmdToClient ID:%1, Cmd=%2, Data=%3")
            .arg(device)
            .arg(command, data);
    });
    // Command and data are filled in by one arg() call, so a "%3" inside the command is not taken
    // for a placeholder.
    emit clientMessage(QStringLiteral("%1,%2,%3;").arg(device).arg(command, data));
}

void TVeriDane_Srv::TcpMsgServerMsgConnect(const QString &remoteIP)
{
    OnlineSnapshot(remoteIP);
}

// Sends one "Update" per device, numbered by its position in the list and not by its VeridaneID.
// The address is only logged; the messages themselves name no receiver.
void TVeriDane_Srv::OnlineSnapshot(const QString &remoteIP)
{
    WriteMsg(QStringLiteral("TCP-Msg-Connect: %1").arg(remoteIP));
    for (int i = 0; i < veridaneList_.Count(); ++i)
        SendCmdToClient(
            i, QStringLiteral("Update"),
            QStringLiteral("Online,") +
                onlineValues(veridaneList_[i], ServiceTexts::ok()).join(QLatin1Char(',')));
    WriteMsg(QStringLiteral("TCP-Msg-Connect: %1").arg(remoteIP));
}

// An unfinished message goes with its connection. The texts are keyed by connection and not by
// address, so two clients on one machine do not mix theirs.
void TVeriDane_Srv::TcpMsgServerMsgDisconnect(const QString &remoteIP, quint64 connection)
{
    TCPReceivedStr_.remove(connection);
    WriteMsg(QStringLiteral("TCP-Msg-Disconnect: %1").arg(remoteIP));
}

void TVeriDane_Srv::TcpMsgServerMsgError(const QString &remoteIP, const QString &error)
{
    const QString line = QStringLiteral("TCP-Msg-Error: %1, %2").arg(remoteIP, error);
    // Without an address it is the server's own: no desktop can reach the service.
    if (remoteIP.isEmpty())
        debugLog_.error(line);
    else
        WriteMsg(line);
}

void TVeriDane_Srv::TcpMsgServerMsgData(const QString &msg, const QString &remoteIP,
                                        quint64 connection)
{
    // Creates the buffer on the first text of a connection. The reference is used until the loop
    // below ends, so no command run from there may remove this entry.
    ClientTextBuffer &buffer = TCPReceivedStr_[connection];
    // A false result concerns only the unfinished rest. Complete messages that arrived before it
    // are still in the buffer and run below.
    if (!buffer.append(msg))
        TcpMsgServerMsgError(remoteIP, QStringLiteral("an unfinished message of more than %1 "
                                                      "characters was dropped")
                                           .arg(ClientTextBuffer::capacity));
    // A bad message is dropped alone; the complete ones behind it still run.
    while (const auto message = buffer.takeMessage()) {
        try {
            InterpretClientMessage(*message, remoteIP);
        } catch (const std::exception &e) {
            TcpMsgServerMsgError(remoteIP, QString::fromUtf8(e.what()));
        }
    }
}

// A message reads "number,command,parameters". The number must be valid even for commands that do
// not use it, surplus fields are ignored, and command words are matched with their exact case. For
// the settings transfers the number is the device's VeridaneID, not its list position.
void TVeriDane_Srv::InterpretClientMessage(const QString &message, const QString &)
{
    // Splitting an empty text would give one empty field; the empty list instead makes the log
    // count 0 and the error "field 0 is missing".
    const QStringList fields = message.isEmpty() ? QStringList() : message.split(QLatin1Char(','));
    WriteMsg(QStringLiteral("Receive WinSocket: %1, Count: %2")
                 .arg(message, QString::number(fields.size())));
    const auto number = parseInteger(fieldAt(fields, 0));
    // Checked before the cast below, which would otherwise cut a large number down to another
    // device's: 4294967297 would become 1.
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max())
        throw ClientError(
            QStringLiteral("'%1' is not a device number").arg(fields.at(0)).toStdString());
    const int n = int(*number);
    const QString &command = fieldAt(fields, 1);

    if (command == QLatin1String("SwitchLanguage")) {
        const QString &code = fieldAt(fields, 2);
        language_.SwitchLanguage(code);
        language_.StoreLanguage(code);
    } else if (command == QLatin1String("StoreMsgToMemo")) {
        // Any text other than "1" switches the storing off; a missing field throws and leaves it
        // as it was.
        meMsg_.setStoring(fieldAt(fields, 2) == QLatin1String("1"));
    } else if (command == QLatin1String("SaveMemo")) {
        // An empty name is passed over without an error, whereas a missing field throws.
        if (!fieldAt(fields, 2).isEmpty())
            SaveMemo(fields.at(2));
    } else if (command == QLatin1String("ClearMemo")) {
        meMsg_.clear();
    } else if (command == QLatin1String("CheckProperty")) {
        CreateProperties();
    } else if (command == QLatin1String("ClearProperty")) {
        ClearProperty();
    } else if (command == QLatin1String("StartDownload")) {
        StartDownload(n, std::nullopt);
    } else if (command == QLatin1String("StartDownloadToFile")) {
        StartDownload(n, fieldAt(fields, 2)); // a name that is no name is refused there
    } else if (command == QLatin1String("ClearMemory")) {
        ClearMemory(n);
    } else if (command == QLatin1String("DownloadConfig") ||
               command == QLatin1String("UploadConfig")) {
        RequestSettingsTransfer(command, n, fields);
    }
    // "ChangeProperties", "ClearData" and unknown words have no effect.
}

// Only the name part of what the client sent is used, under a fixed prefix: "C:\logs\memo.txt" is
// saved as "Veridane_Srv_memo.txt" in the exception folder. The memo is cleared last, so a failed
// save throws first and keeps its content.
void TVeriDane_Srv::SaveMemo(const QString &name)
{
    const auto part = clientFileName(name);
    if (!part)
        throw ClientError(QStringLiteral("'%1' is not a file name").arg(name).toStdString());
    QDir().mkpath(ExceptionFolder());
    const QString file = QDir(ExceptionFolder()).filePath(QStringLiteral("Veridane_Srv_") + *part);
    if (const QString error = meMsg_.saveTo(file); !error.isEmpty())
        throw ClientError(QStringLiteral("cannot save %1: %2").arg(file, error).toStdString());
    meMsg_.clear();
}

// Settings transfers

void TVeriDane_Srv::RequestSettingsTransfer(const QString &command, int key,
                                            const QStringList &fields)
{
    // An upload without a time field throws here, before any device check, and so ends in the log
    // rather than in a refusal to the clients.
    const bool upload = command == QLatin1String("UploadConfig");
    const QString snapshotTime = upload ? fieldAt(fields, 2) : QString();
    // The position found is not kept, because the list may change before the transfer starts;
    // StartSettingsTransfer looks it up again. The refusal has already been sent when the result
    // is negative.
    if (SettingsTransferDevice(command, key) < 0)
        return;
    // A download needs nothing from the database and starts within this call, with an empty row.
    if (!upload) {
        StartSettingsTransfer(command, key, {});
        return;
    }
    WriteMsg(QStringLiteral("Lade Gerätekonfiguration: %1, %2").arg(key).arg(snapshotTime));
    const QDateTime at = QDateTime::fromString(snapshotTime, uploadTimeFormat);
    if (!at.isValid()) {
        WriteMsg(ServiceTexts::snapshotNotFound());
        RefuseSettingsTransfer(ServiceTexts::snapshotNotFound());
        return;
    }
    if (!dbWorker_) {
        RefuseSettingsTransfer(ServiceTexts::databaseUnavailable());
        return;
    }
    // The device goes on being served while the snapshot is read.
    dbWorker_->read<fb::Rows>(
        QStringLiteral("Lade Gerätekonfiguration: %1, %2").arg(key).arg(snapshotTime),
        [key, at](fb::Transaction &tr) {
            // The column order matters: StartSettingsTransfer takes value 0 as CONTROL_DATA and
            // value 1 as SOCKET_DATA. The lambda holds copies of key and time and uses nothing of
            // the service.
            return tr.query(QStringLiteral("SELECT CONTROL_DATA, SOCKET_DATA FROM "
                                           "GERAETE_EINSTELLUNGEN WHERE VERIDANE_ID = ? AND "
                                           "GESPEICHERT_AM = ?"),
                            {key, at});
        },
        [this, command, key](std::optional<fb::Rows> rows, const QString &error) {
            // No rows object means the read failed, which is told apart from a read that found
            // nothing. Several matching rows are refused too, since none of them could be
            // preferred. The database's own error text goes to the log only.
            if (!rows) {
                WriteMsg(QStringLiteral("Lade Gerätekonfiguration: %1").arg(error));
                RefuseSettingsTransfer(ServiceTexts::databaseUnavailable());
            } else if (rows->size() != 1) {
                WriteMsg(ServiceTexts::snapshotNotFound());
                RefuseSettingsTransfer(ServiceTexts::snapshotNotFound());
            } else {
                StartSettingsTransfer(command, key, rows->constFirst());
            }
        });
}

// Turns a VeridaneID into the list position, or -1 if the device is not loaded, not online or
// busy. Each -1 has already been logged and refused to the clients, so callers just return and
// must not refuse again.
int TVeriDane_Srv::SettingsTransferDevice(const QString &command, int key)
{
    const bool upload = command == QLatin1String("UploadConfig");
    int position = -1;
    for (int i = 0; i < veridaneList_.Count() && position < 0; ++i)
        if (veridaneList_[i].VeridaneID.integer() == key)
            position = i;
    if (position < 0) {
        WriteMsg(QStringLiteral("%1: no loaded device has the key %2")
                     .arg(command, QString::number(key)));
        RefuseSettingsTransfer(ServiceTexts::deviceNotOnline(key));
        return -1;
    }
    // Every state text but the online one refuses the transfer, not just an offline one.
    if (veridaneList_[position].State.text() != ServiceTexts::online()) {
        WriteMsg(
            QStringLiteral("%1: Gerät ist Offline: %2")
                .arg(upload ? QStringLiteral("Start Upload") : QStringLiteral("Start Download"))
                .arg(position));
        RefuseSettingsTransfer(ServiceTexts::deviceNotOnline(key));
        return -1;
    }
    if (DeviceBusy(position)) {
        WriteMsg(QStringLiteral("%1: device %2 is busy").arg(command, QString::number(position)));
        RefuseSettingsTransfer(ServiceTexts::deviceBusy(key));
        return -1;
    }
    return position;
}

void TVeriDane_Srv::StartSettingsTransfer(const QString &command, int key, const fb::Row &snapshot)
{
    // Checked again: the device may have changed while the snapshot was read.
    const int position = SettingsTransferDevice(command, key);
    // A device that went offline, became busy or left the list during the read ends here, with the
    // clients already told.
    if (position < 0)
        return;
    const bool upload = command == QLatin1String("UploadConfig");
    // Stays empty when the transfer has started; otherwise it holds the reason, which is logged
    // and sent.
    std::optional<QString> refusal;
    if (upload) {
        WriteMsg(QStringLiteral("Starte Upload"));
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
    // Sent only after a successful start, and with the list position, while the request came with
    // the key.
    SendCmdToClient(position, QStringLiteral("Update"),
                    upload ? QStringLiteral("Action,%1,8").arg(ServiceTexts::configSending())
                           : QStringLiteral("Action,%1,7").arg(ServiceTexts::configReceiving()));
}

// The settings editor waits for the end of a transfer: it must hear when none starts.
void TVeriDane_Srv::RefuseSettingsTransfer(const QString &text)
{
    // -1 is no list position, so the message belongs to no device. The reason goes out before the
    // end of the communication.
    SendCmdToClient(-1, QStringLiteral("ShowMessageError"), clientSafe(text));
    SendCmdToClient(-1, QStringLiteral("FinishCommunication"), QString());
}

// `position` must be a valid list index; it is not checked here.
bool TVeriDane_Srv::DeviceBusy(int position) const
{
    const service::RVeridane device = veridaneList_[position];
    return device.Download || device.DownloadConfig || device.UploadConfig;
}
