#include "sshd_server.h"

#include "process_stop.h"
#include "test_environment.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace update_testing {

namespace {

const QString sshdProgram = QStringLiteral("/usr/sbin/sshd");

// True only when the program ends within 30 s with exit code 0. error is written only on failure
// and must not be null.
bool runTool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    // ssh-keygen reports problems on standard error; merged, they end up in the text read below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *error =
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

} // namespace

// sshd insists that every folder above a chroot belongs to root and is writable by nobody
// else, which a clone under /tmp cannot give.
SshdServer::SshdServer()
    : dir_(QStringLiteral("sshd"))
{}

SshdServer::~SshdServer()
{
    stop();
}

bool SshdServer::available()
{
    // Root is needed because sshd changes into a chroot and the config admits only root as user.
    return QFileInfo(sshdProgram).isExecutable() && ::geteuid() == 0;
}

// Called once per start(), outside the retry loop, so all attempts share the same keys and
// fingerprint. The empty -N means no passphrase: ssh-keygen does not ask for one, and sshd can
// load the host key unattended.
bool SshdServer::makeKeys()
{
    const QString hostKey = dir_.filePath(QStringLiteral("host_ed25519"));
    if (!runTool(QStringLiteral("ssh-keygen"),
                 {"-q", "-t", "ed25519", "-N", "", "-C", "veridane-test-host", "-f", hostKey},
                 &error_) ||
        !runTool(
            QStringLiteral("ssh-keygen"),
            {"-q", "-t", "ed25519", "-N", "", "-C", "veridane-test-client", "-f", clientKeyFile()},
            &error_))
        return false;
    // The fingerprint: SHA-256 of the key blob, base64 without padding.
    QFile pub(hostKey + QStringLiteral(".pub"));
    if (!pub.open(QIODevice::ReadOnly))
        return false;
    // A public key line is the key type, the blob and a comment, separated by blanks, so the blob
    // is field 1.
    const QList<QByteArray> fields = pub.readAll().split(' ');
    if (fields.size() < 2)
        return false;
    QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromBase64(fields[1]), QCryptographicHash::Sha256)
            .toBase64(QByteArray::OmitTrailingEquals);
    // The digest has 32 bytes, which makes 43 characters after the seven of the prefix.
    hostKeySha256_ = QStringLiteral("SHA256:") + QString::fromLatin1(digest);
    // QFile::copy does not overwrite, so this returns false if authorized_keys already exists.
    return QFile::copy(clientKeyFile() + QStringLiteral(".pub"),
                       dir_.filePath(QStringLiteral("authorized_keys")));
}

bool SshdServer::writeConfig()
{
    QFile config(dir_.filePath(QStringLiteral("sshd_config")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // internal-sftp runs inside sshd, so the chroot needs no programs or libraries of its own. The
    // first arg() fills in the port, the second puts the folder into each %2.
    const QString text = QStringLiteral("Port %1\n"
                                        "ListenAddress 127.0.0.1\n"
                                        "HostKey %2/host_ed25519\n"
                                        "PidFile %2/sshd.pid\n"
                                        "AuthorizedKeysFile %2/authorized_keys\n"
                                        "PubkeyAuthentication yes\n"
                                        "PasswordAuthentication no\n"
                                        "KbdInteractiveAuthentication no\n"
                                        "PermitRootLogin prohibit-password\n"
                                        "UsePAM no\n"
                                        "StrictModes no\n"
                                        "AllowUsers root\n"
                                        "Subsystem sftp internal-sftp\n"
                                        "ChrootDirectory %2/chroot\n"
                                        "ForceCommand internal-sftp\n"
                                        "AllowTcpForwarding no\n"
                                        "AllowAgentForwarding no\n"
                                        "X11Forwarding no\n"
                                        "PermitTTY no\n"
                                        "MaxStartups 50\n"
                                        "LogLevel VERBOSE\n")
                             .arg(port_)
                             .arg(dir_.path());
    config.write(text.toUtf8());
    return true;
}

bool SshdServer::start()
{
    if (!dir_.isValid()) {
        error_ = dir_.error();
        return false;
    }
    QDir().mkpath(chroot());
    // sshd wants its privilege separation folder; a container may not have made it.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    if (!makeKeys())
        return false;
    // The port is only known to be free when it is picked; another process can take it before sshd
    // binds it. Each attempt therefore picks a new one and writes the config again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = testing_support::freeStorablePort();
        if (!writeConfig())
            return false;
        sshd_ = std::make_unique<QProcess>();
        sshd_->setProcessChannelMode(QProcess::MergedChannels);
        // -D keeps sshd in the foreground, so the QProcess stays in charge of it; -e sends its log
        // to standard error, where log() can read it.
        sshd_->start(sshdProgram, {"-D", "-e", "-f", dir_.filePath(QStringLiteral("sshd_config"))});
        // An sshd that cannot be launched at all would not do better on another port, so there is
        // no retry.
        if (!sshd_->waitForStarted(10000)) {
            error_ = sshd_->errorString();
            return false;
        }
        const QDeadlineTimer deadline(20000);
        // A started process is not yet listening, so only a successful connection counts as ready.
        while (!deadline.hasExpired() && sshd_->state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
            if (probe.waitForConnected(500))
                return true;
            QThread::msleep(50);
        }
        // Read before the process is stopped and replaced by the next attempt; after the last one
        // this is what error_ keeps.
        error_ = log();
        stop();
    }
    return false;
}

void SshdServer::stop()
{
    // sshd_ is null when start() was not called or failed before the launch.
    if (sshd_)
        testing_support::stopProcess(*sshd_);
}

QString SshdServer::log() const
{
    // Reading drains the buffer, so each call returns only what has come since the one before.
    return sshd_ ? QString::fromLocal8Bit(sshd_->readAllStandardOutput()) : QString();
}

} // namespace update_testing
