#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct CrashReportFile
{
    QString path;
    QString name;
    QByteArray content;
};

// The crash reports of a folder: its regular files matching "*.el" (symbolic links, pipes and
// devices are left out), by name. Throws MailError when one cannot be read or when together
// they exceed `maxBytes`. A missing folder has none.
QList<CrashReportFile> readCrashReports(const QString &folder, qint64 maxBytes);
