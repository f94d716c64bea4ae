/*
 * Works out whether a folder lies on a network mount and, if so, which server provides it. The
 * overload that takes only a folder reads the kernel's mount table and has parseMountInfo split it
 * into entries; the other overload picks the mount that holds the path and judges it by its file
 * system type. A local file system, or a table that cannot be opened, gives a default
 * HomeLocation.
 */
#include "desktop/core/app/home_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace desktop {

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in paths as octal escapes.
QString unescape(const QByteArray &field)
{
    // Escapes stand for bytes, not characters, so the bytes are gathered first and decoded as
    // UTF-8 together at the end.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "\040" is octal 40, which is 32, a blank. A backslash without three octal digits after
        // it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

bool isNetworkFileSystem(const QString &type)
{
    static const QStringList network = {QStringLiteral("nfs"),   QStringLiteral("nfs4"),
                                        QStringLiteral("cifs"),  QStringLiteral("smb3"),
                                        QStringLiteral("smbfs"), QStringLiteral("ncpfs"),
                                        QStringLiteral("afs"),   QStringLiteral("fuse.sshfs"),
                                        QStringLiteral("davfs"), QStringLiteral("fuse.davfs2")};
    return network.contains(type);
}

// "//srv/share" (SMB), "srv:/export" (NFS, sshfs, "user@srv:"), "[fe80::1]:/export".
QString serverOf(const QString &source)
{
    if (source.startsWith(QLatin1String("//")))
        return source.mid(2).section(QLatin1Char('/'), 0, 0);
    // Has to come before the search for a colon, since an IPv6 address contains colons itself:
    // "[fe80::1]:/export" gives "fe80::1".
    if (source.startsWith(QLatin1Char('['))) {
        const qsizetype end = source.indexOf(QLatin1Char(']'));
        return end > 0 ? source.mid(1, end - 1) : QString();
    }
    const qsizetype colon = source.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    QString host = source.left(colon);
    // Takes what follows the last "@", so "user@srv" gives "srv"; a host without "@" comes back
    // whole.
    return host.section(QLatin1Char('@'), -1);
}

bool contains(const QString &mountPoint, const QString &path)
{
    // The root needs its own case: with the slash added below it would become "//", which no
    // cleaned path starts with.
    if (mountPoint == QLatin1String("/"))
        return true;
    // The added slash keeps "/mnt/a" from claiming "/mnt/ab".
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

} // namespace

QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    QList<MountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the lone "-" varies, so type and source are counted
        // from it. In "36 35 98:0 / /home rw shared:1 - nfs srv:/export rw" the mount point is
        // field 4, the dash 7, the type 8 and the source 9.
        const qsizetype dash = fields.indexOf(QByteArrayLiteral("-"));
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        entries.append(
            {unescape(fields[4]), QString::fromUtf8(fields[dash + 1]), unescape(fields[dash + 2])});
    }
    return entries;
}

HomeLocation homeLocation(const QString &folder, const QList<MountEntry> &mounts)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const MountEntry *best = nullptr;
    // Later lines mount over earlier ones at the same point.
    for (const MountEntry &m : mounts) {
        // The longest mount point that contains the path wins: for "/home/a", "/home" beats "/".
        // Using >= rather than > lets a later line for the same point replace an earlier one.
        if (contains(m.mountPoint, path) &&
            (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    HomeLocation location;
    if (best && isNetworkFileSystem(best->fsType)) {
        location.isVeridaneMaster = false;
        location.serverName = serverOf(best->source);
    }
    return location;
}

HomeLocation homeLocation(const QString &folder)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Resolves symbolic links, so a local link to a network share is judged by its target. The
    // result is empty for a folder that does not exist, and the path is then used as given.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return homeLocation(canonical.isEmpty() ? folder : canonical, parseMountInfo(file.readAll()));
}

} // namespace desktop
