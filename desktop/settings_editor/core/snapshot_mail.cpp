/*
 * Builds the pieces of a prepared mail: attachment name, subject, body, and the argument list that
 * combines them for xdg-email. Each function depends on its parameters alone, and nothing is
 * started or written here.
 */
#include "desktop/settings_editor/core/snapshot_mail.h"

namespace settings_editor {

QString MailFileName(const QString &firmware)
{
    QString part;
    for (QChar c : firmware) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char(' ') || c == QLatin1Char('.') ||
                           c == QLatin1Char('_') || c == QLatin1Char('-');
        // Other characters are dropped, not replaced: "V2/27.1" gives "Konfiguration-V227.1.xml".
        // If none remain, the name is "Konfiguration-.xml".
        if (plain) {
            part += c;
        }
    }
    return QStringLiteral("Konfiguration-%1.xml").arg(part);
}

QString MailSubject(const QString &versionText)
{
    return QStringLiteral("Vyk-Veridane-Visual V%1").arg(versionText);
}

QString MailBody()
{
    return QStringLiteral("Im Anhang die Konfigurationsdatei");
}

QStringList XdgEmailArguments(const QString &recipient, const QString &subject, const QString &body,
                              const QString &attachment)
{
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                          QStringLiteral("--body"), body};
    if (!attachment.isEmpty()) {
        arguments << QStringLiteral("--attach") << attachment;
    }
    // The recipient is a plain argument without an option name and comes last. When it is empty it
    // is left out, as an empty element would still count as an argument.
    if (!recipient.isEmpty()) {
        arguments << recipient;
    }
    return arguments;
}

} // namespace settings_editor
