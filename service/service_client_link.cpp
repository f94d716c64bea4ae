/*
 * Turns text received from clients into actions of the service and sends the service's messages
 * out. Received text collects per connection in TCPReceivedStr_ until a message is complete;
 * InterpretClientMessage then splits it at commas and chooses the action by the second field.
 * Actions on the kept messages are done here, the others go through the callbacks in requests_.
 * Outgoing messages pass from SendCmdToClient through the clientMessage signal and clientOutbox_
 * to the broadcast of TcpMsgServer_. SetupMessageServer has to come before StartMessageServer, as
 * it sets the port and makes the connections this depends on.
 */
#include "service/service_client_link.h"

#include "service/core/online_snapshot.h"
#include "service/core/service_texts.h"
#include "shared/variant_text.h"

#include <QDir>
#include <charconv>

namespace {

// Carries the reason a client's message cannot be carried out; TcpMsgServerMsgData catches it and
// logs its text.
struct ClientError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The result refers into `fields`, so the list must outlive it. "3,StartDownloadToFile" has two
// fields, so asking for index 2 throws "field 2 is missing".
const QString &fieldAt(const QStringList &fields, qsizetype index)
{
    if (index >= fields.size())
        throw ClientError(QStringLiteral("field %1 is missing").arg(index).toStdString());
    return fields.at(index);
}

} // namespace

// The device list, log and kept messages are held by reference and must outlive this object.
ServiceClientLink::ServiceClientLink(const TVeridanesList<service::RVeridane> &devices,
                                     DebugLog &debugLog, KeptMessages &kept,
                                     QString exceptionFolder, ClientLinkRequests requests,
                                     QObject *parent)
    : QObject(parent)
    , devices_(devices)
    , debugLog_(debugLog)
    , meMsg_(kept)
    , exceptionFolder_(std::move(exceptionFolder))
    , requests_(std::move(requests))
{}

// To be called once: connect adds a further connection on each call, so a second call would have
// every received text handled twice.
void ServiceClientLink::SetupMessageServer(int port, const QString &allowedClients)
{
    TcpMsgServer_.setPort(port);
    TcpMsgServer_.setConnectionTimeout(30000);
    // An unreadable entry is only logged here; the setup goes on with the others.
    for (const QString &entry : TcpMsgServer_.setAllowedClients(allowedClients))
        WriteMsg(QStringLiteral("MessageLink: AllowedClients entry '%1' is not an address or "
                                "network and admits nobody")
                     .arg(entry));
    connect(&TcpMsgServer_, &TTcpMsgServer::OnMsgConnect, this,
            &ServiceClientLink::TcpMsgServerMsgConnect);
    connect(
        &TcpMsgServer_, &TTcpMsgServer::OnMsgConnected, this,
        [this](const QString &, quint64 connection) {
            if (!connectNotice_)
                return;
            const QString message = QStringLiteral("-1,ShowMessageError,%1;").arg(connectNotice_());
            WriteMsg(
                QStringLiteral("SendCmdToClient connection %1: %2").arg(connection).arg(message));
            // Sent straight to the new connection; through clientMessage it would go to every
            // client.
            TcpMsgServer_.SendMessageTo(connection, message);
        });
    connect(&TcpMsgServer_, &TTcpMsgServer::OnMsgData, this,
            &ServiceClientLink::TcpMsgServerMsgData);
    connect(&TcpMsgServer_, &TTcpMsgServer::OnMsgDisconnect, this,
            &ServiceClientLink::TcpMsgServerMsgDisconnect);
    connect(&TcpMsgServer_, &TTcpMsgServer::OnMsgError, this,
            &ServiceClientLink::TcpMsgServerMsgError);
    connect(&TcpMsgServer_, &TTcpMsgServer::OnMsgRefused, this, [this](const QString &remoteIP) {
        WriteMsg(QStringLiteral("TCP-Msg-Refused: %1 is not an allowed client").arg(remoteIP));
    });
    connect(&TcpMsgServer_, &TTcpMsgServer::OnMsgDebug, this,
            [this](const QString &, const QString &line) { WriteMsg(line); });
    connect(&TcpMsgServer_, &TTcpMsgServer::OnMsgWarning, this,
            [this](const QString &line) { debugLog_.warn(line); });
    // Without this connection the messages of SendCmdToClient would be emitted but never queued
    // for the clients.
    connect(this, &ServiceClientLink::clientMessage, &clientOutbox_, &ClientOutbox::post);
}

