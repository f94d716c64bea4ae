#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The settings both programs share that live outside the database (veridane.ini in the
// program folder). Every value has its default when the file or the key is missing.
struct DatabaseSettings
{
    QString server = QStringLiteral("localhost");
    int port = 3050;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString file; // chosen database file when several lie in the program folder
};

// A mailbox the desktop program sends its report mails through. The password is kept in the
// protected form of the installation's key ([Secrets] KeyFile), never in clear.
struct MailAccountSettings
{
    QString server;
    int port = 465; // 0 when the file holds one that is no port number
    QString user;
    QString protectedPassword;
    QString address; // sender address; empty: the account name
};

struct VeridaneSettings
{
    DatabaseSettings database;
    int messageLinkPort = 21000;
    QString allowedClients;
    std::optional<int> logPort; // each program has its own default port
    QString logBindAddress = QStringLiteral("127.0.0.1");
    bool logDebug = false; // debug entries on stderr (the journal) too
    QString serialPortPattern;
    QString exportFolder;
    QString keyFile;
    QString mailCaFile;
    // What the desktop program runs its root tasks through.
    QString elevationCommand = QStringLiteral("pkexec");
    // The remote-support program the desktop starts, by absolute path; empty when none.
    QString supportTool;
    // The device maker's service mailbox that the settings editor mails snapshots to; empty:
    // the user fills in the recipient in the mail program.
    QString serviceMailAddress;
    // A private certificate authority of the emoncms server; empty: the system's.
    QString emoncmsCaFile;
    // Fault and idea reports go through the support mailbox, crash reports through their own
    // account, both to the maker's support address.
    MailAccountSettings supportMail;     // [SupportMail]
    MailAccountSettings crashReportMail; // [CrashReportMail]
    QString supportAddress;              // [SupportMail] Recipient

    static QString fileName() { return QStringLiteral("veridane.ini"); }

    // Reads the file; a missing file or key leaves the default. A value that is there but
    // cannot be read (a port that is not a number from 1 to 65535, a bind address that is no
    // address) also leaves the default, and `problems` gets one line for it, as does a file
    // that cannot be read: a program that must not run on a guessed value refuses to start.
    static VeridaneSettings load(const QString &iniPath, QStringList *problems = nullptr);
    // Reads veridane.ini of the program folder.
    static VeridaneSettings loadFromFolder(const QString &programFolder,
                                           QStringList *problems = nullptr);
    // Writes every value (tests and tools); the file gets mode 0600.
    void save(const QString &iniPath) const;
};
