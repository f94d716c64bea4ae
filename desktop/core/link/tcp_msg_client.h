#pragma once

#include <QObject>
#include <QString>
#include <memory>

// The desktop's end of the message link to the service: one TCP connection, read and written on
// a thread of its own. Connecting happens on that thread as well, so no call of this class waits
// for the network; a failed connect is reported by ConnectError, not by SetActive.
namespace desktop {

enum class TTCPMsgClientProtocol : quint8
{
    clMsgClient = 0,  // length-framed messages with keep-alives (the service's link)
    clSimpleText = 1, // UTF-8 lines ended by NUL or CR LF; no keep-alive, no size limit
};

// Longest message, in UTF-8 bytes, that the service takes in one frame.
inline constexpr int MaxMessageBytes = 999;

// The read time-out that follows from a connection time-out: (timeout div 5) x 1.9, rounded.
int ReadTimeoutFor(int connectionTimeoutMs);

class TTCPMsgClient : public QObject
{
    Q_OBJECT

public:
    explicit TTCPMsgClient(QObject *parent = nullptr);
    // Closes the link without raising any event.
    ~TTCPMsgClient() override;

    // True while the link is open (connected, reader running).
    bool Active() const;
    // true: start connecting on the reader thread unless a link is open or being opened; returns
    // at once. false: close the link and wait for the reader thread (it never waits on the
    // network); MsgDisconnect follows when a link was open.
    void SetActive(bool active);

    // Ends the open link from any thread, the reader thread's own handlers included, without
    // waiting for it; MsgDisconnect follows as for every end of a link.
    void DropLink();

    QString Host() const;
    void SetHost(const QString &host);
    int Port() const;
    // std::out_of_range outside 0..65535.
    void SetPort(int port);
    // Connect time-out and base of the read time-out of the next connect. Default 20000.
    int ConnectionTimeout() const;
    void SetConnectionTimeout(int milliseconds);
    // Values below 5000 are ignored; otherwise stored and the read time-out is recomputed from
    // ConnectionTimeout.
    int MsgTimeout() const;
    void SetMsgTimeout(int milliseconds);
    // Read time-out in force: ReadTimeoutFor(ConnectionTimeout) as of the last connect.
    int ReadTimeout() const;
    // Changing the protocol closes an open link; it is not reopened.
    TTCPMsgClientProtocol Protocol() const;
    void SetProtocol(TTCPMsgClientProtocol protocol);

    // Queues one frame for the reader thread to write and returns at once. Returns false and
    // sends nothing for an empty text, a text of more than MaxMessageBytes UTF-8 bytes (logged)
    // or while no link is open; the caller then warns the user.
    bool SendMessage(const QString &msg);

signals:
    // Emitted on the reader thread, one per frame (an empty text for a refused or undecodable
    // frame). Connect with Qt::DirectConnection to handle the text on the reader thread, or
    // normally to receive it queued in the receiver's thread.
    void MsgData(const QString &msg);
    // The link is open: emitted on the reader thread before the first MsgData of the link.
    void MsgConnect();
    // Exactly once for every end of an open link: the service closed it, a read or write
    // failed, the link stayed silent too long, or SetActive(false).
    void MsgDisconnect();
    // A failure on an open link other than a plain socket error (the link is closed as well).
    void MsgError(const QString &error);
    // The connect failed (host unknown, refused, connect time-out); no link was opened.
    void ConnectError(const QString &error);

private:
    class Link;
    std::unique_ptr<Link> link_;
};

} // namespace desktop
