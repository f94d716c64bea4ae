/*
 * Cuts a client's text stream into messages and makes foreign text fit for a message field or a
 * file name.
 */
#include "service/core/client_text.h"

QString clientSafe(QString text)
{
    return text.replace(QLatin1Char(';'), QLatin1Char(' '))
        .replace(QLatin1Char(','), QLatin1Char(' '));
}

std::optional<QString> clientFileName(const QString &name)
{
    // Without a separator both searches give -1, so the whole name is kept.
    QString part = name.mid(
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (part.size() >= 2 && part.at(1) == QLatin1Char(':') && part.at(0).isLetter())
        part = part.mid(2); // "C:name"
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return std::nullopt;
    for (const QChar c : part)
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    return part;
}

bool ClientTextBuffer::append(const QString &text)
{
    pending_ += text;
    const qsizetype end = pending_.lastIndexOf(QLatin1Char(';'));
    // In "a;bc" the rest counts 4 - (1 + 1) = 2 characters. Without any ";" `end` is -1, so the
    // whole text counts and truncate(0) empties it.
    if (pending_.size() - (end + 1) > capacity) {
        pending_.truncate(end + 1);
        return false;
    }
    return true;
}

std::optional<QString> ClientTextBuffer::takeMessage()
{
    const qsizetype end = pending_.indexOf(QLatin1Char(';'));
    if (end < 0)
        return std::nullopt;
    QString message = pending_.left(end);
    pending_.remove(0, end + 1);
    return message;
}
