#pragma once

#include <QString>
#include <stdexcept>

// Every failure of the mail sender: a malformed message, a refused connection, certificate or
// login, a server that did not answer in time. The text never carries the password.
class MailError : public std::runtime_error
{
public:
    explicit MailError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}

    QString message() const { return QString::fromStdString(what()); }
};
