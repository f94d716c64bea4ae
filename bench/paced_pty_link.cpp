/*
 * Moves bytes between the device and a pseudo-terminal at the pace of a serial line. open()
 * creates the pair and starts the pacer thread, which runs pace(). Bytes from the program are
 * queued by the pacer and emitted as received() in this object's thread; bytes from the device are
 * queued by write() under m_mutex and written to the master when due. Both queues are in order of
 * due time, so checking the front is enough. shutDown() joins the thread before it closes the
 * descriptors the thread uses.
 */
#include "paced_pty_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Sleeping ends this long before a byte is due; the rest is spun.
constexpr std::chrono::microseconds spinMargin{250};

timespec toTimespec(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return {time_t(seconds.count()), long((span - seconds).count())};
}

} // namespace

PacedPtyLink::PacedPtyLink(std::chrono::nanoseconds characterTime, QObject *parent)
    : DeviceLink(parent)
    , m_characterTime(characterTime)
{}

PacedPtyLink::~PacedPtyLink()
{
    shutDown();
}

bool PacedPtyLink::open(QString *error)
{
    if (m_master >= 0)
        return true;
    // The text is built before shutDown(), whose own calls could change errno. shutDown() then
    // closes whatever was opened so far.
    auto fail = [&](const char *step) {
        *error = QStringLiteral("%1: %2").arg(QLatin1String(step),
                                              QString::fromLocal8Bit(std::strerror(errno)));
        shutDown();
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return fail("posix_openpt");
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    // The bench keeps the slave open too, so that the master sees no hang-up while the program
    // has not opened it yet or reopens it; raw, so that nothing echoes before the program sets
    // its own line settings.
    m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open slave");
    termios raw{};
    if (tcgetattr(m_slave, &raw) != 0)
        return fail("tcgetattr");
    cfmakeraw(&raw);
    if (tcsetattr(m_slave, TCSANOW, &raw) != 0)
        return fail("tcsetattr");
    // A full buffer must make the pacer's write fail, not block, or both directions would stall.
    if (fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0)
        return fail("fcntl");
    // Lets write() and shutDown() wake the pacer out of a sleep without a time limit.
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
        return fail("eventfd");
    m_stop = false;
    m_toDeviceFree = m_toProgramFree = Clock::now();
    m_pacer = std::thread([this] { pace(); });
    return true;
}

void PacedPtyLink::shutDown()
{
    // Set before the wake-up, so that the woken pacer sees it and leaves its loop.
    m_stop = true;
    if (m_wake >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    }
    if (m_pacer.joinable())
        m_pacer.join();
    for (int *fd : {&m_master, &m_slave, &m_wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PacedPtyLink::write(const QByteArray &bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    const auto now = Clock::now();
    {
        std::lock_guard lock(m_mutex);
        // Only the first write after a hand-over counts as the answer; later ones find the flag
        // cleared.
        if (std::exchange(m_answerPending, false))
            m_answering += (now - m_handedOver).count();
        for (const char byte : bytes) {
            // A byte starts once the line is free. With 1 ms per character, two bytes written at 0
            // on an idle line are due at 1 and 2 ms, and one written at 1.5 ms is due at 3 ms.
            const auto start = std::max(now, m_toProgramFree);
            m_toProgramFree = start + m_characterTime;
            m_toProgram.push_back({m_toProgramFree, start, byte});
        }
    }
    // The pacer may be asleep until a time chosen before these bytes came.
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

QString PacedPtyLink::stateText() const
{
    return m_master >= 0 ? QStringLiteral("open") : QStringLiteral("off");
}

QString PacedPtyLink::address() const
{
    return QStringLiteral("serial=%1").arg(m_slavePath);
}

void PacedPtyLink::pace()
{
    while (!m_stop) {
        auto next = Clock::time_point::max();
        {
            std::lock_guard lock(m_mutex);
            if (!m_toProgram.empty())
                next = m_toProgram.front().due;
        }
        if (!m_toDevice.empty())
            next = std::min(next, m_toDevice.front().due);
        if (waitUntil(next))
            readMaster(Clock::now());
        deliverDue(Clock::now());
    }
}

// Returns true when the master has bytes to read. For a byte due in 1000 us it sleeps up to 750
// us; within the margin the timeout is 0, so pace() calls it over and over until the byte is due.
bool PacedPtyLink::waitUntil(Clock::time_point next)
{
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake, POLLIN, 0}};
    timespec timeout{0, 0};
    const timespec *limit = &timeout;
    if (next == Clock::time_point::max())
        limit = nullptr;
    else if (const auto sleep = next - Clock::now() - spinMargin; sleep.count() > 0)
        timeout = toTimespec(sleep);
    if (ppoll(fds, 2, limit, nullptr) <= 0)
        return false;
    // Reading sets the counter back to 0; left as it is, it would end each later ppoll() at once.
    if (fds[1].revents & POLLIN) {
        quint64 count = 0;
        [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
    }
    return fds[0].revents & POLLIN;
}

void PacedPtyLink::readMaster(Clock::time_point now)
{
    char buffer[4096];
    const ssize_t size = ::read(m_master, buffer, sizeof buffer);
    if (size > 0 && m_answered)
        m_programTurns += (now - *std::exchange(m_answered, std::nullopt)).count();
    for (ssize_t i = 0; i < size; ++i) {
        const auto start = std::max(now, m_toDeviceFree);
        m_toDeviceFree = start + m_characterTime;
        m_toDevice.push_back({m_toDeviceFree, start, buffer[i]});
    }
}

void PacedPtyLink::deliverDue(Clock::time_point now)
{
    QByteArray toDevice;
    while (!m_toDevice.empty() && m_toDevice.front().due <= now) {
        // Lateness is included: a byte started at 0, due at 1 ms and taken at 1.2 ms adds 1.2 ms.
        m_onLine += (now - m_toDevice.front().start).count();
        toDevice += m_toDevice.front().value;
        m_toDevice.pop_front();
    }
    if (!toDevice.isEmpty()) {
        {
            std::lock_guard lock(m_mutex);
            // Set before the signal is posted, so that the device's write() finds it.
            m_handedOver = now;
            m_answerPending = true;
        }
        QMetaObject::invokeMethod(
            this, [this, toDevice] { emit received(toDevice); }, Qt::QueuedConnection);
    }
    QByteArray toProgram;
    {
        // Held only while the due bytes are taken out, so that writing to the pty does not keep
        // write() waiting.
        std::lock_guard lock(m_mutex);
        while (!m_toProgram.empty() && m_toProgram.front().due <= now) {
            m_onLine += (now - m_toProgram.front().start).count();
            toProgram += m_toProgram.front().value;
            m_toProgram.pop_front();
        }
    }
    // The program's end takes what a line delivers; a full buffer would mean it stopped reading.
    if (!toProgram.isEmpty()) {
        [[maybe_unused]] const auto written =
            ::write(m_master, toProgram.constData(), size_t(toProgram.size()));
        m_answered = Clock::now();
    }
}
