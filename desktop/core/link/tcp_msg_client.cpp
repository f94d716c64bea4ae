/*
 * Runs a TCP link on a thread of its own and reports to its owner by signals emitted on that
 * thread. start() launches run(), which connects, then stays in serve() until the link ends, and
 * finally emits the closing signals. Other threads never touch the socket: send() puts bytes into
 * out_, drop() and stop() set a flag, and an eventfd wakes the thread's poll. Settings are copied
 * at the start, apart from the atomic read time-out.
 */
#include "desktop/core/link/tcp_msg_client.h"

#include "desktop/core/link/msg_frame_reader.h"
#include "desktop/core/link/text_line_reader.h"
#include "platform/logging/logger.h"
#include "platform/posix/unique_fd.h"

#include <QtEndian>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Writes that make no progress for this long end the link.
constexpr milliseconds SendTimeout{5000};
// The sixth read time-out in a row ends the link.
constexpr int MaxSilentPeriods = 5;
constexpr qsizetype ReceiveChunk = 64 * 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a link ended; the first three are plain socket ends and raise no MsgError.
enum class EndReason
{
    Requested,
    PeerClosed,
    SocketError,
    // This end and Silence are only logged; run() raises MsgError for the last two reasons alone.
    ShortRead,
    Silence,
    WriteFailed,
    OutOfStep,
};

} // namespace

int ReadTimeoutFor(int connectionTimeoutMs)
{
    // The division by 5 is done in integers first: 20000 / 5 = 4000, times 1.9 gives 7600 ms.
    return static_cast<int>(std::lround((connectionTimeoutMs / 5) * 1.9));
}

// The connection and its thread. Settings are taken over by the thread when it starts; the
// outgoing bytes and the open flag are shared under ioLock_ (the writes of the main thread and
// the keep-alives of the reader never mix, because only the reader thread writes the socket).
class TTCPMsgClient::Link
{
public:
    explicit Link(TTCPMsgClient &owner)
        : owner_(owner)
        , wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (!wake_) {
            throw std::runtime_error("eventfd: " + std::string(std::strerror(errno)));
        }
    }

    ~Link() { stop(); }

    void start()
    {
        if (running_) {
            return; // open or being opened
        }
        // A link that ended by itself leaves a finished but joinable thread behind. It must be
        // joined before thread_ is assigned, or std::thread would terminate the program.
        join();
        stopRequested_ = false;
        // A wake left over from the last stop would otherwise make the new thread's first poll
        // return at once.
        drainWake();
        readTimeout_ = ReadTimeoutFor(connectionTimeout_);
        // Set before the thread exists, so a second start() right after this one returns early.
        running_ = true;
        thread_ = std::thread(&Link::run, this, host_, port_, connectionTimeout_, protocol_);
    }

    // Ends the link and waits for the thread; it never waits on the network.
    void stop()
    {
        if (!thread_.joinable()) {
            return;
        }
        // The flag is set before the wake, so the thread finds it when poll returns.
        stopRequested_ = true;
        wake();
        join();
    }

    // Ends the link without joining the thread: callable on the thread itself.
    void drop()
    {
        if (!running_) {
            return;
        }
        stopRequested_ = true;
        wake();
    }

    bool send(const QByteArray &utf8)
    {
        {
            std::lock_guard lock(ioLock_);
            // Bytes are accepted only between a successful connect and the end of serve(). A true
            // result means queued, not sent.
            if (!open_) {
                return false;
            }
            std::array<char, 4> header;
            qToBigEndian<qint32>(static_cast<qint32>(utf8.size()), header.data());
            // Header and text are appended under one lock, so a keep-alive cannot land between
            // them. A text of 5 bytes is queued as 00 00 00 05 and then its bytes.
            out_.append(header.data(), header.size());
            out_.append(utf8);
        }
        wake();
        return true;
    }

    TTCPMsgClient &owner_;
    UniqueFd wake_;
    std::thread thread_;
    // True from start() until the thread is about to report the end, so it covers the connect;
    // active_ covers only the open link.
    std::atomic<bool> running_ = false;
    std::atomic<bool> stopRequested_ = false;
    std::atomic<bool> destroying_ = false;
    std::atomic<bool> active_ = false;
    std::atomic<int> readTimeout_ = ReadTimeoutFor(20000);

    // Main thread only.
    QString host_;
    int port_ = 8081;
    int connectionTimeout_ = 20000;
    int msgTimeout_ = 0;
    TTCPMsgClientProtocol protocol_ = TTCPMsgClientProtocol::clMsgClient;

