/*
 * Turns a fatal signal into a text report and a journal line, then lets the signal end the
 * process. All that can allocate, load or fail is done beforehand by installCrashHandler, which
 * fills the static state, keeps the report folder open and sets the handler last. When a signal
 * arrives, onFatalSignal lets one thread claim the report through the atomic reporter, and
 * writeReport composes it in fixed buffers and sends it out with plain write calls. The handler
 * only reads the state, so every field must be filled before the first sigaction call.
 */
#include "platform/crash_report/crash_handler.h"

#include "platform/crash_report/fixed_text.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace crash {

namespace {

// Deeper stacks are cut to this many innermost frames, so the array in writeReport has a fixed
// size.
constexpr int maxFrames = 64;
constexpr std::size_t textSize = 256;

// A signal handler reaches only what lives in static storage; this is filled once by
// installCrashHandler before any handler is set and read-only afterwards.
struct HandlerState
{
    // Stays open once installed, so the handler creates files relative to it and needs no path
    // lookup of the folder; -1 means not installed.
    int folderFd = -1;
    char program[textSize] = {};
    char version[textSize] = {};
    // Serves only the wording of the journal line; files are created through folderFd.
    char folder[1024] = {};
};
HandlerState state;
// The thread that writes the report; 0 while none does.
std::atomic<long> reporter{0};
// Room for the handler on a stack overflow.
alignas(16) char alternateStack[64 * 1024];

// Cuts text that is too long and always terminates it: 300 bytes copied into 256 leave 255 and the
// terminator. The size must be at least 1, because size - 1 would wrap round at 0.
void copyText(char *target, std::size_t size, const QByteArray &text)
{
    const std::size_t count = std::min(size - 1, std::size_t(text.size()));
    std::memcpy(target, text.constData(), count);
    target[count] = '\0';
}

// write may take only part of the data, so the loop goes on with the rest. An error ends it
// silently, because the handler has nobody to report to.
void writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 ends the loop too; without that, a descriptor accepting nothing would keep
        // the handler here for ever.
        if (written <= 0)
            return;
        data += written;
        size -= std::size_t(written);
    }
}

void writeText(int fd, const FixedText &text)
{
    writeAll(fd, text.data(), text.size());
}

// For 5 March 2024, 07:08:09, the file name form is 20240305_070809 and the header form 2024-03-05
// 07:08:09.
FixedText &appendTime(FixedText &text, const UtcTime &t, bool forFileName)
{
    text.appendNumber(std::uint64_t(t.year), 4)
        .append(forFileName ? "" : "-")
        .appendNumber(std::uint64_t(t.month), 2)
        .append(forFileName ? "" : "-")
        .appendNumber(std::uint64_t(t.day), 2)
        .append(forFileName ? '_' : ' ')
        .appendNumber(std::uint64_t(t.hour), 2)
        .append(forFileName ? "" : ":")
        .appendNumber(std::uint64_t(t.minute), 2)
        .append(forFileName ? "" : ":")
        .appendNumber(std::uint64_t(t.second), 2);
    return text;
}

