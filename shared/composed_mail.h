#pragma once

#include <QByteArray>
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