private:
    void join()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void wake()
    {
        const quint64 one = 1;
        // The result may be ignored: when the counter is too full to add to, the descriptor is
        // readable already and poll wakes anyway.
        [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
    }

    void drainWake()
    {
        quint64 count = 0;
        // One read resets the counter to zero, so several wakes are taken as one. Without it poll
        // would return at once on every round.
        [[maybe_unused]] const auto read = ::read(wake_.get(), &count, sizeof count);
    }

    bool quiet() const { return destroying_; }

    void run(QString host, int port, int connectTimeoutMs, TTCPMsgClientProtocol protocol)
    {
        QString failure;
        UniqueFd socket = connectTo(host, port, milliseconds(connectTimeoutMs), failure);
        if (!socket) {
            // Cleared before ConnectError is emitted, so a retry made in answer to the signal is
            // not turned away by start() as already running.
            running_ = false;
            // A connect that was cancelled on request is no failure and is not reported.
            if (!stopRequested_ && !quiet()) {
                logging::logDebug(QStringLiteral("Message link: connect to %1:%2 failed, %3")
                                      .arg(host, QString::number(port), failure));
                emit owner_.ConnectError(failure);
            }
            return;
        }
        {
            std::lock_guard lock(ioLock_);
            // Opened before MsgConnect is emitted, so a receiver can send its first message from
            // its slot.
            open_ = true;
            out_.clear();
        }
        active_ = true;
        if (!quiet()) {
            emit owner_.MsgConnect();
        }

        QString error;
        const EndReason reason = serve(socket.get(), protocol, error);

        {
            std::lock_guard lock(ioLock_);
            open_ = false;
            // Bytes not yet written are dropped with the link and do not reach the next one.
            out_.clear();
        }
        ::shutdown(socket.get(), SHUT_RDWR);
        socket.reset();
        active_ = false;
        // Cleared before MsgDisconnect, for the same reason as before ConnectError: the receiver
        // may open the link again.
        running_ = false;
        if (reason != EndReason::Requested) {
            logging::logDebug(QStringLiteral("Message link closed: %1").arg(error));
        }
        if (!quiet()) {
            if (reason == EndReason::WriteFailed || reason == EndReason::OutOfStep) {
                emit owner_.MsgError(error);
            }
            emit owner_.MsgDisconnect();
        }
    }

    // A non-blocking connect to the first address that answers within the time-out; a stop
    // request ends the wait.
    UniqueFd connectTo(const QString &host, int port, milliseconds timeout, QString &failure)
    {
        addrinfo hints{};
        // Both IPv4 and IPv6 addresses are accepted and tried in the order the resolver gives
        // them.
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const int resolved = ::getaddrinfo(host.toUtf8().constData(),
                                           QByteArray::number(port).constData(), &hints, &found);
        if (resolved != 0) {
            failure = QStringLiteral("host %1: %2")
                          .arg(host, QString::fromLocal8Bit(::gai_strerror(resolved)));
            return {};
        }
        // Frees the address list on every way out of the function.
        std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
        // One deadline, taken after the name is resolved, is shared by all addresses. With 20000
        // ms, an address refused after 3 s leaves 17 s for the next.
        const Clock::time_point deadline = Clock::now() + timeout;
        for (const addrinfo *address = found; address; address = address->ai_next) {
            UniqueFd socket(::socket(address->ai_family,
                                     address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                     address->ai_protocol));
            if (!socket) {
                failure = systemError(errno);
                continue;
            }
            if (::connect(socket.get(), address->ai_addr, address->ai_addrlen) != 0 &&
                errno != EINPROGRESS) {
                // The socket closes itself at the end of the round, and the next address is tried.
                // failure keeps the latest reason in case none connects.
                failure = systemError(errno);
                continue;
            }
            std::array<pollfd, 2> fds{pollfd{socket.get(), POLLOUT, 0},
                                      pollfd{wake_.get(), POLLIN, 0}};
            for (;;) {
                if (stopRequested_) {
                    failure = QStringLiteral("connect cancelled");
                    return {};
                }
                // Computed anew each round, so a wake or an interrupted poll does not lengthen the
                // wait.
                const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
                if (left.count() <= 0) {
                    failure = QStringLiteral("connect timed out");
                    return {};
                }
                const int ready = ::poll(fds.data(), fds.size(), int(left.count()));
                if (ready < 0 && errno != EINTR) {
                    failure = systemError(errno);
                    return {};
                }
                if (fds[1].revents != 0) {
                    drainWake();
                }
                if (fds[0].revents != 0) {
                    break;
                }
            }
            // A finished connect makes the socket ready whether it worked or not; only SO_ERROR
            // tells which.
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                failure = systemError(error);
                continue;
            }
            // Small frames go out at once instead of being held back to be joined with later ones.
            const int on = 1;
            ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return socket;
        }
        return {};
    }

    // Reads and writes until the link ends; returns why.
    EndReason serve(int socket, TTCPMsgClientProtocol protocol, QString &error)
    {
        TMsgFrameReader frames;
        TTextLineReader lines;
        std::vector<TMsgFrameReader::Event> events;
        QStringList texts;
        QByteArray buffer(ReceiveChunk, Qt::Uninitialized);
        const bool framed = protocol == TTCPMsgClientProtocol::clMsgClient;
        int silentPeriods = 0;
        // Pushed forward by any received bytes, while silentPeriods returns to zero only when the
        // frame reader reports an event.
        Clock::time_point readDeadline = Clock::now() + milliseconds(readTimeout_.load());
        Clock::time_point lastWrite = Clock::now();
        QByteArray sending; // taken from out_, written outside the lock

        for (;;) {
            if (stopRequested_) {
                return EndReason::Requested;
            }
            // New bytes are fetched only when the previous ones are fully written, which keeps
            // frames whole and in order.
            if (sending.isEmpty()) {
                std::lock_guard lock(ioLock_);
                sending.swap(out_);
                if (!sending.isEmpty()) {
                    // The write time-out counts from here, so idle time before this message is not
                    // charged to it.
                    lastWrite = Clock::now();
                }
            }
            // Without framing there is no read time-out; such a link waits for data without limit.
            Clock::time_point wakeAt = framed ? readDeadline : Clock::time_point::max();
            if (!sending.isEmpty()) {
                wakeAt = std::min(wakeAt, lastWrite + SendTimeout);
            }
            std::array<pollfd, 2> fds{
                pollfd{socket, short(POLLIN | (sending.isEmpty() ? 0 : POLLOUT)), 0},
                pollfd{wake_.get(), POLLIN, 0}};
            // With no deadline at all, poll sleeps until the socket or the eventfd is ready.
            int waitMs = -1;
            if (wakeAt != Clock::time_point::max()) {
                // Rounded up: with 0.4 ms left, rounding down would give 0 and the loop would spin
                // until the deadline.
                const auto left = std::chrono::ceil<milliseconds>(wakeAt - Clock::now());
                waitMs = int(std::max<milliseconds::rep>(0, left.count()));
            }
            const int ready = ::poll(fds.data(), fds.size(), waitMs);
            if (ready < 0 && errno != EINTR) {
                error = systemError(errno);
                return EndReason::SocketError;
            }
            if (fds[1].revents != 0) {
                drainWake();
            }
            // Tested again after the poll, so a stop request wins over data that arrived with it.
            if (stopRequested_) {
                return EndReason::Requested;
            }

            // Hang-up and error also lead to recv, which delivers bytes still buffered and then
            // the end or the error code.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t received = ::recv(socket, buffer.data(), buffer.size(), 0);
                if (received == 0) {
                    // An end between frames is a normal close; one inside a frame means a message
                    // was cut off.
                    if (framed && frames.InsideFrame()) {
                        error = QStringLiteral("the service closed the link inside a frame");
                        return EndReason::ShortRead;
                    }
                    error = QStringLiteral("the service closed the link");
                    return EndReason::PeerClosed;
                }
                if (received < 0 && errno != EAGAIN && errno != EINTR) {
                    error = systemError(errno);
                    return EndReason::SocketError;
                }
                if (received > 0) {
                    readDeadline = Clock::now() + milliseconds(readTimeout_.load());
                    if (framed) {
                        // The vector is reused for each read, so earlier events must be removed or
                        // they would be delivered twice.
                        events.clear();
                        frames.Feed(buffer.constData(), received, events);
                        for (const TMsgFrameReader::Event &event : events) {
                            silentPeriods = 0;
                            if (!handle(event, error)) {
                                // The remaining bytes of this read are not used, since the frame
                                // boundaries are lost.
                                return EndReason::OutOfStep;
                            }
                        }
                    } else {
                        texts.clear();
                        lines.Feed(buffer.constData(), received, texts);
                        for (const QString &text : texts) {
                            deliver(text);
                        }
                    }
                }
            }

            if (!sending.isEmpty() && (fds[0].revents & POLLOUT)) {
                const ssize_t written =
                    ::send(socket, sending.constData(), sending.size(), MSG_NOSIGNAL);
                if (written < 0 && errno != EAGAIN && errno != EINTR) {
                    error = QStringLiteral("write failed: %1").arg(systemError(errno));
                    return EndReason::WriteFailed;
                }
                if (written > 0) {
                    // The socket may take only part of the bytes. The rest stays in front, and any
                    // progress restarts the write time-out.
                    sending.remove(0, written);
                    lastWrite = Clock::now();
                }
            }
            if (!sending.isEmpty() && Clock::now() - lastWrite >= SendTimeout) {
                error = QStringLiteral("write blocked for %1 ms").arg(SendTimeout.count());
                return EndReason::WriteFailed;
            }

            if (framed && Clock::now() >= readDeadline) {
                // A half-received frame ends the link at the first time-out, without the further
                // periods an idle link is given.
                if (frames.InsideFrame()) {
                    error = QStringLiteral("a frame stayed incomplete for the read time-out");
                    return EndReason::ShortRead;
                }
                ++silentPeriods;
                // Needs no wake: this thread fetches the bytes itself on a following round.
                queueKeepAlive();
                readDeadline = Clock::now() + milliseconds(readTimeout_.load());
                // With a read time-out of 7600 ms, a link silent from the start ends after 6 *
                // 7600 = 45600 ms.
                if (silentPeriods > MaxSilentPeriods) {
                    // The last keep-alive still goes out, as far as the socket takes it now.
                    std::lock_guard lock(ioLock_);
                    // Appended behind what is still unsent, so the keep-alive cannot break into a
                    // partly written frame.
                    sending.append(out_);
                    out_.clear();
                    [[maybe_unused]] const ssize_t written = ::send(
                        socket, sending.constData(), sending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    error = QStringLiteral("no frame for %1 read time-outs").arg(silentPeriods);
                    return EndReason::Silence;
                }
            }
        }
    }

    bool handle(const TMsgFrameReader::Event &event, QString &error)
    {
        using Kind = TMsgFrameReader::Event::Kind;
        switch (event.kind) {
        case Kind::KeepAlive:
            queueKeepAlive();
            return true;
        case Kind::Message:
            deliver(event.text);
            return true;
        case Kind::Refused:
            logging::logDebug(QStringLiteral("Error: %1").arg(event.length));
            // The receiver still gets one text per refused frame, although it is empty; the link
            // goes on.
            deliver(QString());
            return true;
        case Kind::Close:
            logging::logDebug(QStringLiteral("Error: %1").arg(event.length));
            deliver(QString());
            error = QStringLiteral("frame length %1 out of step").arg(event.length);
            // Makes serve() end the link with OutOfStep, which carries the error text to MsgError.
            return false;
        }
        return true;
    }

    void deliver(const QString &text)
    {
        if (!quiet()) {
            // Emitted without ioLock_ held, so a directly connected slot may call SendMessage or
            // DropLink. It must not stop the link with SetActive(false), which would make this
            // thread join itself.
            emit owner_.MsgData(text);
        }
    }

    void queueKeepAlive()
    {
        std::lock_guard lock(ioLock_);
        // Four zero bytes are a header of length 0 with no text after it.
        out_.append(4, '\0');
    }

    std::mutex ioLock_;
    bool open_ = false;
    QByteArray out_;
};

