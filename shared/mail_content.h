#pragma once

#include "shared/ssl_email.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

// One MIME part as the transfer hands it to libcurl's MIME API (always base64-encoded).
struct MailPart
{
    QByteArray contentType;
    QByteArray data;
    QByteArray fileName;       // libcurl writes an attachment disposition with it
    QList<QByteArray> headers; // further part headers such as Content-Disposition
};

// A checked message: envelope, top-level headers and parts, ready to be transferred.
struct ComposedMail
{
    QByteArray envelopeSender;
    QList<QByteArray> envelopeRecipients;
    QList<QByteArray> headers; // without MIME-Version and Content-Type, which libcurl adds
    QList<MailPart> parts;     // none: a message of headers only
    QStringList attachedFiles;
};

// Builds the message of kind `Typ`. Throws MailError, before anything is sent, for a malformed
// address, a line break or NUL in a name or the subject, no recipient at all, or unreadable
// crash reports.
ComposedMail composeMail(const TSSLEmail &mail, int Typ, const QDateTime &now);

// The body lines as text/plain wants them: every line, line breaks inside a line included,
// ended by CR LF.
QByteArray bodyText(const QStringList &lines);
