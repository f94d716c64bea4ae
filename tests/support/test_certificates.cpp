/*
 * Makes a self-signed root certificate and server certificates under it by running the openssl
 * command. The constructor has to leave the root's key and certificate in dir_ before issue() can
 * sign with them. All files live in that temporary folder, so the paths handed out are good only
 * as long as the object exists. A failed step is recorded as a test failure but does not stop the
 * ones after it.
 */
#include "test_certificates.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

// The last option leaves the key files unencrypted, so no step waits for a passphrase.
const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const QString &name)
    : name_(name)
{
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(openssl(
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
        QStringList{QStringLiteral("-keyout"), name_ + QStringLiteral(".key"),
                    QStringLiteral("-out"), name_ + QStringLiteral(".pem"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Veridane test CA ") + name_, QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}));
}

// `name` must differ from the authority's own, as "ca" would overwrite ca.key and ca.pem of the
// default one; issuing the same name twice replaces its files.
TestCertificateAuthority::Issued TestCertificateAuthority::issue(const QString &name,
                                                                 const QStringList &altNames)
{
    const QString extensions = dir_.filePath(name + QStringLiteral(".ext"));
    QFile ext(extensions);
    EXPECT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
              "extendedKeyUsage=serverAuth\nsubjectAltName=" +
              altNames.join(u',').toUtf8() + '\n');
    // Closing writes the buffered text out before openssl reads the file.
    ext.close();
    EXPECT_TRUE(openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ecKey +
                        QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                                    QStringLiteral("-out"), name + QStringLiteral(".csr"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=") + name}));
    EXPECT_TRUE(openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                         name + QStringLiteral(".csr"), QStringLiteral("-CA"),
                         name_ + QStringLiteral(".pem"), QStringLiteral("-CAkey"),
                         name_ + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-out"),
                         name + QStringLiteral(".pem"), QStringLiteral("-extfile"), extensions}));
    return {dir_.filePath(name + QStringLiteral(".pem")),
            dir_.filePath(name + QStringLiteral(".key"))};
}

bool TestCertificateAuthority::openssl(const QStringList &arguments)
{
    QProcess process;
    // The callers pass bare file names such as "ca.key", which resolve in this folder.
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral("openssl"), arguments);
    // The wait also fails when the command cannot be started, so a missing openssl is reported
    // here too.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

} // namespace testing_support
