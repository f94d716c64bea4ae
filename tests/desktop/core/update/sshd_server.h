#pragma once

#include "trusted_folder.h"

#include <QProcess>
#include <QString>
#include <memory>

namespace update_testing {

// OpenSSH's sshd on 127.0.0.1 at a free port, serving SFTP only (internal-sftp) from a chroot
// folder of its own, with a host key made for the test. It reads its own sshd_config, never the
// system's. The test account is root (tests run as root in the container) and logs in with a
// key pair made for the test: password logins would need a system account with a password.
class SshdServer
{
public:
    SshdServer();
    ~SshdServer();

    // Starts sshd and waits until it accepts connections; false with the reason in error().
    bool start();
    void stop();

    quint16 port() const { return port_; }
    // The SFTP root; "/32bit/..." on the server is chroot() + "/32bit/...".
    QString chroot() const { return dir_.filePath(QStringLiteral("chroot")); }
    QString clientKeyFile() const { return dir_.filePath(QStringLiteral("client_ed25519")); }
    QString user() const { return QStringLiteral("root"); }
    // "SHA256:<base64>" of the host key, as ssh-keygen -l prints it (without padding).
    QString hostKeySha256() const { return hostKeySha256_; }
    QString error() const { return error_; }
    QString log() const;

    static bool available();

private:
    bool makeKeys();
    bool writeConfig();

    testing_support::TrustedFolder dir_;
    quint16 port_ = 0;
    QString hostKeySha256_;
    QString error_;
    std::unique_ptr<QProcess> sshd_;
};

} // namespace update_testing