TTCPMsgClient::TTCPMsgClient(QObject *parent)
    : QObject(parent)
    , link_(std::make_unique<Link>(*this))
{}

TTCPMsgClient::~TTCPMsgClient()
{
    // Set before the stop, so the ending thread emits no further closing signal from an object
    // that is being destroyed.
    link_->destroying_ = true;
    link_->stop();
}

bool TTCPMsgClient::Active() const
{
    return link_->active_;
}

void TTCPMsgClient::SetActive(bool active)
{
    if (active) {
        // Returns at once; the outcome arrives later as MsgConnect or ConnectError.
        link_->start();
    } else {
        // Blocks until the thread has ended, so no signal is emitted by the old link after this
        // returns.
        link_->stop();
    }
}

void TTCPMsgClient::DropLink()
{
    link_->drop();
}

QString TTCPMsgClient::Host() const
{
    return link_->host_;
}

void TTCPMsgClient::SetHost(const QString &host)
{
    // Used from the next start on; a running thread works with its own copy.
    link_->host_ = host;
}

int TTCPMsgClient::Port() const
{
    return link_->port_;
}

void TTCPMsgClient::SetPort(int port)
{
    if (port < 0 || port > 65535) {
        throw std::out_of_range("port " + std::to_string(port) + " outside 0..65535");
    }
    // Reached only with a valid port; a rejected value leaves the old one in place.
    link_->port_ = port;
}

