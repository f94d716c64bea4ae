#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <atomic>

// A desktop-side peer of the message link for tests and benchmarks, on a real TCP connection.
// It reads the frame rules on its own (a 4-byte big-endian length, then that much UTF-8; 0 a
// keep-alive) and shares no code with the server, so that a misreading cannot hide on both
// sides. The wait functions run the event loop of the calling thread.
class MsgTestClient : public QObject
{
    Q_OBJECT

public:
    explicit MsgTestClient(QObject *parent = nullptr);

    // Connects from localAddress (any loopback address works on Linux) to the port.
    bool connectTo(quint16 port, const QHostAddress &localAddress = QHostAddress::LocalHost,
                   int timeoutMs = 5000);
    void disconnectFromServer();
    bool isConnected() const;

    // One frame with the text's UTF-8 bytes, whatever their number.
    void sendText(const QString &text);
    void sendKeepAlive();
    // Bytes as they are: broken or partial frames.
    void sendRaw(const QByteArray &bytes);
    static QByteArray lengthBytes(qint32 length);

    // Answer every keep-alive of the server with one, as the desktop program does.
    void setAnswerKeepAlives(bool on) { answerKeepAlives_ = on; }
    // Benchmarks only count what arrives.
    void setKeepTexts(bool on) { keepTexts_ = on; }

    // Payloads of the text frames in the order received, and their texts.
    QList<QByteArray> payloads() const { return payloads_; }
    QStringList texts() const;
    QString joinedTexts() const { return texts().join(QString()); }
    // Safe to read from another thread.
    int textCount() const { return textCount_.load(); }
    int keepAliveCount() const { return keepAliveCount_.load(); }
    // A length the client cannot take (negative) was received; reading stopped.
    bool sawBrokenFrame() const { return brokenFrame_; }

    bool waitForText(const QString &text, int timeoutMs = 5000);
    bool waitForTextCount(int count, int timeoutMs = 5000);
    bool waitForKeepAlives(int count, int timeoutMs = 5000);
    bool waitForDisconnected(int timeoutMs = 5000);

private:
    void readFrames();
    void takeFrame(QByteArray payload);

    QTcpSocket socket_{this};
    QByteArray received_;
    QList<QByteArray> payloads_;
    std::atomic<int> textCount_{0};
    std::atomic<int> keepAliveCount_{0};
    bool answerKeepAlives_ = false;
    bool keepTexts_ = true;
    bool brokenFrame_ = false;
};
