#pragma once

#include "service/client_outbox.h"
#include "service/core/client_text.h"
#include "service/debug_log.h"
#include "service/kept_messages.h"
#include "service/message_server/tcp_msg_server.h"
#include "shared/service_records.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// What a client may ask of the service that needs its devices, database or language; the
// owner carries it out.
struct ClientLinkRequests
{
    std::function<void()> createProperties;
    std::function<void()> clearProperty;
    std::function<void(int position, const std::optional<QString> &fileName)> startDownload;
    std::function<void(int position)> clearMemory;
    // `snapshotTime`: the stored snapshot to upload; empty for a download.
    std::function<void(const QString &command, int key, const QString &snapshotTime)>
        requestSettingsTransfer;
    std::function<void(const QString &code)> switchLanguage;
};

// The service's side of the client link: the message server, every client's unfinished text,
// the command interpreter, the outbox every message goes through, and the status snapshot a
// client gets when it connects. Reads the device list it is given.
class ServiceClientLink : public QObject
{
    Q_OBJECT

public:
    ServiceClientLink(const TVeridanesList<service::RVeridane> &devices, DebugLog &debugLog,
                      KeptMessages &kept, QString exceptionFolder, ClientLinkRequests requests,
                      QObject *parent = nullptr);

    void SetupMessageServer(int port, const QString &allowedClients);
    // False when the server could not listen.
    bool StartMessageServer();
    // Hands over what is queued, then closes every connection.
    void StopMessageServer();

    // Once set, every client gets "-1,ShowMessageError,<text>;" once, right after it connects:
    // why the service does no device work. The text is made then, in the current language.
    void SetConnectNotice(std::function<QString()> text) { connectNotice_ = std::move(text); }

    // Every message of the service goes out through here.
    void SendCmdToClient(int device, const QString &command, const QString &data);
    void TcpMsgServerMsgConnect(const QString &remoteIP);
    // `connection` tells the client's connections apart: each has its own unfinished text.
    void TcpMsgServerMsgData(const QString &msg, const QString &remoteIP, quint64 connection);
    void TcpMsgServerMsgDisconnect(const QString &remoteIP, quint64 connection);
    void TcpMsgServerMsgError(const QString &remoteIP, const QString &error);
    void OnlineSnapshot(const QString &remoteIP);

    const TTcpMsgServer &TcpMsgServer() const { return TcpMsgServer_; }

signals:
    // A message for every connected client ("%d,%s,%s;").
    void clientMessage(const QString &text);

private:
    void InterpretClientMessage(const QString &message, const QString &remoteIP);
    void SaveMemo(const QString &name);
    void WriteMsg(const QString &text) { debugLog_.write(text); }

    const TVeridanesList<service::RVeridane> &devices_;
    DebugLog &debugLog_;
    KeptMessages &meMsg_;
    QString exceptionFolder_;
    ClientLinkRequests requests_;

    TTcpMsgServer TcpMsgServer_;
    ClientOutbox clientOutbox_{[this](const QStringList &messages) {
        TcpMsgServer_.BroadcastMessages(messages);
    }};
    QHash<quint64, ClientTextBuffer> TCPReceivedStr_;
    std::function<QString()> connectNotice_;
};
