#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Texts that come from outside (device values, firmware texts, file paths) with ";" and ","
// replaced by a blank, so that inside a client message they can neither end it nor forge
// another field.
QString clientSafe(QString text);

// The name part of a file name a client sent: what follows the last "/" or "\", without a
// drive prefix. Nothing for an empty name, ".", ".." or a name with control characters.
std::optional<QString> clientFileName(const QString &name);

// Collects the text one client sends and cuts complete messages (ended by ";") off its front.
// The unfinished rest is capped: a client that never ends its message loses it.
class ClientTextBuffer
{
public:
    static constexpr qsizetype capacity = 64 * 1024;

    // Appends the text; returns false when the unfinished rest grew past the cap and was dropped.
    bool append(const QString &text);
    // The next complete message without its ";", or nothing.
    std::optional<QString> takeMessage();
    bool isEmpty() const { return pending_.isEmpty(); }

private:
    QString pending_;
};
