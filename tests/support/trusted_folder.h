#pragma once

#include <QDir>
#include <QString>

namespace testing_support {

// A fresh folder that the elevation check and sshd accept: it and every folder above it belong
// to root and are writable by root alone. It lies outside the clone (which may sit under a
// world-writable /tmp), below /var/lib/veridane-tests, and is removed with its contents.
// Needs root; without it isValid() is false and error() says why.
class TrustedFolder
{
public:
    explicit TrustedFolder(const QString &prefix);
    ~TrustedFolder();
    TrustedFolder(const TrustedFolder &) = delete;
    TrustedFolder &operator=(const TrustedFolder &) = delete;

    bool isValid() const { return !path_.isEmpty(); }
    QString error() const { return error_; }
    QString path() const { return path_; }
    QString filePath(const QString &name) const { return QDir(path_).filePath(name); }

    // The root-owned parent all test folders are made in.
    static QString parentFolder();

private:
    QString path_;
    QString error_;
};

} // namespace testing_support