int TTCPMsgClient::ConnectionTimeout() const
{
    return link_->connectionTimeout_;
}

void TTCPMsgClient::SetConnectionTimeout(int milliseconds)
{
    link_->connectionTimeout_ = milliseconds;
}

int TTCPMsgClient::MsgTimeout() const
{
    return link_->msgTimeout_;
}

void TTCPMsgClient::SetMsgTimeout(int milliseconds)
{
    if (milliseconds < 5000) {
        return;
    }
    link_->msgTimeout_ = milliseconds;
    // An open link uses the new value from its next read deadline, because serve() loads it each
    // time it sets one.
    link_->readTimeout_ = ReadTimeoutFor(link_->connectionTimeout_);
}

int TTCPMsgClient::ReadTimeout() const
{
    return link_->readTimeout_;
}

TTCPMsgClientProtocol TTCPMsgClient::Protocol() const
{
    return link_->protocol_;
}

void TTCPMsgClient::SetProtocol(TTCPMsgClientProtocol protocol)
{
    // Setting the same protocol again leaves an open link alone.
    if (protocol == link_->protocol_) {
        return;
    }
    // The link is closed first, since the thread fixes its protocol when it starts. It is not
    // opened again here.
    SetActive(false);
    link_->protocol_ = protocol;
}

bool TTCPMsgClient::SendMessage(const QString &msg)
{
    const QByteArray utf8 = msg.toUtf8();
    // An empty text would be framed with length 0, which is a keep-alive and not a message.
    if (utf8.isEmpty()) {
        return false;
    }
    // The limit applies to UTF-8 bytes, not characters: "ä" counts as 2.
    if (utf8.size() > MaxMessageBytes) {
        logging::logError(QStringLiteral("Message of %1 bytes not sent (at most %2): %3")
                              .arg(utf8.size())
                              .arg(MaxMessageBytes)
                              .arg(msg.left(80)));
        return false;
    }
    // False when the link is not open; the message is then not kept for a later link.
    return link_->send(utf8);
}

} // namespace desktop
