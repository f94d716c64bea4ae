/*
 * Reads and writes the INI file for the settings kept outside the database. load starts from a
 * default-constructed object and passes its values to small readers as fallbacks, so the defaults
 * stand in one place, the header. Problems are collected in a list for the caller, who decides
 * whether they matter. save writes the same keys, so a key has to be spelled alike in both, and
 * what save leaves out comes back as its default.
 */
#include "platform/settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

namespace {

// "[Group] Key", as the file shows it.
QString keyName(const char *key)
{
    // For example, Database/Port becomes "[Database] Port".
    const QString path = QLatin1String(key);
    const qsizetype slash = path.indexOf(u'/');
    return QStringLiteral("[%1] %2").arg(path.left(slash), path.mid(slash + 1));
}

// The fallback serves only a missing key: a key that is present without text gives an empty
// string, which replaces the default.
QString readString(const QSettings &ini, const char *key, const QString &fallback)
{
    return ini.value(QLatin1String(key), fallback).toString();
}

// A missing key and a bad value both give nothing, so callers can use value_or for either, but
// only the bad value adds a problem. Blanks around the number are accepted; 0, 65536 and 21x are
// refused.
std::optional<int> readPort(const QSettings &ini, const char *key, QStringList &problems)
{
    if (!ini.contains(QLatin1String(key)))
        return std::nullopt;
    const QString text = ini.value(QLatin1String(key)).toString();
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (ok && port > 0 && port <= 65535)
        return port;
    problems
        << QStringLiteral("%1: \"%2\" is not a port number (1 to 65535)").arg(keyName(key), text);
    return std::nullopt;
}

// yes/no, on/off, true/false, 1/0 in any case; anything else is the fallback. (QVariant's own
// reading takes every text but "0" and "false" as true, so "no" and "off" would switch on.)
bool readYesNo(const QSettings &ini, const char *key, bool fallback)
{
    const QString text = ini.value(QLatin1String(key)).toString().trimmed().toLower();
    if (text == u"yes" || text == u"on" || text == u"true" || text == u"1")
        return true;
    if (text == u"no" || text == u"off" || text == u"false" || text == u"0")
        return false;
    return fallback;
}

// Only the desktop's report mails use these; a port that cannot be read is 0, which fails that
// mail and not the start of a program.
MailAccountSettings readMailAccount(const QSettings &ini, const QString &group)
{
    MailAccountSettings account;
    const QString prefix = group + u'/';
    account.server = ini.value(prefix + "Server").toString();
    // Keeps the bytes of the key alive, since QLatin1String and constData only point into them.
    const QByteArray portKey = (prefix + "Port").toLatin1();
    QStringList unreadable;
    // The complaint ends in a local list that is dropped, so load never reports a mail port.
    // Without the key the default 465 stays.
    if (ini.contains(QLatin1String(portKey)))
        account.port = readPort(ini, portKey.constData(), unreadable).value_or(0);
    account.user = ini.value(prefix + "User").toString();
    account.protectedPassword = ini.value(prefix + "Password").toString();
    account.address = ini.value(prefix + "Address").toString();
    return account;
}

void writeMailAccount(QSettings &ini, const QString &group, const MailAccountSettings &account)
{
    // Without a server nothing of the account is written, not even user or password, and reading
    // gives the defaults again.
    if (account.server.isEmpty())
        return;
    const QString prefix = group + u'/';
    ini.setValue(prefix + "Server", account.server);
    // A port of 0 survives the round trip: readPort refuses it, and readMailAccount turns that
    // into 0 again.
    ini.setValue(prefix + "Port", account.port);
    ini.setValue(prefix + "User", account.user);
    ini.setValue(prefix + "Password", account.protectedPassword);
    if (!account.address.isEmpty())
        ini.setValue(prefix + "Address", account.address);
}

} // namespace

