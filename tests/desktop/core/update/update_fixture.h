#pragma once

#include "desktop/core/update/sftp_transfer.h"
#include "desktop/core/update/update_control.h"
#include "desktop/core/update/update_steps.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace update_testing {

// A throwaway Ed25519 key pair (PEM).
struct TestKeys
{
    QByteArray privatePem;
    QByteArray publicPem;
};
TestKeys makeTestKeys();

// The update script of the tests: copies the staged files into the program folder, then
// removes the staging folder and itself.
QByteArray installingScript();

// An update server's folder tree below `root`: the files of one version, the control file
// and every signature, where updateSource() looks for them.
class UpdateServerFolder
{
public:
    UpdateServerFolder(QString root, desktop::update::UpdateSource source, TestKeys keys);

    // Writes the files, the update script (with its signature) and the signed control file.
    void publish(const QString &version, const QMap<QString, QByteArray> &files,
                 const QByteArray &script = installingScript());
    // The listed control of the last publish.
    const desktop::update::UpdateControl &control() const { return control_; }

    QString filePath(const QString &name) const;
    void overwrite(const QString &name, const QByteArray &content) const;
    void remove(const QString &name) const;
    // Replaces the control file's signature with one of another key.
    void signControlWithOtherKey() const;
    // Changes the control file after it was signed.
    void tamperControl() const;

private:
    QString root_;
    desktop::update::UpdateSource source_;
    TestKeys keys_;
    desktop::update::UpdateControl control_;
};

// Fetches from a local folder as if it were the server (paths below `root`).
desktop::update::FetchFile folderFetcher(const QString &root);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &content);

} // namespace update_testing
