#pragma once

#include <QString>
#include <QStringList>

class SecretBox;

namespace desktop::update {

// The update server and its account, from the group [Update] of veridane.ini:
//   Server          host name or address; empty: the program never checks
//   Port            5544
//   User            account name
//   Password        the account's password, stored protected with the installation key
//                   ([Secrets] KeyFile) in the form SecretBox writes; a password in clear is
//                   not used. "VeriDane --store-update-password" writes it from stdin
//   KeyFile         a private key file that logs in in place of the password (optional)
//   HostKeySha256   the server's host key as "SHA256:<base64>" (ssh-keygen -l); required:
//                   without it nothing is fetched
//   PublicKeyFile   a PEM Ed25519 key that signs updates in place of the shipped one (optional)
//   StallSeconds    a transfer that moves no byte for this long is given up (30)
//   ConnectSeconds  time for connecting and logging in (20)
struct UpdateSettings
{
    QString server;
    int port = 5544;
    QString user;
    QString password; // in clear, in memory only; never logged
    QString keyFile;
    QString hostKeySha256; // base64 without the "SHA256:" prefix
    QString publicKeyFile;
    int stallSeconds = 30;
    int connectSeconds = 20;

    bool configured() const { return !server.isEmpty(); }

    // Reads [Update]; a password that cannot be revealed stays empty and `problems` says why.
    static UpdateSettings load(const QString &iniPath, const SecretBox *secrets,
                               QStringList *problems = nullptr);
    // Writes [Update], the password protected (tests and setup tools).
    void save(const QString &iniPath, const SecretBox &secrets) const;
};

} // namespace desktop::update
