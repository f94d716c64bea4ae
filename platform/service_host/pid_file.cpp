#include "platform/service_host/pid_file.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A desktop asking whether the service runs holds a shared lock for an instant; a start that
// meets it tries again before it gives up.
constexpr int lockAttempts = 20;
constexpr unsigned long lockRetryMs = 5;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<qint64> readPid(int fd)
{
    char buffer[32] = {};
    const ssize_t count = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (count <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 pid = QByteArray(buffer, count).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? std::optional(pid) : std::nullopt;
}

bool writePid(int fd)
{
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n';
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), text.size(), 0) == text.size();
}

// The file at the path is still the one locked: a holder that ended removes its file before it
// lets go of the lock, so a lock on an unlinked file means "open the path again".
bool stillNamedBy(int fd, const QByteArray &path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool lockExclusive(int fd)
{
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        QThread::msleep(lockRetryMs);
    }
    errno = EWOULDBLOCK;
    return false;
}

} // namespace

QString PidFile::pathFor(const QString &folder, const QString &serviceName)
{
    return QDir(folder).filePath(serviceName + QStringLiteral(".pid"));
}

Result<PidFile> PidFile::acquire(const QString &path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    for (;;) {
        // O_NOFOLLOW: the service may run as root in a folder others can write to.
        UniqueFd fd(
            ::open(nativePath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (!fd.isValid())
            return Result<PidFile>::failure(
                QStringLiteral("Cannot open the pid file %1: %2").arg(path, systemError(errno)));
        if (!lockExclusive(fd.get())) {
            const int error = errno;
            if (error != EWOULDBLOCK)
                return Result<PidFile>::failure(QStringLiteral("Cannot lock the pid file %1: %2")
                                                    .arg(path, systemError(error)));
            const std::optional<qint64> holder = readPid(fd.get());
            return Result<PidFile>::failure(
                holder ? QStringLiteral("Another instance is running (process %1, pid file %2)")
                             .arg(*holder)
                             .arg(path)
                       : QStringLiteral("Another instance is running (pid file %1)").arg(path));
        }
        if (!stillNamedBy(fd.get(), nativePath))
            continue;
        if (!writePid(fd.get()))
            return Result<PidFile>::failure(
                QStringLiteral("Cannot write the pid file %1: %2").arg(path, systemError(errno)));
        return Result<PidFile>::success(PidFile(path, std::move(fd)));
    }
}

std::optional<qint64> PidFile::runningPid(const QString &path)
{
    const UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.isValid())
        return std::nullopt;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd.get(), LOCK_UN);
        return std::nullopt;
    }
    if (errno != EWOULDBLOCK)
        return std::nullopt;
    // The holder writes its id right after it took the lock.
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        if (const std::optional<qint64> pid = readPid(fd.get()))
            return pid;
        QThread::msleep(lockRetryMs);
    }
    return std::nullopt;
}

PidFile::PidFile(QString path, UniqueFd fd)
    : path_(std::move(path))
    , fd_(std::move(fd))
{}

PidFile &PidFile::operator=(PidFile &&other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        fd_ = std::move(other.fd_);
    }
    return *this;
}

PidFile::~PidFile()
{
    release();
}

void PidFile::release()
{
    if (!fd_.isValid())
        return;
    // Removed while still locked, so that no one takes over a file that is about to vanish;
    // a file someone put in its place is not ours to remove.
    const QByteArray nativePath = QFile::encodeName(path_);
    if (stillNamedBy(fd_.get(), nativePath))
        ::unlink(nativePath.constData());
    fd_.reset();
}