bool ServiceClientLink::StartMessageServer()
{
    // A repeated start counts as success and leaves the present connections alone.
    if (TcpMsgServer_.isActive())
        return true;
    if (!TcpMsgServer_.setActive(true))
        return false;
    debugLog_.report(QStringLiteral("Listening on port %1").arg(TcpMsgServer_.ListeningPort()));
    return true;
}

void ServiceClientLink::StopMessageServer()
{
    // The flush has to come first: its messages are broadcast over connections that the next line
    // ends.
    clientOutbox_.flush();
    TcpMsgServer_.setActive(false);
}

void ServiceClientLink::SendCmdToClient(int device, const QString &command, const QString &data)
{
    debugLog_.write([&] {
        return QStringLiteral("SendCmdToClient ID:%1, Cmd=%2, Data=%3")
            .arg(device)
            .arg(command, data);
    });
    // Put together in one allocation: a busy line pass sends one of these per changed value.
    char number[12];
    // Twelve characters hold any 32-bit int (the longest, -2147483648, takes 11), so the error
    // code is not looked at. No terminator is written; the length comes from `end`.
    const auto end = std::to_chars(number, number + sizeof number, device).ptr;
    const QLatin1StringView id(number, end - number);
    QString message;
    // The 3 counts two commas and the semicolon: device 7, "Update" and "Online,1" give
    // "7,Update,Online,1;", 1 + 6 + 8 + 3 = 18 characters.
    message.reserve(id.size() + command.size() + data.size() + 3);
    message.append(id).append(u',').append(command).append(u',').append(data).append(u';');
    emit clientMessage(message);
}

void ServiceClientLink::TcpMsgServerMsgConnect(const QString &remoteIP)
{
    OnlineSnapshot(remoteIP);
}

// The address serves only the log lines. The updates take the common outbox, so clients already
// connected get them again too; an empty device list sends none.
void ServiceClientLink::OnlineSnapshot(const QString &remoteIP)
{
    WriteMsg(QStringLiteral("TCP-Msg-Connect: %1").arg(remoteIP));
    for (int i = 0; i < devices_.Count(); ++i)
        SendCmdToClient(i, QStringLiteral("Update"),
                        QStringLiteral("Online,") +
                            onlineValues(devices_[i], ServiceTexts::ok()).join(QLatin1Char(',')));
    WriteMsg(QStringLiteral("TCP-Msg-Connect: %1").arg(remoteIP));
}

void ServiceClientLink::TcpMsgServerMsgDisconnect(const QString &remoteIP, quint64 connection)
{
    // Drops the unfinished text along with its connection, or the entry would stay in the hash.
    TCPReceivedStr_.remove(connection);
    WriteMsg(QStringLiteral("TCP-Msg-Disconnect: %1").arg(remoteIP));
}

void ServiceClientLink::TcpMsgServerMsgError(const QString &remoteIP, const QString &error)
{
    const QString line = QStringLiteral("TCP-Msg-Error: %1, %2").arg(remoteIP, error);
    // Without an address it is the server's own: no desktop can reach the service.
    if (remoteIP.isEmpty())
        debugLog_.error(line);
    else
        WriteMsg(line);
}

void ServiceClientLink::TcpMsgServerMsgData(const QString &msg, const QString &remoteIP,
                                            quint64 connection)
{
    // The first text of a connection creates its empty buffer here.
    ClientTextBuffer &buffer = TCPReceivedStr_[connection];
    if (!buffer.append(msg))
        TcpMsgServerMsgError(remoteIP, QStringLiteral("an unfinished message of more than %1 "
                                                      "characters was dropped")
                                           .arg(ClientTextBuffer::capacity));
    // A bad message is dropped alone; the complete ones behind it still run.
    while (const auto message = buffer.takeMessage()) {
        try {
            InterpretClientMessage(*message, remoteIP);
        } catch (const std::exception &e) {
            // Catching std::exception also covers what the callbacks in requests_ throw, so it
            // does not escape into the event loop.
            TcpMsgServerMsgError(remoteIP, QString::fromUtf8(e.what()));
        }
    }
}

