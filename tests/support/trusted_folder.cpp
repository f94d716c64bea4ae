/*
 * Makes a uniquely named root-owned folder below a fixed parent and deletes it again on
 * destruction. The constructor checks for root, then puts the parent in order, and only then
 * creates the folder; a step that fails leaves path_ empty and its reason in error_. Because path_
 * is set last, isValid() holds only when the whole sequence went through.
 */
#include "trusted_folder.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace {

QString systemError(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

// Made by root for root; a parent that someone else made or may write is taken back.
bool ensureRootFolder(const QByteArray &path, QString *error)
{
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST) {
        *error = systemError(QStringLiteral("mkdir %1").arg(QString::fromLocal8Bit(path)));
        return false;
    }
    struct stat st
    {};
    // lstat does not follow a symbolic link, so a link at this path is refused even when it points
    // to a folder.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(QString::fromLocal8Bit(path));
        return false;
    }
    if ((st.st_uid != 0 || st.st_gid != 0) && ::chown(path.constData(), 0, 0) != 0) {
        *error = systemError(QStringLiteral("chown %1").arg(QString::fromLocal8Bit(path)));
        return false;
    }
    // The umask cuts the mode given to mkdir: under 077 a new parent starts as 0700 and gets its
    // 0755 here.
    if ((st.st_mode & 07777) != 0755 && ::chmod(path.constData(), 0755) != 0) {
        *error = systemError(QStringLiteral("chmod %1").arg(QString::fromLocal8Bit(path)));
        return false;
    }
    return true;
}

} // namespace

QString TrustedFolder::parentFolder()
{
    return QStringLiteral("/var/lib/veridane-tests");
}

TrustedFolder::TrustedFolder(const QString &prefix)
{
    if (::geteuid() != 0) {
        error_ = QStringLiteral("needs root to make a root-owned folder");
        return;
    }
    const QByteArray parent = QFile::encodeName(parentFolder());
    if (!ensureRootFolder(parent, &error_))
        return;
    QByteArray name = parent + '/' + QFile::encodeName(prefix) + "-XXXXXX";
    // mkdtemp writes the chosen letters over the six X in place, so name holds the real path from
    // here on.
    if (::mkdtemp(name.data()) == nullptr) {
        error_ = systemError(QStringLiteral("mkdtemp in %1").arg(parentFolder()));
        return;
    }
    // mkdtemp creates the folder as 0700, which other users could not enter.
    if (::chmod(name.constData(), 0755) != 0) {
        error_ = systemError(QStringLiteral("chmod %1").arg(QString::fromLocal8Bit(name)));
        ::rmdir(name.constData());
        return;
    }
    path_ = QFile::decodeName(name);
}

TrustedFolder::~TrustedFolder()
{
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
}

} // namespace testing_support
