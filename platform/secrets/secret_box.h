#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

struct SecretError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Protects stored credentials (the SMTP password and the emoncms key among the program
// options) with AES-256-GCM under the installation's key file, which lives outside the
// database. The stored form carries a marker, so a value an older database holds in clear
// still reads as itself.
class SecretBox
{
public:
    static constexpr qsizetype keySize = 32;

    // Reads the 32-byte key file; throws SecretError naming the file when it cannot.
    static SecretBox fromKeyFile(const QString &path);
    explicit SecretBox(QByteArray key);

    QString protect(const QString &clear) const;
    // Clear values pass through; a marked value that does not decrypt throws SecretError.
    QString reveal(const QString &stored) const;

    static bool isProtected(const QString &stored);

private:
    QByteArray key_;
};
