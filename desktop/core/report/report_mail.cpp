/*
 * Builds the two report mails from the settings and handles the crash report files that go with
 * one of them. Both mails start in mailThrough(), which checks the account, reveals its password
 * and sets the recipient; the builders then add sender, subject and body. Settings that do not
 * suffice end in a ReportMailError, so a caller gets either a filled mail or a reason. Nothing is
 * sent here.
 */
#include "desktop/core/report/report_mail.h"

#include "platform/secrets/secret_box.h"

#include <QDir>
#include <QFile>

namespace desktop {

namespace {

// The account's login; throws ReportMailError when the settings leave it open.
TSSLEmail mailThrough(const VeridaneSettings &settings, const MailAccountSettings &account,
                      const QString &group, const SecretBox *secrets)
{
    // The checks run in order and the first failure is the one reported. group is the settings
    // section named in the text, so the user knows which account to correct.
    if (account.server.trimmed().isEmpty())
        throw ReportMailError(QStringLiteral("no mail server is set ([%1] Server)").arg(group));
    if (account.port <= 0)
        throw ReportMailError(
            QStringLiteral("[%1] Port is not a port number (1 to 65535)").arg(group));
    // The recipient is shared: a missing support address stops the crash report mail too, and the
    // text names [SupportMail] in both cases.
    if (settings.supportAddress.trimmed().isEmpty())
        throw ReportMailError(QStringLiteral("no support address is set ([SupportMail] "
                                             "Recipient)"));
    QString password;
    // An account without a password skips this block, so a null secrets is accepted for it and the
    // login goes out with an empty password.
    if (!account.protectedPassword.isEmpty()) {
        // A password in clear is not taken: it would sit readable in the settings file.
        if (!SecretBox::isProtected(account.protectedPassword))
            throw ReportMailError(
                QStringLiteral("[%1] Password is not stored protected").arg(group));
        if (!secrets)
            throw ReportMailError(
                QStringLiteral("[%1] Password cannot be read: no installation key").arg(group));
        // The SecretError is replaced by a text that names only the section, so no detail of the
        // secret reaches the message.
        try {
            password = secrets->reveal(account.protectedPassword);
        } catch (const SecretError &) {
            throw ReportMailError(
                QStringLiteral("[%1] Password does not fit the installation key").arg(group));
        }
    }
    TSSLEmail mail(account.server, account.port, account.user, password);
    mail.caFile = settings.mailCaFile;
    mail.edToEmail = settings.supportAddress;
    return mail;
}

} // namespace

QString reportSenderName(const QString &versionText)
{
    return QStringLiteral("Vyk-Veridane-Visual V") + versionText;
}

TSSLEmail ReportMailFor(const VeridaneSettings &settings, const SecretBox *secrets,
                        const QString &versionText, const QString &address, const QString &subject,
                        const QString &description)
{
    TSSLEmail mail =
        mailThrough(settings, settings.supportMail, QStringLiteral("SupportMail"), secrets);
    mail.edSenderName = reportSenderName(versionText);
    // Without an address of its own the account's user name serves as the sender address.
    mail.edSenderEmail = settings.supportMail.address.isEmpty() ? settings.supportMail.user
                                                                : settings.supportMail.address;
    mail.edSubject = subject;
    // The body is a list of lines. A description "a\nb" gives four: the address line, an empty
    // one, "a" and "b".
    mail.edBody = QStringList{QStringLiteral("E-Mailadresse: ") + address, QString()};
    mail.edBody += description.split(u'\n');
    return mail;
}

TSSLEmail ExceptionFilesMailFor(const VeridaneSettings &settings, const SecretBox *secrets,
                                const QString &versionText, const QString &subject,
                                const QString &exceptionFolder)
{
    TSSLEmail mail =
        mailThrough(settings, settings.crashReportMail, QStringLiteral("CrashReportMail"), secrets);
    mail.edSenderName = reportSenderName(versionText);
    // Here the user name is the sender address directly; the separate address setting is not
    // consulted for this account.
    mail.edSenderEmail = settings.crashReportMail.user;
    mail.edSubject = subject;
    mail.edBody = {QString(), QStringLiteral("Im Anhang die Exception-Dateien.")};
    mail.exceptionFolder = exceptionFolder;
    return mail;
}

// Returns bare file names without the folder. A missing folder gives an empty list, and "X.EL"
// does not match because case counts.
QStringList exceptionFiles(const QString &exceptionFolder)
{
    return QDir(exceptionFolder)
        .entryList({QStringLiteral("*.el")}, QDir::Files | QDir::CaseSensitive, QDir::Name);
}

// Takes paths, not the bare names of exceptionFiles(): a name without its folder would be looked
// up in the current directory.
void deleteSentExceptionFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

} // namespace desktop
