#pragma once

#include "desktop/core/update/sftp_transfer.h"
#include "desktop/core/update/update_control.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace desktop::update {

// Where an update lies on the server: the normal one, or with the switch "Test" the test one.
struct UpdateSource
{
    QString folder;
    QString controlFile;

    QString signatureFile() const { return controlFile + QStringLiteral(".sig"); }
    QString remotePath(const QString &name) const { return folder + u'/' + name; }
};
UpdateSource updateSource(bool test);

struct CheckResult
{
    enum class Kind
    {
        UpToDate,
        NewVersion,
        Failed
    } kind = Kind::Failed;
    UpdateControl control; // the offer, when NewVersion
    QString error;         // what failed, for the debug log

    bool offered() const { return kind == Kind::NewVersion; }
};

// Fetches the control file and its signature; a control file is only read when its signature
// verifies under the public key. Newer than the installed version: offered.
CheckResult checkForUpdate(const FetchFile &fetch, const UpdateSource &source,
                           const QByteArray &publicKeyPem, const QString &installedVersion);

struct DownloadResult
{
    bool ok = false;
    bool cancelled = false;
    QString error;
};

// Bytes of the whole update so far and its size; false cancels.
using DownloadProgress = std::function<bool(qint64 done, qint64 total)>;

// Empties the staging folder, fetches every listed file into it and checks each one's size,
// CRC-32 and SHA-256, then the update script's signature. Nothing outside the staging folder
// is touched; a failure leaves the staging folder for the next attempt to clear.
DownloadResult downloadUpdate(const FetchFile &fetch, const UpdateSource &source,
                              const UpdateControl &control, const QString &stagingFolder,
                              const QByteArray &publicKeyPem, const DownloadProgress &progress);

// The staging folder of a program folder.
QString stagingFolderOf(const QString &programFolder);

// Moves the checked update script and its signature from the staging folder into the program
// folder, where the next start finds it. False with `why` when it cannot.
bool placeUpdateScript(const QString &stagingFolder, const QString &programFolder,
                       QString *why = nullptr);

// The restart that applies an update is allowed only with the service stopped; a service
// that is not installed (-1) counts as stopped.
bool restartAllowed(int serviceStatus);

} // namespace desktop::update
