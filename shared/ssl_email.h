#pragma once

#include "shared/smtp_port.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <stop_token>

enum class MailPriority
{
    Highest,
    High,
    Normal,
    Low,
    Lowest
};

// Sends one mail through an SMTP server: TLS from the first byte on every port but 587, STARTTLS
// (required) on 587; the server's certificate and name are checked against the system's trust
// store plus `caFile`; SASL login with CRAM-MD5, PLAIN or LOGIN when a user name or password is
// set. A value type: callers fill a copy and hand it to the thread that sends.
class TSSLEmail
{
public:
    // The message kinds of SendEmail.
    static constexpr int RichTextKind = 1;    // one text/richtext part "Alarmmessage.rtf"
    static constexpr int PlainTextKind = 2;   // one base64 text/plain part in UTF-8
    static constexpr int CrashReportKind = 3; // the body plus every "*.el" file of the folder

    static constexpr int StartTlsPort = smtpStartTlsPort;
    static constexpr std::chrono::seconds defaultTimeout{30};
    // Crash reports attached to one mail may not exceed this size together.
    static constexpr qint64 maxAttachmentBytes = 8 * 1024 * 1024;

    TSSLEmail() = default;
    TSSLEmail(QString ASMTPServer, int ASMTPPort, QString AUserName, QString APassword);

    QString edSMTPServer;
    int edSMTPPort = 0;
    QString edUserName;
    QString edPassword;
    QString edSenderName;
    QString edSenderEmail; // also the reply-to address
    QString edToEmail;     // comma-separated address lists
    QString edCCEmail;
    QString edBCCEmail; // envelope only, never a header
    QString edSubject;
    QStringList edBody;
    MailPriority edPriority = MailPriority::Normal;
    bool edSSLConnection = true;

    // A CA file trusted in addition to the system's trust store ([Mail] CAFile).
    QString caFile;
    // The folder whose "*.el" files kind 3 attaches; empty: "Exception" in the program folder.
    QString exceptionFolder;
    // Limit on connecting (greeting, EHLO, TLS and login included) and on each server reply.
    std::chrono::milliseconds timeout = defaultTimeout;
    // Tests only: connect to this loopback port instead of edSMTPPort. The port still decides
    // between implicit TLS and STARTTLS, and the certificate is still checked against
    // edSMTPServer.
    int connectPortOverride = 0;

    // Builds the message of kind `Typ` and sends it; returns when the server accepted it.
    // Throws MailError on any failure, also when `stop` is requested while it runs.
    void SendEmail(int Typ, std::stop_token stop = {});

    // The crash reports the last kind-3 send attached, with their paths.
    const QStringList &attachedFiles() const { return attachedFiles_; }

    // True when a connection to `port` starts in plain text and is upgraded with STARTTLS.
    static bool usesStartTls(int port) { return smtpUsesStartTls(port); }

private:
    QStringList attachedFiles_;
};
