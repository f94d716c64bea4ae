#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

// A certificate authority of a test, made with the openssl command: its CA file goes into
// [Mail] CAFile, the certificates it issues go to the test's servers.
class TestCertificateAuthority
{
public:
    struct Issued
    {
        QString certificate;
        QString key;
    };

    // `name` names the files; fails the test when openssl fails.
    explicit TestCertificateAuthority(const QString &name = QStringLiteral("ca"));

    QString caFile() const { return dir_.filePath(name_ + QStringLiteral(".pem")); }
    // A server certificate for the subject alternative names, such as
    // {"DNS:localhost", "IP:127.0.0.1"}.
    Issued issue(const QString &name, const QStringList &altNames);

private:
    bool openssl(const QStringList &arguments);

    QTemporaryDir dir_;
    QString name_;
};

} // namespace testing_support