// Creates the report file; a second crash report of the same second and process gets a number.
int createReportFile(const UtcTime &time, FixedText &name)
{
    // O_EXCL never opens an existing file, so an earlier report is not overwritten. The first name
    // carries no number, the next ones _1 to _99, then the search ends with -1.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = FixedText();
        name.append(state.program).append('_');
        appendTime(name, time, true).append('_').appendNumber(std::uint64_t(::getpid()));
        if (attempt > 0)
            name.append('_').appendNumber(std::uint64_t(attempt));
        name.append(".el");
        const int fd = ::openat(state.folderFd, name.data(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
        // Only a name already taken is worth another attempt; any other error would meet the next
        // name as well.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Works without a file too: when fd is -1 the report is skipped, but the journal line still goes
// to standard error and names the folder.
void writeReport(int signalNumber, const siginfo_t *info)
{
    struct timespec now
    {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const UtcTime time = utcFromEpoch(now.tv_sec);

    FixedText name;
    const int fd = createReportFile(time, name);

    FixedText header;
    header.append("Crash report of ").append(state.program).append(' ').append(state.version);
    header.append("\nSignal: ").append(signalName(signalNumber)).append(" (");
    header.appendSigned(signalNumber).append("), code ").appendSigned(info ? info->si_code : 0);
    // The kernel fills in si_addr for these faults. For SIGABRT the same storage holds details of
    // the sender, so an address printed there would mislead.
    if (info && (signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE ||
                 signalNumber == SIGILL))
        header.append(", address ").appendHex(std::uint64_t(std::uintptr_t(info->si_addr)));
    header.append("\nProcess: ").appendNumber(std::uint64_t(::getpid()));
    header.append(", thread ").appendSigned(std::int64_t(::syscall(SYS_gettid)));
    header.append("\nTime (UTC): ");
    appendTime(header, time, false).append('\n');

    void *frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);

    if (fd >= 0) {
        // The order of the writes is the layout of the report: backtrace_symbols_fd writes
        // straight to the descriptor, so header and title must already be out.
        writeText(fd, header);
        FixedText title;
        title.append("Backtrace:\n");
        writeText(fd, title);
        ::backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
        ::close(fd);
    }

    // One line for the journal.
    FixedText line;
    line.append(state.program).append(": fatal ").append(signalName(signalNumber));
    if (fd >= 0)
        line.append(", crash report ").append(state.folder).append('/').append(name.data());
    else
        line.append(", no crash report could be written into ").append(state.folder);
    line.append('\n');
    writeText(STDERR_FILENO, line);
}

// Three cases meet here. The first thread swaps the 0 in reporter for its own id and writes the
// report. A thread that crashes again while reporting finds its own id and goes straight to raise.
// Any other thread waits.
void onFatalSignal(int signalNumber, siginfo_t *info, void *)
{
    const long self = ::syscall(SYS_gettid);
    long none = 0;
    // On failure the exchange stores the current holder in none, which the next branch compares
    // with self.
    if (reporter.compare_exchange_strong(none, self)) {
        writeReport(signalNumber, info);
    } else if (none != self) {
        // Another thread writes its report and then ends the process.
        for (;;)
            ::pause();
    }
    // SA_RESETHAND has restored the default action. The signal raised again stays pending
    // until the handler returns and then ends the process with the context of the crash.
    ::raise(signalNumber);
}

} // namespace

// Only joins the path and touches no disk; installCrashHandler creates the folder it is given.
QString exceptionFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Exception"));
}

// Each failure returns before the state or a signal action is changed, so a failed call leaves
// things as they were.
bool installCrashHandler(const QString &folder, const QString &programName,
                         const QString &versionText, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    // Made absolute so that the path in the journal line still holds after a change of the working
    // directory.
    const QByteArray path = QFile::encodeName(QDir(folder).absolutePath());
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("the folder %1 cannot be opened: %2")
                         .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Opening a folder for reading does not show that files can be created in it; that takes both
    // write and search permission.
    if (::access(path.constData(), W_OK | X_OK) != 0) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("the folder %1 is not writable").arg(folder);
        return false;
    }
    // A repeated call replaces the descriptor instead of leaking the earlier one.
    if (state.folderFd >= 0)
        ::close(state.folderFd);
    state.folderFd = fd;
    copyText(state.program, sizeof state.program, programName.toUtf8());
    copyText(state.version, sizeof state.version, versionText.toUtf8());
    copyText(state.folder, sizeof state.folder, path);

    // The first backtrace loads the unwinder; a signal handler must not be the one to do that.
    void *frames[2];
    ::backtrace(frames, 2);

    // Registered for the calling thread, so that the handler can still run there when that
    // thread's own stack is used up.
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action
    {};
    action.sa_sigaction = &onFatalSignal;
    // SA_SIGINFO hands over the fault address, SA_ONSTACK selects the alternate stack, and
    // SA_RESETHAND is what lets the raise in onFatalSignal end the process.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    // The other fatal signals stay unblocked during the report, so a different fault inside it
    // enters onFatalSignal again and is recognised by the thread id.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : fatalSignals)
        ::sigaction(signalNumber, &action, nullptr);
    return true;
}

} // namespace crash
