#pragma once

#include "shared/composed_mail.h"
#include "shared/smtp_port.h"

#include <QString>
#include <chrono>
#include <stop_token>

// Where and how a composed mail is delivered.
struct SmtpEndpoint
{
    QString host;
    int port = 0;
    int connectPortOverride = 0; // tests: a loopback port to connect to instead
    bool tls = true;
    QString user;
    QString password;
    QString caFile;
    std::chrono::milliseconds timeout{30000};

    bool hasCredentials() const { return !user.isEmpty() || !password.isEmpty(); }
};

// The SASL mechanisms offered to libcurl, which picks CRAM-MD5, then PLAIN, then LOGIN among
// those the server offers. Without TLS only CRAM-MD5, so no password travels in the clear.
QByteArray loginOptions(bool tls);

// Delivers the mail with libcurl; returns when the server accepted it. Throws MailError (never
// carrying the password) on every failure and when `stop` is requested meanwhile.
void transferMail(const SmtpEndpoint &endpoint, const ComposedMail &mail, std::stop_token stop);
