#include "platform/settings/settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

QString readString(const QSettings &ini, const char *key, const QString &fallback)
{
    return ini.value(QLatin1String(key), fallback).toString();
}

int readPort(const QSettings &ini, const char *key, int fallback)
{
    bool ok = false;
    const int port = ini.value(QLatin1String(key)).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : fallback;
}

} // namespace

VeridaneSettings VeridaneSettings::load(const QString &iniPath)
{
    VeridaneSettings s;
    if (!QFile::exists(iniPath))
        return s;
    const QSettings ini(iniPath, QSettings::IniFormat);
    s.database.server = readString(ini, "Database/Server", s.database.server);
    s.database.port = readPort(ini, "Database/Port", s.database.port);
    s.database.user = readString(ini, "Database/User", s.database.user);
    s.database.password = readString(ini, "Database/Password", s.database.password);
    s.database.file = readString(ini, "Database/File", s.database.file);
    s.messageLinkPort = readPort(ini, "MessageLink/Port", s.messageLinkPort);
    s.allowedClients = readString(ini, "MessageLink/AllowedClients", s.allowedClients);
    if (const int port = readPort(ini, "Log/Port", 0); port != 0)
        s.logPort = port;
    s.logBindAddress = readString(ini, "Log/BindAddress", s.logBindAddress);
    s.logDebug = ini.value(QLatin1String("Log/Debug"), s.logDebug).toBool();
    s.serialPortPattern = readString(ini, "Serial/PortPattern", s.serialPortPattern);
    s.exportFolder = readString(ini, "Export/Folder", s.exportFolder);
    s.keyFile = readString(ini, "Secrets/KeyFile", s.keyFile);
    s.mailCaFile = readString(ini, "Mail/CAFile", s.mailCaFile);
    return s;
}

VeridaneSettings VeridaneSettings::loadFromFolder(const QString &programFolder)
{
    return load(QDir(programFolder).filePath(fileName()));
}

void VeridaneSettings::save(const QString &iniPath) const
{
    {
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.clear();
        ini.setValue("Database/Server", database.server);
        ini.setValue("Database/Port", database.port);
        ini.setValue("Database/User", database.user);
        ini.setValue("Database/Password", database.password);
        if (!database.file.isEmpty())
            ini.setValue("Database/File", database.file);
        ini.setValue("MessageLink/Port", messageLinkPort);
        ini.setValue("MessageLink/AllowedClients", allowedClients);
        if (logPort)
            ini.setValue("Log/Port", *logPort);
        ini.setValue("Log/BindAddress", logBindAddress);
        if (logDebug)
            ini.setValue("Log/Debug", true);
        ini.setValue("Serial/PortPattern", serialPortPattern);
        ini.setValue("Export/Folder", exportFolder);
        ini.setValue("Secrets/KeyFile", keyFile);
        ini.setValue("Mail/CAFile", mailCaFile);
    }
    QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner);
}
