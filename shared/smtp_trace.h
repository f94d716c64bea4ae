#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// Follows an SMTP exchange line by line (libcurl's protocol trace) for what the sender must
// know but libcurl does not tell: which login mechanisms the last EHLO offered, whether a login
// was attempted and accepted, and the last server reply for error texts. Client lines are only
// classified, never kept, because login lines carry the credentials.
class SmtpTrace
{
public:
    void clientLine(QByteArrayView line);
    void serverLine(QByteArrayView line);

    bool authOffered() const { return authOffered_; }
    const QStringList &offeredMechanisms() const { return mechanisms_; }
    bool loginAttempted() const { return loginAttempted_; }
    bool loggedIn() const { return loggedIn_; }
    // The server's last line, without the line break; empty before the greeting.
    const QByteArray &lastReply() const { return lastReply_; }

private:
    bool authOffered_ = false;
    QStringList mechanisms_;
    bool loginAttempted_ = false;
    bool loggedIn_ = false;
    QByteArray lastReply_;
};
