/*
 * Builds a complete outgoing message in memory: envelope, headers and parts. composeMail first
 * refuses breaks in the free texts and parses the address fields, then fills the envelope and
 * headers, and finally lets addParts choose the parts by kind. Failed checks leave as a MailError
 * before a ComposedMail is returned, so a caller gets a whole message or none. The same address
 * lists feed envelope and headers, except that Bcc recipients reach the envelope only.
 */
#include "shared/mail_content.h"

#include "platform/settings/program_folder.h"
#include "shared/crash_report_files.h"
#include "shared/mail_address.h"
#include "shared/mail_error.h"
#include "shared/mail_header.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QByteArray plainTextUtf8 = QByteArrayLiteral("text/plain; charset=UTF-8");

QList<QByteArray> mailboxes(const QList<MailAddress> &list)
{
    QList<QByteArray> out;
    for (const MailAddress &mailbox : list)
        out << formatMailbox(mailbox);
    return out;
}

QList<QByteArray> envelopeAddresses(const QList<MailAddress> &list)
{
    QList<QByteArray> out;
    for (const MailAddress &mailbox : list)
        out << '<' + mailbox.address + '>';
    return out;
}

void refuseLineBreaks(const QString &text, const QString &what)
{
    if (containsLineBreakOrNul(text))
        throw MailError(QStringLiteral("%1 contains a line break").arg(what));
}

QByteArray priorityHeader(MailPriority priority)
{
    // The number sent is the enumerator's value plus one, so the order of MailPriority decides
    // what goes out: value 0 is written as 1.
    return "X-Priority: " + QByteArray::number(int(priority) + 1);
}

// A file name as a header parameter value: quoted when it is plain, RFC 2231 otherwise.
QByteArray fileNameParameter(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (plain.match(name).hasMatch())
        return "filename=\"" + name.toLatin1() + '"';
    // The percent-encoded form carries no quotes: a name "a b.el" becomes
    // filename*=UTF-8''a%20b.el.
    return "filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
}

QByteArray contentId(const QString &name)
{
    return '<' + name.toUtf8().toPercentEncoding("._-") + '>';
}

MailPart bodyPart(const QStringList &lines)
{
    return MailPart{plainTextUtf8, bodyText(lines), {}, {"Content-Disposition: inline"}};
}

QString crashReportFolder(const TSSLEmail &mail)
{
    if (!mail.exceptionFolder.isEmpty())
        return mail.exceptionFolder;
    return QDir(programFolder()).filePath(QStringLiteral("Exception"));
}

void addParts(ComposedMail &composed, const TSSLEmail &mail, int Typ)
{
    switch (Typ) {
    case TSSLEmail::RichTextKind:
        composed.parts << MailPart{
            "text/richtext; charset=UTF-8", bodyText(mail.edBody), "Alarmmessage.rtf", {}};
        break;
    case TSSLEmail::PlainTextKind:
        composed.parts << bodyPart(mail.edBody);
        break;
    case TSSLEmail::CrashReportKind:
        composed.parts << bodyPart(mail.edBody);
        // The size limit covers the report files together; the body text is not counted. When
        // reading throws, the whole message is given up. A folder without reports leaves just the
        // body.
        for (const CrashReportFile &report :
             readCrashReports(crashReportFolder(mail), TSSLEmail::maxAttachmentBytes)) {
            composed.parts << MailPart{
                plainTextUtf8,
                report.content,
                {},
                {"Content-Disposition: inline; " + fileNameParameter(report.name),
                 "Content-ID: " + contentId(report.name)}};
            composed.attachedFiles << report.path;
        }
        break;
    default:
        break; // addresses and subject only
    }
}

} // namespace

QByteArray bodyText(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines) {
        QString normalised = line;
        // CR LF is reduced to LF first; were lone CRs replaced earlier, one CR LF would count as
        // two breaks. A line "a\r\nb" thus ends as a, CR LF, b, CR LF.
        normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        normalised.replace(u'\r', u'\n');
        normalised.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        text += normalised.toUtf8() + "\r\n";
    }
    return text;
}

ComposedMail composeMail(const TSSLEmail &mail, int Typ, const QDateTime &now)
{
    refuseLineBreaks(mail.edSenderName, QStringLiteral("the sender name"));
    refuseLineBreaks(mail.edSubject, QStringLiteral("the subject"));
    const QList<MailAddress> senders =
        parseAddressList(mail.edSenderEmail, QStringLiteral("sender"));
    // An empty field and a list of two both fail here. A display name typed with the address is
    // dropped, since From takes edSenderName.
    if (senders.size() != 1)
        throw MailError(
            QStringLiteral("sender: one mail address is needed, not '%1'").arg(mail.edSenderEmail));
    const QList<MailAddress> to = parseAddressList(mail.edToEmail, QStringLiteral("To"));
    const QList<MailAddress> cc = parseAddressList(mail.edCCEmail, QStringLiteral("Cc"));
    const QList<MailAddress> bcc = parseAddressList(mail.edBCCEmail, QStringLiteral("Bcc"));
    if (to.isEmpty() && cc.isEmpty() && bcc.isEmpty())
        throw MailError(QStringLiteral("no recipient"));

    ComposedMail composed;
    composed.envelopeSender = '<' + senders.first().address + '>';
    composed.envelopeRecipients = envelopeAddresses(to + cc + bcc);

    const MailAddress from{mail.edSenderName, senders.first().address};
    composed.headers << "Date: " + mailDate(now) << "From: " + formatMailbox(from)
                     << "Reply-To: " + formatMailbox({QString(), from.address});
    // An empty list would give a header without a value, so To and Cc are written only when they
    // have entries. A mail with Bcc recipients alone has neither.
    if (!to.isEmpty())
        composed.headers << foldedListHeader("To", mailboxes(to));
    if (!cc.isEmpty())
        composed.headers << foldedListHeader("Cc", mailboxes(cc));
    composed.headers << "Subject: " + encodeUnstructured(mail.edSubject);
    if (mail.edPriority != MailPriority::Normal)
        composed.headers << priorityHeader(mail.edPriority);
    // Report files are read last, once the address checks have passed.
    addParts(composed, mail, Typ);
    return composed;
}
