/*
 * Carries signals out of handler context through a pipe to itself. The handler writes one byte,
 * the notifier wakes the event loop, and readPendingSignals turns the waiting bytes back into
 * stopRequested. The constructor publishes the pipe before it installs the handlers. The
 * destructor puts the old handlers back before it withdraws the pipe, whose ends close only
 * afterwards, with the members.
 */
#include "platform/service_host/signal_watcher.h"

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The one piece of process-wide state a signal handler can reach: the pipe it writes into.
std::atomic<int> signalPipe{-1};
// A handler may use an atomic only when it is lock-free; the interrupted thread could already hold
// a lock.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void writeSignalToPipe(int signalNumber)
{
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent)
    , notifier_(QSocketNotifier::Read)
{
    // O_NONBLOCK keeps the handler from blocking on a full pipe and lets the read loop end once
    // the pipe is empty.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("SignalWatcher: no pipe: %s", std::strerror(errno));
    readEnd_.reset(fds[0]);
    writeEnd_.reset(fds[1]);

    int expected = -1;
    if (!signalPipe.compare_exchange_strong(expected, writeEnd_.get()))
        qFatal("SignalWatcher: only one watcher per process");

    struct sigaction action = {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < watchedSignals.size(); ++i)
        ::sigaction(watchedSignals[i], &action, &previousActions_[i]);

    notifier_.setSocket(readEnd_.get());
    connect(&notifier_, &QSocketNotifier::activated, this, &SignalWatcher::readPendingSignals);
    notifier_.setEnabled(true);
}

SignalWatcher::~SignalWatcher()
{
    for (std::size_t i = 0; i < watchedSignals.size(); ++i)
        ::sigaction(watchedSignals[i], &previousActions_[i], nullptr);
    signalPipe.store(-1);
    notifier_.setEnabled(false);
}

void SignalWatcher::readPendingSignals()
{
    unsigned char buffer[32];
    for (;;) {
        const ssize_t count = ::read(readEnd_.get(), buffer, sizeof buffer);
        if (count <= 0) {
            if (count < 0 && errno == EINTR)
                continue;
            return;
        }
        for (ssize_t i = 0; i < count; ++i)
            emit stopRequested(buffer[i]);
    }
}
