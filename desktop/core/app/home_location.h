#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace desktop {

// One line of /proc/self/mountinfo, as far as the desktop needs it.
struct MountEntry
{
    QString mountPoint;
    QString fsType;
    QString source;
};

QList<MountEntry> parseMountInfo(const QByteArray &text);

// Where the program folder lies: on a local file system the program is the master and talks
// to the service on its own computer; on a network share it is not, and the message link's
// host is the share's server (empty when the mount names none).
struct HomeLocation
{
    bool isVeridaneMaster = true;
    QString serverName;
};

HomeLocation homeLocation(const QString &folder, const QList<MountEntry> &mounts);

// The same for the running system (reads /proc/self/mountinfo).
HomeLocation homeLocation(const QString &folder);

} // namespace desktop
