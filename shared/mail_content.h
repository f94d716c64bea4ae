#pragma once

#include "shared/composed_mail.h"
#include "shared/ssl_email.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

// Builds the message of kind `Typ`. Throws MailError, before anything is sent, for a malformed
// address, a line break or NUL in a name or the subject, no recipient at all, or unreadable
// crash reports.
ComposedMail composeMail(const TSSLEmail &mail, int Typ, const QDateTime &now);

// The body lines as text/plain wants them: every line, line breaks inside a line included,
// ended by CR LF.
QByteArray bodyText(const QStringList &lines);
