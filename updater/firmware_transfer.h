#pragma once

#include "updater/hex_file_to_int.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

// The boot loader's waits, counted in ticks of the old PC timer (1/18.2 s).
struct TransferTimings
{
    std::chrono::milliseconds tick{55};
    int handshakeTries = 1000;
    int handshakeTicks = 1;
    // A loader slower than a tick still owes answers to the later "US"s when its first "OK"
    // arrives; "O" waits until each is answered or the line has been quiet this long, and
    // never longer than the limit.
    int settleQuietTicks = 2;
    int settleLimitTicks = 20;
    int blockAckTicks = 50;
    int sumTicks = 100;
};

// Writes a firmware image into the controller's boot loader over an open serial line:
// "US" until "OK", then "O", the image in blocks of 128 bytes, each further block only after
// the loader's "K" that followed the block before, and at the end the loader's sum byte. Each
// answer is read where the exchange puts it: other input in the place of a block's "K" or of the
// sum ends the transfer with that step's error, and a greeting it spoils counts as unanswered.
// Runs on the event loop; every wait is a single-shot timer, so the caller's window stays
// responsive.
class FirmwareTransfer : public QObject
{
    Q_OBJECT

public:
    static constexpr int firstPosition = THexFileToInt::firstSent;
    static constexpr int endPosition = THexFileToInt::endSent; // first position not sent
    static constexpr int blockSize = 128;

    explicit FirmwareTransfer(TransferTimings timings = {}, QObject *parent = nullptr);

    // Starts with the bytes of the image on a device that is open for reading and writing.
    void start(QIODevice &port, const THexFileToInt &image);
    // Stops a running transfer without a verdict (the line went away).
    void abort();
    bool isRunning() const { return m_state != State::Idle; }

    // The part of the image that goes to the controller.
    static QByteArray payload(const THexFileToInt &image);
    static quint8 sum(const QByteArray &bytes);

signals:
    void logLine(const QString &text);
    void finished(bool success);

private:
    enum class State
    {
        Idle,
        Handshake,
        Settle,
        BlockAck,
        Sum
    };

    void sendHandshake();
    void greetingAnswered();
    void SendImage();
    void sendBlock();
    void startWait(State state, int ticks);
    void onReadyRead();
    void onTimeout();
    void checkReceived();
    void foreignGreeting();
    void blockAcknowledged();
    void blockFailed();
    void finish(bool success);
    int nextPosition() const { return firstPosition + int(m_sent); }

    TransferTimings m_timings;
    QTimer m_wait;
    QPointer<QIODevice> m_port;
    QMetaObject::Connection m_readConnection;
    State m_state = State::Idle;
    QByteArray m_payload;
    QByteArray m_received;
    qsizetype m_sent = 0;
    int m_handshakeTries = 0;
    int m_greetingAnswers = 0;
    QDeadlineTimer m_settleLimit;
    quint8 m_sum = 0;
};
