#include "service/message_server/msg_connection.h"

#include "service/message_server/msg_frames.h"

#include <QStringDecoder>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace msgserver {
namespace {

// Frames are written in pieces of about this size, so a long queue needs no second copy of
// itself in memory.
constexpr qsizetype writeChunkSize = 64 * 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A payload that is not UTF-8 gives an empty text, as a broken frame should not deliver
// replacement characters into commands.
QString decodeStrictly(const char *payload, std::size_t size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(payload, static_cast<qsizetype>(size)));
    return decoder.hasError() ? QString() : text;
}

// Waits until the socket is ready for the events or has failed; false after the time-out.
bool waitFor(int socket, short events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd request{socket, events, 0};
        const int ready = ::poll(&request, 1, static_cast<int>(std::max<qint64>(left.count(), 0)));
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return true; // the next call reports the error
    }
}

} // namespace

MsgConnection::MsgConnection(UniqueFd socket, QString remoteIP, ConnectionTiming timing,
                             ConnectionEvents events)
    : socket_(std::move(socket))
    , remoteIP_(std::move(remoteIP))
    , timing_(timing)
    , events_(std::move(events))
    , buffer_(receiveBufferSize)
{
    writer_ = std::thread([this] { writeFrames(); });
    try {
        reader_ = std::thread([this] { readFrames(); });
    } catch (...) {
        close();
        writer_.join();
        throw;
    }
}

MsgConnection::~MsgConnection()
{
    close();
    if (reader_.joinable())
        reader_.join();
    // The reader joins the writer before it ends.
    if (writer_.joinable())
        writer_.join();
}

void MsgConnection::send(const QByteArray &utf8)
{
    sendAll({utf8});
}

void MsgConnection::sendAll(const std::vector<QByteArray> &messages)
{
    {
        std::lock_guard lock(queueMutex_);
        if (stopWriter_)
            return;
        std::size_t size = 0;
        for (const QByteArray &utf8 : messages)
            size += frameHeaderSize + static_cast<std::size_t>(utf8.size());
        if (queuedBytes_ + size <= timing_.sendQueueLimit) {
            queue_.insert(queue_.end(), messages.begin(), messages.end());
            queuedBytes_ += size;
            queueChanged_.notify_one();
            return;
        }
        // The client takes its messages slower than they come: it gets everything afresh when
        // it connects again.
        queue_.clear();
        queuedBytes_ = 0;
    }
    if (!closing_)
        events_.failed(QStringLiteral("Send queue full: more than %1 bytes wait for the client")
                           .arg(timing_.sendQueueLimit));
    close();
}

void MsgConnection::textHandled()
{
    {
        std::lock_guard lock(handOverMutex_);
        if (unhandledTexts_ > 0)
            --unhandledTexts_;
    }
    handOverChanged_.notify_one();
}

void MsgConnection::close()
{
    if (closing_.exchange(true))
        return;
    // Wakes the reader in poll, recv or its wait for the receiver, and the writer in send.
    ::shutdown(socket_.get(), SHUT_RDWR);
    {
        std::lock_guard lock(queueMutex_);
        stopWriter_ = true;
        queue_.clear();
        queuedBytes_ = 0;
    }
    queueChanged_.notify_one();
    sent_.notify_all();
    {
        std::lock_guard lock(handOverMutex_);
    }
    handOverChanged_.notify_one();
}

// ---- reader ----

void MsgConnection::readFrames()
{
    handleFrames();
    close();
    writer_.join();
    events_.ended();
}