// The number is required even where the command ignores it: "0,ClearMemo" clears the kept
// messages, while "ClearMemo" alone fails at its first field.
void ServiceClientLink::InterpretClientMessage(const QString &message, const QString &)
{
    // Splitting an empty string would give one empty field; an empty list makes the count 0 and
    // the error "field 0 is missing".
    const QStringList fields = message.isEmpty() ? QStringList() : message.split(QLatin1Char(','));
    WriteMsg(QStringLiteral("Receive WinSocket: %1, Count: %2")
                 .arg(message, QString::number(fields.size())));
    const auto number = parseInteger(fieldAt(fields, 0));
    // Checked before the cast, so that 2147483648 is refused instead of turning into another
    // number.
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max())
        throw ClientError(
            QStringLiteral("'%1' is not a device number").arg(fields.at(0)).toStdString());
    // Used as a list position by startDownload and clearMemory but as a key by
    // requestSettingsTransfer. It is not compared with the device list here, so the callbacks
    // receive it as sent.
    const int n = int(*number);
    const QString &command = fieldAt(fields, 1);

    if (command == QLatin1String("SwitchLanguage")) {
        requests_.switchLanguage(fieldAt(fields, 2));
    } else if (command == QLatin1String("StoreMsgToMemo")) {
        // Just "1" switches storing on; any other text, even an empty one, switches it off, and a
        // missing field is an error.
        meMsg_.setStoring(fieldAt(fields, 2) == QLatin1String("1"));
    } else if (command == QLatin1String("SaveMemo")) {
        // An empty name is ignored without an error; a missing one throws.
        if (!fieldAt(fields, 2).isEmpty())
            SaveMemo(fields.at(2));
    } else if (command == QLatin1String("ClearMemo")) {
        meMsg_.clear();
    } else if (command == QLatin1String("CheckProperty")) {
        requests_.createProperties();
    } else if (command == QLatin1String("ClearProperty")) {
        requests_.clearProperty();
    } else if (command == QLatin1String("StartDownload")) {
        requests_.startDownload(n, std::nullopt);
    } else if (command == QLatin1String("StartDownloadToFile")) {
        requests_.startDownload(n, fieldAt(fields, 2)); // a name that is no name is refused there
    } else if (command == QLatin1String("ClearMemory")) {
        requests_.clearMemory(n);
    } else if (command == QLatin1String("DownloadConfig") ||
               command == QLatin1String("UploadConfig")) {
        // UploadConfig without a third field throws before anything is requested; DownloadConfig
        // never reads that field. The command word is passed on to tell the two apart.
        const bool upload = command == QLatin1String("UploadConfig");
        requests_.requestSettingsTransfer(command, n, upload ? fieldAt(fields, 2) : QString());
    }
    // "ChangeProperties", "ClearData" and unknown words have no effect.
}

void ServiceClientLink::SaveMemo(const QString &name)
{
    // Checked before the folder is made, so a refused name leaves the disk untouched.
    const auto part = clientFileName(name);
    if (!part)
        throw ClientError(QStringLiteral("'%1' is not a file name").arg(name).toStdString());
    // The result is not needed: if the folder cannot be made, saving into it fails and is reported
    // below.
    QDir().mkpath(exceptionFolder_);
    const QString file = QDir(exceptionFolder_).filePath(QStringLiteral("Veridane_Srv_") + *part);
    if (const QString error = meMsg_.saveTo(file); !error.isEmpty())
        throw ClientError(QStringLiteral("cannot save %1: %2").arg(file, error).toStdString());
    // Reached only after a save without error; a failed one throws above and keeps the messages
    // for another try.
    meMsg_.clear();
}
