/*
 * Moves the update settings between the [Update] group of an ini file and an UpdateSettings
 * object. load starts from the defaults of the struct, takes over what the file gives and collects
 * a line for each number or password it cannot use, so one bad entry does not spoil the others.
 * save writes the form that load reads back and needs a SecretBox for the password.
 */
#include "desktop/core/update/update_settings.h"

#include "platform/secrets/secret_box.h"

#include <QSettings>

namespace desktop::update {

namespace {

// An absent key gives the fallback quietly. A value that is no number or lies out of range gives
// it too, but adds a problem: port 70000 is above 65535, so 5544 is used and the 70000 is
// reported.
int readNumber(const QSettings &ini, const char *key, int fallback, int low, int high,
               QStringList &problems)
{
    const QString name = QLatin1String(key);
    if (!ini.contains(name))
        return fallback;
    bool ok = false;
    const int value = ini.value(name).toString().trimmed().toInt(&ok);
    if (ok && value >= low && value <= high)
        return value;
    // mid(7) drops "Update/", so "Update/Port" is shown as "Port".
    problems << QStringLiteral("[Update] %1: \"%2\" is not a number from %3 to %4")
                    .arg(name.mid(7), ini.value(name).toString())
                    .arg(low)
                    .arg(high);
    return fallback;
}

} // namespace

UpdateSettings UpdateSettings::load(const QString &iniPath, const SecretBox *secrets,
                                    QStringList *problemsOut)
{
    UpdateSettings s;
    QStringList problems;
    const QSettings ini(iniPath, QSettings::IniFormat);
    s.server = ini.value(QStringLiteral("Update/Server")).toString().trimmed();
    s.port = readNumber(ini, "Update/Port", s.port, 1, 65535, problems);
    s.user = ini.value(QStringLiteral("Update/User")).toString();
    s.keyFile = ini.value(QStringLiteral("Update/KeyFile")).toString();
    s.hostKeySha256 = ini.value(QStringLiteral("Update/HostKeySha256")).toString().trimmed();
    if (s.hostKeySha256.startsWith(QLatin1String("SHA256:")))
        s.hostKeySha256 = s.hostKeySha256.mid(7);
    s.publicKeyFile = ini.value(QStringLiteral("Update/PublicKeyFile")).toString();
    s.stallSeconds = readNumber(ini, "Update/StallSeconds", s.stallSeconds, 1, 3600, problems);
    s.connectSeconds = readNumber(ini, "Update/ConnectSeconds", s.connectSeconds, 1, 600, problems);
    const QString stored = ini.value(QStringLiteral("Update/Password")).toString();
    if (!stored.isEmpty()) {
        if (!SecretBox::isProtected(stored)) {
            problems << QStringLiteral("[Update] Password is stored in clear; it is not used");
        } else if (!secrets) {
            problems << QStringLiteral("[Update] Password: no installation key to reveal it");
        } else {
            // Catching the error here keeps the rest of the settings usable, with the password
            // left empty.
            try {
                s.password = secrets->reveal(stored);
            } catch (const SecretError &e) {
                problems
                    << QStringLiteral("[Update] Password: %1").arg(QString::fromUtf8(e.what()));
            }
        }
    }
    // Replaces the caller's list, so problems from an earlier load do not pile up.
    if (problemsOut)
        *problemsOut = problems;
    return s;
}

void UpdateSettings::save(const QString &iniPath, const SecretBox &secrets) const
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Update"));
    ini.setValue(QStringLiteral("Server"), server);
    ini.setValue(QStringLiteral("Port"), port);
    ini.setValue(QStringLiteral("User"), user);
    // An empty password is written as empty text and not as a protected value, so load takes it as
    // none stored.
    ini.setValue(QStringLiteral("Password"),
                 password.isEmpty() ? QString() : secrets.protect(password));
    ini.setValue(QStringLiteral("KeyFile"), keyFile);
    // load takes the prefix off again, so the member must not carry it already.
    ini.setValue(QStringLiteral("HostKeySha256"), QStringLiteral("SHA256:") + hostKeySha256);
    ini.setValue(QStringLiteral("PublicKeyFile"), publicKeyFile);
    ini.setValue(QStringLiteral("StallSeconds"), stallSeconds);
    ini.setValue(QStringLiteral("ConnectSeconds"), connectSeconds);
}

} // namespace desktop::update
