#pragma once

#include <QString>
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

    static QString fileName() { return QStringLiteral("veridane.ini"); }

    // Reads the file; a missing file or key leaves the default.
    static VeridaneSettings load(const QString &iniPath);
    // Reads veridane.ini of the program folder.
    static VeridaneSettings loadFromFolder(const QString &programFolder);
    // Writes every value (tests and tools); the file gets mode 0600.
    void save(const QString &iniPath) const;
};