VeridaneSettings VeridaneSettings::load(const QString &iniPath, QStringList *problemsOut)
{
    VeridaneSettings s;
    // A missing file counts as no problem: the defaults are returned and the caller's list is not
    // touched.
    if (!QFile::exists(iniPath))
        return s;
    QStringList problems;
    const QSettings ini(iniPath, QSettings::IniFormat);
    if (!QFileInfo(iniPath).isReadable() || ini.status() == QSettings::AccessError)
        problems << QStringLiteral("the file cannot be read");
    else if (ini.status() == QSettings::FormatError)
        problems << QStringLiteral("the file is not in INI form");
    s.database.server = readString(ini, "Database/Server", s.database.server);
    s.database.port = readPort(ini, "Database/Port", problems).value_or(s.database.port);
    s.database.user = readString(ini, "Database/User", s.database.user);
    s.database.password = readString(ini, "Database/Password", s.database.password);
    s.database.file = readString(ini, "Database/File", s.database.file);
    s.messageLinkPort = readPort(ini, "MessageLink/Port", problems).value_or(s.messageLinkPort);
    s.allowedClients = readString(ini, "MessageLink/AllowedClients", s.allowedClients);
    // Stays unset for a missing or refused port, so each program can tell that its own default
    // applies.
    s.logPort = readPort(ini, "Log/Port", problems);
    s.logBindAddress = readString(ini, "Log/BindAddress", s.logBindAddress);
    if (!s.logBindAddress.isEmpty() && QHostAddress(s.logBindAddress).isNull())
        problems << QStringLiteral("%1: \"%2\" is not an IP address")
                        .arg(keyName("Log/BindAddress"), s.logBindAddress);
    s.logDebug = readYesNo(ini, "Log/Debug", s.logDebug);
    s.serialPortPattern = readString(ini, "Serial/PortPattern", s.serialPortPattern);
    s.exportFolder = readString(ini, "Export/Folder", s.exportFolder);
    s.keyFile = readString(ini, "Secrets/KeyFile", s.keyFile);
    s.mailCaFile = readString(ini, "Mail/CAFile", s.mailCaFile);
    s.elevationCommand = readString(ini, "Elevation/Command", s.elevationCommand);
    s.supportTool = readString(ini, "Desktop/SupportTool", s.supportTool);
    s.serviceMailAddress = readString(ini, "Desktop/ServiceMailAddress", s.serviceMailAddress);
    s.emoncmsCaFile = readString(ini, "Emoncms/CAFile", s.emoncmsCaFile);
    s.supportMail = readMailAccount(ini, QStringLiteral("SupportMail"));
    s.crashReportMail = readMailAccount(ini, QStringLiteral("CrashReportMail"));
    // Lies in the group of the support account but is read apart from it, since crash reports go
    // to this address too.
    s.supportAddress = readString(ini, "SupportMail/Recipient", s.supportAddress);
    // Assigned, not appended: earlier entries in the caller's list are replaced, and a reading
    // without problems leaves it empty.
    if (problemsOut)
        *problemsOut = problems;
    return s;
}

VeridaneSettings VeridaneSettings::loadFromFolder(const QString &programFolder,
                                                  QStringList *problems)
{
    return load(QDir(programFolder).filePath(fileName()), problems);
}

void VeridaneSettings::save(const QString &iniPath) const
{
    {
        // The inner block ends the life of this object, whose destructor writes the file. The
        // permissions below need the written file, so they are set after the block.
        QSettings ini(iniPath, QSettings::IniFormat);
        // Drops what an earlier file held, so that keys skipped below as empty or unset do not
        // keep their old values.
        ini.clear();
        ini.setValue("Database/Server", database.server);
        ini.setValue("Database/Port", database.port);
        ini.setValue("Database/User", database.user);
        ini.setValue("Database/Password", database.password);
        if (!database.file.isEmpty())
            ini.setValue("Database/File", database.file);
        ini.setValue("MessageLink/Port", messageLinkPort);
        ini.setValue("MessageLink/AllowedClients", allowedClients);
        // Written only when set, because a number here would override each program's own default.
        if (logPort)
            ini.setValue("Log/Port", *logPort);
        ini.setValue("Log/BindAddress", logBindAddress);
        if (logDebug)
            ini.setValue("Log/Debug", true);
        ini.setValue("Serial/PortPattern", serialPortPattern);
        ini.setValue("Export/Folder", exportFolder);
        ini.setValue("Secrets/KeyFile", keyFile);
        ini.setValue("Mail/CAFile", mailCaFile);
        ini.setValue("Elevation/Command", elevationCommand);
        ini.setValue("Desktop/SupportTool", supportTool);
        ini.setValue("Desktop/ServiceMailAddress", serviceMailAddress);
        if (!emoncmsCaFile.isEmpty())
            ini.setValue("Emoncms/CAFile", emoncmsCaFile);
        writeMailAccount(ini, QStringLiteral("SupportMail"), supportMail);
        writeMailAccount(ini, QStringLiteral("CrashReportMail"), crashReportMail);
        if (!supportAddress.isEmpty())
            ini.setValue("SupportMail/Recipient", supportAddress);
    }
    // The file carries passwords, so only its owner may read it.
    QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner);
}
