/*
 * Turns the text of an address field into checked mailboxes and writes a mailbox back in header
 * form. parseAddressList refuses line breaks and NUL first, then cuts the text into entries;
 * parseEntry separates the display name from the address, and checkedAddress validates the two
 * sides of the '@' by different rules. A failure inside the address helpers travels as an empty
 * QByteArray, which parseEntry turns into a MailError naming the field.
 */
#include "shared/mail_address.h"

#include "shared/mail_error.h"
#include "shared/mail_header.h"

#include <QUrl>
#include <arpa/inet.h>

namespace {

constexpr qsizetype maxAddressLength = 254;
constexpr qsizetype maxLocalPartLength = 64;

bool isAtomChar(char c)
{
    static const QByteArray specials = QByteArrayLiteral("!#$%&'*+-/=?^_`{|}~");
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           specials.contains(c);
}

bool isDotAtom(const QByteArray &text)
{
    if (text.isEmpty() || text.startsWith('.') || text.endsWith('.') || text.contains(".."))
        return false;
    for (const char c : text)
        if (c != '.' && !isAtomChar(c))
            return false;
    return true;
}

bool isHostLabel(const QByteArray &label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-'))
        return false;
    for (const char c : label)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-'))
            return false;
    return true;
}

// The domain in ASCII (international names in their ACE form), empty when it is not one.
QByteArray asciiDomain(const QString &domain)
{
    // A bracketed domain is an IP literal. Only the copy loses the brackets and an "IPv6:" tag for
    // the check; the returned text keeps both as typed.
    if (domain.startsWith(u'[') && domain.endsWith(u']')) {
        QString literal = domain.mid(1, domain.size() - 2);
        if (literal.startsWith(QLatin1String("IPv6:"), Qt::CaseInsensitive))
            literal = literal.mid(5);
        return ipLiteralKind(literal) == IpLiteral::None ? QByteArray() : domain.toLatin1();
    }
    // toAce gives an empty result for a name it cannot convert. What it does convert must still
    // pass the label rules.
    const QByteArray ace = QUrl::toAce(domain);
    if (ace.isEmpty())
        return {};
    for (const QByteArray &label : ace.split('.'))
        if (!isHostLabel(label))
            return {};
    return ace;
}

// Splits at commas and semicolons outside quotes and angle brackets.
QStringList splitEntries(const QString &text)
{
    QStringList entries;
    QString current;
    bool quoted = false;
    bool escaped = false;
    int angle = 0;
    // Quotes, backslashes and brackets stay in the piece because parseEntry and unquoted still
    // need them. In "Pump; north", z the quoted semicolon stays and only the comma separates. A
    // backslash counts only inside quotes, where it keeps a following quote from closing them.
    for (const QChar c : text) {
        if (escaped) {
            escaped = false;
        } else if (quoted && c == u'\\') {
            escaped = true;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'<') {
            ++angle;
        } else if (!quoted && c == u'>') {
            --angle;
        } else if (!quoted && angle == 0 && (c == u',' || c == u';')) {
            entries << current;
            current.clear();
            continue;
        }
        current += c;
    }
    entries << current;
    return entries;
}

QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.size() < 2 || !name.startsWith(u'"') || !name.endsWith(u'"'))
        return name;
    QString out;
    bool escaped = false;
    for (const QChar c : QStringView(name).mid(1, name.size() - 2)) {
        if (!escaped && c == u'\\') {
            escaped = true;
            continue;
        }
        escaped = false;
        out += c;
    }
    return out;
}

QByteArray checkedAddress(const QString &text)
{
    // The last '@' divides the text, so a second one ends up in the local part, where isDotAtom
    // refuses it. Index 0 means an empty local part, -1 no '@' at all.
    const qsizetype at = text.lastIndexOf(u'@');
    if (at <= 0 || text.size() > maxAddressLength)
        return {};
    const QString local = text.left(at);
    if (local.size() > maxLocalPartLength)
        return {};
    // toLatin1 replaces characters beyond Latin-1, usually by '?', which isAtomChar accepts;
    // without this test such an address would pass in altered form.
    for (const QChar c : local)
        if (c.unicode() > 0x7e)
            return {}; // would need SMTPUTF8
    const QByteArray localAscii = local.toLatin1();
    const QByteArray domain = asciiDomain(text.mid(at + 1));
    if (!isDotAtom(localAscii) || domain.isEmpty())
        return {};
    return localAscii + '@' + domain;
}

MailAddress parseEntry(const QString &entry, const QString &field)
{
    const QString text = entry.trimmed();
    MailAddress mailbox;
    QString address = text;
    // The last '<' opens the address, so one inside a quoted name does no harm. With it at index 5
    // of a 20-character entry, mid takes 20 - 5 - 2 = 13 characters from index 6, leaving out both
    // brackets.
    const qsizetype open = text.lastIndexOf(u'<');
    if (open >= 0) {
        if (!text.endsWith(u'>'))
            throw MailError(
                QStringLiteral("%1: '%2' is not a valid mail address").arg(field, text));
        mailbox.name = unquoted(text.left(open));
        address = text.mid(open + 1, text.size() - open - 2).trimmed();
    }
    mailbox.address = checkedAddress(address);
    if (mailbox.address.isEmpty())
        throw MailError(QStringLiteral("%1: '%2' is not a valid mail address").arg(field, text));
    return mailbox;
}

} // namespace

IpLiteral ipLiteralKind(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    unsigned char buffer[sizeof(in6_addr)];
    if (inet_pton(AF_INET, latin.constData(), buffer) == 1)
        return IpLiteral::V4;
    if (inet_pton(AF_INET6, latin.constData(), buffer) == 1)
        return IpLiteral::V6;
    return IpLiteral::None;
}

bool containsLineBreakOrNul(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

QList<MailAddress> parseAddressList(const QString &text, const QString &field)
{
    // Checked on the whole field ahead of splitting, so no name or address taken from it can carry
    // a break into a header.
    if (containsLineBreakOrNul(text))
        throw MailError(QStringLiteral("%1 contains a line break").arg(field));
    QList<MailAddress> list;
    for (const QString &entry : splitEntries(text))
        if (!entry.trimmed().isEmpty())
            list << parseEntry(entry, field);
    return list;
}

QByteArray formatMailbox(const MailAddress &mailbox)
{
    if (mailbox.name.isEmpty())
        return '<' + mailbox.address + '>';
    return encodePhrase(mailbox.name) + " <" + mailbox.address + '>';
}
