#pragma once

#include "platform/settings/settings.h"
#include "shared/ssl_email.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

class SecretBox;

namespace desktop {

// Settings that do not allow a report mail: the text says which and never holds a password.
struct ReportMailError : std::runtime_error
{
    explicit ReportMailError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

// The sender name of both report mails: "Vyk-Veridane-Visual V" and the program's version.
QString reportSenderName(const QString &versionText);

// A fault or idea report through the support mailbox to the maker's support: the entered
// address line (also when empty), an empty line and the description; plain text.
TSSLEmail ReportMailFor(const VeridaneSettings &settings, const SecretBox *secrets,
                        const QString &versionText, const QString &address, const QString &subject,
                        const QString &description);

// The crash reports of `exceptionFolder` attached to a mail of the crash-report account to the
// maker's support (kind 3).
TSSLEmail ExceptionFilesMailFor(const VeridaneSettings &settings, const SecretBox *secrets,
                                const QString &versionText, const QString &subject,
                                const QString &exceptionFolder);

// The crash reports waiting in a folder ("*.el"), by name.
QStringList exceptionFiles(const QString &exceptionFolder);

// Deletes the reports a mail carried; one that cannot be deleted stays and is skipped. Reports
// written while the mail was on its way are not among them and stay for the next mail.
void deleteSentExceptionFiles(const QStringList &paths);

} // namespace desktop
