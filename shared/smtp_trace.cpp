/*
 * Reduces an SMTP dialogue to a few facts about login and the last reply. Both entry points strip
 * the line end first; client lines are then judged by their first word, server lines by their
 * reply code. Lines must arrive in the order they were exchanged, because a greeting clears the
 * offers collected before it.
 */
#include "shared/smtp_trace.h"

namespace {

constexpr qsizetype maxReplyLength = 200;

QByteArray withoutLineEnd(QByteArrayView line)
{
    QByteArray text = line.toByteArray();
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return text;
}

QByteArray firstWord(const QByteArray &line)
{
    const qsizetype space = line.indexOf(' ');
    return (space < 0 ? line : line.left(space)).toUpper();
}

} // namespace

void SmtpTrace::clientLine(QByteArrayView line)
{
    const QByteArray command = firstWord(withoutLineEnd(line));
    if (command == "EHLO" || command == "HELO") {
        // After STARTTLS the client greets again, and the offer from the plain-text phase no
        // longer counts.
        authOffered_ = false;
        mechanisms_.clear();
    } else if (command == "AUTH") {
        loginAttempted_ = true;
    }
}

void SmtpTrace::serverLine(QByteArrayView line)
{
    const QByteArray text = withoutLineEnd(line);
    lastReply_ = text.left(maxReplyLength);
    if (text.startsWith("235"))
        loggedIn_ = true;
    // "250-AUTH CRAM-MD5 PLAIN" or, from old servers, "250-AUTH=LOGIN".
    if (text.size() > 9 && text.startsWith("250") && (text[3] == '-' || text[3] == ' ') &&
        text.mid(4, 4).toUpper() == "AUTH" && (text[8] == ' ' || text[8] == '=')) {
        authOffered_ = true;
        for (const QByteArray &word : text.mid(9).simplified().split(' '))
            if (!word.isEmpty() && !mechanisms_.contains(QString::fromLatin1(word.toUpper())))
                mechanisms_ << QString::fromLatin1(word.toUpper());
    }
}
