#pragma once

#include <QString>
#include <QStringList>

// Mailing a snapshot: the user's mail program gets a prepared message through xdg-email.
namespace settings_editor {

// "Konfiguration-<firmware>.xml", the firmware reduced to [A-Za-z0-9 ._-] so the file stays
// in the folder it is written to.
QString MailFileName(const QString &firmware);

// "Vyk-Veridane-Visual V<version text>".
QString MailSubject(const QString &versionText);
QString MailBody();

// Arguments of xdg-email, one per element: never through a shell.
QStringList XdgEmailArguments(const QString &recipient, const QString &subject, const QString &body,
                              const QString &attachment);

} // namespace settings_editor
