/*
 * Composes a mail from the object's fields and passes it, with an endpoint filled from the same
 * object, to transferMail() on the calling thread.
 */
#include "shared/ssl_email.h"

#include "shared/mail_content.h"
#include "shared/smtp_transfer.h"

TSSLEmail::TSSLEmail(QString ASMTPServer, int ASMTPPort, QString AUserName, QString APassword)
    : edSMTPServer(std::move(ASMTPServer))
    , edSMTPPort(ASMTPPort)
    , edUserName(std::move(AUserName))
    , edPassword(std::move(APassword))
{}

void TSSLEmail::SendEmail(int Typ, std::stop_token stop)
{
    // Cleared first and filled only after transferMail() returns, so a send that throws leaves no
    // list from an earlier one.
    attachedFiles_.clear();
    const ComposedMail composed = composeMail(*this, Typ, QDateTime::currentDateTime());
    SmtpEndpoint endpoint;
    endpoint.host = edSMTPServer;
    endpoint.port = edSMTPPort;
    endpoint.connectPortOverride = connectPortOverride;
    endpoint.tls = edSSLConnection;
    endpoint.user = edUserName;
    endpoint.password = edPassword;
    endpoint.caFile = caFile;
    endpoint.timeout = timeout;
    transferMail(endpoint, composed, std::move(stop));
    attachedFiles_ = composed.attachedFiles;
}
