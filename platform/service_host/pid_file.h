#pragma once

#include "platform/service_host/result.h"
#include "platform/posix/unique_fd.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The pid file that marks a running service where no systemd keeps track of it. The file is
// locked (flock) for as long as the object lives, so a second instance cannot start and a
// stale file left by a crash is simply taken over. The file is removed at destruction.
class PidFile
{
public:
    // "<folder>/<serviceName>.pid"
    static QString pathFor(const QString &folder, const QString &serviceName);

    // Creates or opens the file, locks it and writes this process's id. Fails when another
    // live process holds the lock, naming that process's id where the file tells it.
    static Result<PidFile> acquire(const QString &path);

    // The id of the process that holds the lock on the file, or nothing when none does
    // (no file, a stale file, or a holder that has not written its id yet).
    static std::optional<qint64> runningPid(const QString &path);

    PidFile(PidFile &&other) noexcept = default;
    PidFile &operator=(PidFile &&other) noexcept;
    ~PidFile();

    const QString &path() const { return path_; }

private:
    PidFile(QString path, UniqueFd fd);
    void release();

    QString path_;
    UniqueFd fd_;
};
