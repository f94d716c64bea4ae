/*
 * Gathers the "*.el" files of one folder into memory, in name order and under a size limit that
 * they share. Each file is opened and checked as a bare descriptor, then handed to QFile for
 * reading. Files that fail the opening check are skipped, whereas a read error or an exceeded
 * limit throws MailError and yields no list at all.
 */
#include "shared/crash_report_files.h"

#include "shared/mail_error.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens without following a link and without blocking on a pipe; -1 for anything but a
// regular file.
int openRegularFile(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status
    {};
    // The check runs on the open descriptor, so it holds for the very file that is read later,
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QList<CrashReportFile> readCrashReports(const QString &folder, qint64 maxBytes)
{
    QList<CrashReportFile> reports;
    const QDir dir(folder);
    if (!dir.exists())
        return reports;
    qint64 total = 0;
    const QStringList names =
        dir.entryList({QStringLiteral("*.el")}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const int fd = openRegularFile(path);
        if (fd < 0)
            continue;
        QFile file;
        // AutoCloseHandle lets QFile close the descriptor when the loop pass ends or throws; after
        // a failed open it is closed by hand.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw MailError(QStringLiteral("crash report %1 cannot be read").arg(path));
        }
        // Read one byte past the limit so that a file growing meanwhile is still caught.
        const QByteArray content = file.read(maxBytes - total + 1);
        if (file.error() != QFileDevice::NoError)
            throw MailError(
                QStringLiteral("crash report %1 cannot be read: %2").arg(path, file.errorString()));
        // With maxBytes 100 and 60 bytes already taken, up to 41 are read: 40 make exactly 100 and
        // pass, 41 make 101 and throw.
        total += content.size();
        if (total > maxBytes)
            throw MailError(QStringLiteral("the crash reports in %1 exceed %2 bytes together")
                                .arg(folder, QString::number(maxBytes)));
        reports << CrashReportFile{path, name, content};
    }
    return reports;
}