void MsgConnection::handleFrames()
{
    int silentPeriods = 0;
    while (!closing_) {
        const Fill header = fillTo(frameHeaderSize);
        if (header == Fill::Closed)
            return;
        if (header == Fill::TimedOut) {
            // Part of a length and then silence: the stream cannot be trusted any more.
            if (buffered() > 0)
                return;
            send({}); // keep-alive; the client answers it
            if (++silentPeriods > timing_.silentPeriodsAllowed)
                return;
            continue;
        }
        silentPeriods = 0;

        const qint32 length = frameLength(buffer_.data() + begin_);
        if (length == 0) {
            begin_ += frameHeaderSize;
            continue;
        }
        if (length < 0) {
            events_.failed(QStringLiteral("Invalid frame length %1").arg(length));
            return;
        }
        if (length > maxPayloadSize) {
            // What follows cannot be told apart from the next frame.
            events_.debug(
                QStringLiteral("Error: %1 %2").arg(length).arg(buffered() - frameHeaderSize));
            return;
        }
        const std::size_t frameSize = frameHeaderSize + static_cast<std::size_t>(length);
        if (fillTo(frameSize) != Fill::Complete)
            return;
        if (!deliver(buffer_.data() + begin_ + frameHeaderSize, static_cast<std::size_t>(length)))
            return;
        begin_ += frameSize;
    }
}

// Hands the text over once fewer than the limit wait to be handled; false when the connection
// closed meanwhile.
bool MsgConnection::deliver(const char *payload, std::size_t size)
{
    {
        std::unique_lock lock(handOverMutex_);
        handOverChanged_.wait(
            lock, [this] { return unhandledTexts_ < timing_.unhandledTextLimit || closing_; });
        if (closing_)
            return false;
        ++unhandledTexts_;
    }
    events_.received(decodeStrictly(payload, size));
    return true;
}

MsgConnection::Fill MsgConnection::fillTo(std::size_t count)
{
    while (buffered() < count) {
        if (begin_ + count > buffer_.size()) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, buffered());
            end_ -= begin_;
            begin_ = 0;
        }
        if (!waitFor(socket_.get(), POLLIN, timing_.readTimeoutMs))
            return Fill::TimedOut;
        const ssize_t got = ::recv(socket_.get(), buffer_.data() + end_, buffer_.size() - end_, 0);
        if (got > 0)
            end_ += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            return Fill::Closed; // closed by the peer, reset, or shut down here
    }
    return Fill::Complete;
}

// ---- writer ----

void MsgConnection::writeFrames()
{
    std::vector<QByteArray> batch;
    QByteArray bytes;
    while (takeQueue(batch)) {
        for (const QByteArray &message : batch) {
            appendFrames(bytes, message);
            if (bytes.size() < writeChunkSize)
                continue;
            if (const QString error = writeAll(bytes); !error.isEmpty())
                return writerFailed(error);
            bytes.resize(0);
        }
        batch.clear();
        if (bytes.isEmpty())
            continue;
        if (const QString error = writeAll(bytes); !error.isEmpty())
            return writerFailed(error);
        bytes.resize(0);
    }
}

// Waits for messages and takes all of them in one step; false when asked to stop.
bool MsgConnection::takeQueue(std::vector<QByteArray> &batch)
{
    std::unique_lock lock(queueMutex_);
    writing_ = false;
    sent_.notify_all();
    queueChanged_.wait(lock, [this] { return stopWriter_ || !queue_.empty(); });
    if (stopWriter_)
        return false;
    batch.swap(queue_);
    queuedBytes_ = 0;
    writing_ = true;
    return true;
}

bool MsgConnection::waitUntilSent(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(queueMutex_);
    return sent_.wait_until(lock, deadline, [this] {
        return stopWriter_ || (queue_.empty() && !writing_);
    }) && !stopWriter_;
}

// An empty text when every byte went out, else the reason. Blocked means that the socket does
// not become writable within the send time-out: a client that takes a byte now and then does
// not keep its connection (or the writer) alive.
QString MsgConnection::writeAll(const QByteArray &bytes)
{
    const char *next = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t sent = ::send(socket_.get(), next, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            next += sent;
            left -= static_cast<std::size_t>(sent);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(socket_.get(), POLLOUT, timing_.sendTimeoutMs))
                return QStringLiteral("Send time-out: the client took no data for %1 ms")
                    .arg(timing_.sendTimeoutMs);
        } else if (errno != EINTR) {
            return QStringLiteral("Send failed: %1").arg(systemError(errno));
        }
    }
    return {};
}

void MsgConnection::writerFailed(const QString &error)
{
    // A failure caused by closing the connection here is no news.
    if (!closing_)
        events_.failed(error);
    close();
}

} // namespace msgserver
