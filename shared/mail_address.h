#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One mailbox of an address field: an optional display name and the address itself, its
// domain in ASCII form.
struct MailAddress
{
    QString name;
    QByteArray address;

    bool operator==(const MailAddress &) const = default;
};

enum class IpLiteral
{
    None,
    V4,
    V6
};
// Whether the text is a numeric IPv4 or IPv6 address.
IpLiteral ipLiteralKind(const QString &text);

// True when the text holds CR, LF or NUL, which would let a value start a new header or
// command line.
bool containsLineBreakOrNul(const QString &text);

// Reads a comma-separated address list ("a@example.org, Name <b@example.org>"); semicolons
// separate as well, empty entries are skipped. Throws MailError naming the first malformed
// entry.
QList<MailAddress> parseAddressList(const QString &text, const QString &field);

// The mailbox as a header writes it: the name quoted or encoded as needed, then <address>.
QByteArray formatMailbox(const MailAddress &mailbox);
