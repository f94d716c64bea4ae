/*
 * Drives the boot loader exchange as a state machine fed by two events: bytes arriving on the port
 * and the expiry of one shared timer. Greetings repeat until answered, a settle phase collects
 * late answers, then blocks and acknowledgements alternate until the sum byte is compared. Each
 * send that expects an answer sets the state and restarts the timer, so one wait is pending at a
 * time. Success and failure both end in finish, while abort ends a transfer silently.
 */
#include "updater/firmware_transfer.h"

#include "updater/hex_file_to_int.h"
#include "updater/loader_answers.h"

#include <algorithm>

namespace {

QString blockNumber(int position)
{
    // Whole blocks counted from position 0, padded to three digits: position 1280 gives "010".
    return QStringLiteral("%1").arg(position / FirmwareTransfer::blockSize, 3, 10, QChar(u'0'));
}

} // namespace

FirmwareTransfer::FirmwareTransfer(TransferTimings timings, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
{
    m_wait.setSingleShot(true);
    m_wait.setTimerType(Qt::PreciseTimer);
    connect(&m_wait, &QTimer::timeout, this, &FirmwareTransfer::onTimeout);
}

QByteArray FirmwareTransfer::payload(const THexFileToInt &image)
{
    QByteArray bytes;
    bytes.reserve(endPosition - firstPosition);
    for (int position = firstPosition; position < endPosition; ++position)
        bytes.append(char(image.GetByte(position)));
    return bytes;
}

quint8 FirmwareTransfer::sum(const QByteArray &bytes)
{
    // Overflow is intended, as the sum is kept modulo 256: 200 + 100 gives 44.
    quint8 total = 0;
    for (char b : bytes)
        total += quint8(b);
    return total;
}

void FirmwareTransfer::start(QIODevice &port, const THexFileToInt &image)
{
    // A transfer still running is dropped without a finished signal, and its read connection goes
    // too, so arrivals are not handled twice.
    abort();
    m_port = &port;
    // The bytes are copied, so the image need not outlive this call.
    m_payload = payload(image);
    m_sum = sum(m_payload);
    m_sent = 0;
    m_handshakeTries = 0;
    m_greetingAnswers = 0;
    port.readAll(); // whatever the line held before this transfer answers nothing of it
    m_received.clear();
    m_readConnection = connect(&port, &QIODevice::readyRead, this, &FirmwareTransfer::onReadyRead);
    sendHandshake();
}

void FirmwareTransfer::abort()
{
    m_wait.stop();
    disconnect(m_readConnection);
    m_port = nullptr;
    m_state = State::Idle;
}

void FirmwareTransfer::sendHandshake()
{
    ++m_handshakeTries;
    m_port->write("US");
    startWait(State::Handshake, m_timings.handshakeTicks);
}

// Called with every arrival once the first "OK" is in.
void FirmwareTransfer::greetingAnswered()
{
    // The limit is set only by the first answer, while the state is still Handshake; later
    // arrivals restart the quiet wait but cannot extend the limit. With the defaults that is 20 x
    // 55 = 1100 ms.
    if (m_state == State::Handshake)
        m_settleLimit.setRemainingTime(m_timings.tick * m_timings.settleLimitTicks);
    // After three greetings and one "OK" the transfer waits; two more answers let it go on at
    // once.
    if (m_greetingAnswers >= m_handshakeTries || m_settleLimit.hasExpired()) {
        SendImage();
        return;
    }
    m_state = State::Settle;
    m_wait.start(std::min(m_timings.tick * m_timings.settleQuietTicks,
                          std::chrono::duration_cast<std::chrono::milliseconds>(
                              m_settleLimit.remainingTimeAsDuration())));
}

void FirmwareTransfer::SendImage()
{
    m_wait.stop();
    emit logLine(tr("Verbindung mit Veridane"));
    // The first block follows "O" directly, without an acknowledgement between them.
    m_port->write("O");
    sendBlock();
}

void FirmwareTransfer::sendBlock()
{
    m_received.clear(); // nothing that came before a block can acknowledge it
    m_port->write(m_payload.mid(m_sent, blockSize));
    // Advances by a full block even if the last one is shorter, so m_sent may pass the payload's
    // end. The last block is answered by the sum instead of a "K".
    m_sent += blockSize;
    if (m_sent < m_payload.size()) {
        startWait(State::BlockAck, m_timings.blockAckTicks);
        return;
    }
    emit logLine(QString::number(m_sum));
    startWait(State::Sum, m_timings.sumTicks);
}

void FirmwareTransfer::startWait(State state, int ticks)
{
    m_state = state;
    m_wait.start(m_timings.tick * ticks);
}

void FirmwareTransfer::onReadyRead()
{
    if (!m_port)
        return;
    m_received += m_port->readAll();
    checkReceived();
}

void FirmwareTransfer::checkReceived()
{
    switch (m_state) {
    case State::Handshake:
    case State::Settle: {
        const GreetingRead read = takeGreetingAnswers(m_received);
        if (read.foreign) {
            foreignGreeting();
            break;
        }
        m_greetingAnswers += read.answers;
        if (m_greetingAnswers > 0)
            greetingAnswered();
        break;
    }
    case State::BlockAck:
        switch (takeBlockAcknowledgement(m_received)) {
        case BlockAnswer::Pending:
            break;
        case BlockAnswer::Acknowledged:
            blockAcknowledged();
            break;
        case BlockAnswer::Foreign:
            blockFailed();
            break;
        }
        break;
    case State::Sum:
        // The sum is the first byte after the image, compared exactly ("a" is no answer to "A");
        // whatever the line brings later may hold the right byte by chance.
        if (m_received.isEmpty())
            break;
        // Both sides are compared as char, since a sum above 127 may be negative there and would
        // not equal a quint8.
        if (m_received.front() == char(m_sum)) {
            emit logLine(tr("Prüfsumme OK"));
            finish(true);
        } else {
            emit logLine(tr("Prüfsumme Fehler"));
            finish(false);
        }
        break;
    case State::Idle:
        break;
    }
}

// What came is no loader's answer, so an "OK" read before it was none either: greet again.
void FirmwareTransfer::foreignGreeting()
{
    // The count of greetings sent is kept, so foreign input does not renew the allowed tries. In
    // Handshake the running timer is left alone and triggers the next greeting.
    m_greetingAnswers = 0;
    if (m_state == State::Settle)
        startWait(State::Handshake, m_timings.handshakeTicks);
}

void FirmwareTransfer::blockFailed()
{
    emit logLine(tr("Sektor %1 FEHLER").arg(blockNumber(nextPosition())));
    finish(false);
}

void FirmwareTransfer::blockAcknowledged()
{
    emit logLine(tr("Sektor %1 OK").arg(blockNumber(nextPosition())));
    sendBlock();
}

void FirmwareTransfer::onTimeout()
{
    switch (m_state) {
    case State::Handshake:
        if (m_handshakeTries < m_timings.handshakeTries) {
            sendHandshake();
            return;
        }
        emit logLine(tr("TimeOut, keine Verbindung"));
        break;
    case State::Settle:
        // Here the expiry is the good case: the line has gone quiet or the limit is reached.
        SendImage();
        return;
    case State::BlockAck:
        blockFailed();
        return;
    case State::Sum:
        emit logLine(tr("Prüfsumme Fehler"));
        break;
    case State::Idle:
        return;
    }
    finish(false);
}

void FirmwareTransfer::finish(bool success)
{
    // Goes back to Idle before the signal, so a slot on finished sees no running transfer and may
    // start a new one.
    abort();
    emit finished(success);
}
