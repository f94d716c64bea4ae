/*
 * Brings an update from the server to the program folder in steps that the caller drives.
 * checkForUpdate fetches and verifies the control file, downloadUpdate fills the staging folder
 * from the resulting UpdateControl, and placeUpdateScript moves the script and its signature to
 * the program folder. Network access comes in as the FetchFile function, so the steps do not
 * depend on a protocol. The signature covers the control file, and each downloaded file is then
 * checked against its entry there.
 */
#include "desktop/core/update/update_steps.h"

#include "desktop/core/update/file_digest.h"
#include "desktop/core/update/update_signature.h"
#include "desktop/core/update/version_compare.h"
#include "platform/service_control/service_status.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace desktop::update {

namespace {

constexpr qint64 maxSignatureSize = 4096;

// The empty function passed last means that no progress is reported, so this fetch cannot be
// cancelled that way. After a failure data may hold part of the file; the callers return without
// using it.
FetchResult fetchToMemory(const FetchFile &fetch, const QString &remotePath, qint64 maxBytes,
                          QByteArray &data)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    return fetch(remotePath, buffer, maxBytes, {});
}

// Removes what a former attempt left; a link in its place is removed, never followed.
bool clearFolder(const QString &folder, QString *why)
{
    // exists follows a link and is false for one whose target is gone, so isSymLink has to be
    // asked separately.
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        if (!QFile::remove(folder)) {
            *why = QStringLiteral("%1 cannot be removed").arg(folder);
            return false;
        }
    } else if (info.exists() && !QDir(folder).removeRecursively()) {
        *why = QStringLiteral("%1 cannot be emptied").arg(folder);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("%1 cannot be made").arg(folder);
        return false;
    }
    return true;
}

} // namespace

UpdateSource updateSource(bool test)
{
    if (test)
        return {QStringLiteral("/32bit/test"),
                QStringLiteral("/32bit/test/Update_32_Bit_Test.INF")};
    return {QStringLiteral("/32bit"), QStringLiteral("/32bit/Update_32_Bit.INF")};
}

CheckResult checkForUpdate(const FetchFile &fetch, const UpdateSource &source,
                           const QByteArray &publicKeyPem, const QString &installedVersion)
{
    CheckResult result;
    QByteArray control;
    FetchResult fetched = fetchToMemory(fetch, source.controlFile, maxControlFileSize, control);
    if (!fetched.ok) {
        result.error = QStringLiteral("control file: %1").arg(fetched.error);
        return result;
    }
    QByteArray signature;
    fetched = fetchToMemory(fetch, source.signatureFile(), maxSignatureSize, signature);
    if (!fetched.ok) {
        result.error = QStringLiteral("control file signature: %1").arg(fetched.error);
        return result;
    }
    // Comes before parsing, so the parser only gets bytes that were signed with the matching
    // private key.
    if (!verifySignature(control, signature, publicKeyPem)) {
        result.error = QStringLiteral("%1: the signature does not verify").arg(source.controlFile);
        return result;
    }
    auto parsed = parseUpdateControl(control);
    if (const auto *error = std::get_if<ControlError>(&parsed)) {
        result.error = QStringLiteral("%1: %2").arg(source.controlFile, error->text);
        return result;
    }
    result.control = std::get<UpdateControl>(std::move(parsed));
    // The parser is given the text alone, so the signature is added here for downloadUpdate to
    // store.
    result.control.signature = signature;
    result.kind = isNewerVersion(result.control.version, installedVersion)
                      ? CheckResult::Kind::NewVersion
                      : CheckResult::Kind::UpToDate;
    return result;
}

DownloadResult downloadUpdate(const FetchFile &fetch, const UpdateSource &source,
                              const UpdateControl &control, const QString &stagingFolder,
                              const QByteArray &publicKeyPem, const DownloadProgress &progress)
{
    DownloadResult result;
    // Starts from an empty folder, so files of a broken-off download are not reused. A failure
    // further down leaves its files in place until the next call clears them.
    if (!clearFolder(stagingFolder, &result.error))
        return result;
    const QDir staging(stagingFolder);
    const qint64 total = control.totalSize();
    // Bytes of the files already finished. With files of 100 and 300 bytes, the caller sees
    // progress(150, 400) when 50 bytes of the second have arrived.
    qint64 before = 0;
    for (const UpdateFile &file : control.files) {
        // The names were checked when the control file was read; checked again where they
        // become paths.
        if (!isSafeUpdateName(file.name)) {
            result.error = QStringLiteral("%1: leaves the staging folder").arg(file.name);
            return result;
        }
        const QString target = staging.filePath(file.name);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            result.error = QStringLiteral("%1: folder cannot be made").arg(target);
            return result;
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            result.error = QStringLiteral("%1: %2").arg(target, out.errorString());
            return result;
        }
        const FetchResult fetched =
            fetch(source.remotePath(file.name), out, file.size,
                  [&](qint64 received) { return !progress || progress(before + received, total); });
        // Closing flushes buffered bytes, so checkStagedFile, which is given only the path, finds
        // the complete file.
        out.close();
        if (!fetched.ok) {
            result.cancelled = fetched.cancelled;
            result.error = fetched.error;
            return result;
        }
        if (const std::optional<QString> wrong = checkStagedFile(target, file)) {
            result.error = *wrong;
            return result;
        }
        before += file.size;
        // Asked again after each file, so a cancel also takes effect between two transfers.
        // Without a progress function nothing is cancelled here.
        if (progress && !progress(before, total)) {
            result.cancelled = true;
            result.error = QStringLiteral("cancelled");
            return result;
        }
    }
    // The next start checks the script against this signature, so a pair that does not match is
    // turned away before it is placed.
    QFile script(staging.filePath(updateScriptName));
    QFile signature(staging.filePath(updateScriptSignatureName));
    if (!script.open(QIODevice::ReadOnly) || !signature.open(QIODevice::ReadOnly) ||
        !verifySignature(script.readAll(), signature.read(maxSignatureSize), publicKeyPem)) {
        result.error = QStringLiteral("%1: the signature does not verify").arg(updateScriptName);
        return result;
    }
    // Written last, so these two appear only in a staging folder whose files have been through the
    // checks above.
    for (const auto &[name, content] : {std::pair{stagedControlName, control.signedText},
                                        std::pair{stagedControlSignatureName, control.signature}}) {
        QFile out(staging.filePath(name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(content) != content.size()) {
            result.error = QStringLiteral("%1: %2").arg(out.fileName(), out.errorString());
            return result;
        }
    }
    result.ok = true;
    return result;
}

QString stagingFolderOf(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Update"));
}

bool placeUpdateScript(const QString &stagingFolder, const QString &programFolder, QString *why)
{
    // Only a copy made by another user needs them; the update script would install them.
    for (const QString &name : {stagedControlName, stagedControlSignatureName})
        QFile::remove(QDir(stagingFolder).filePath(name));
    // The signature is moved first, so the new script does not arrive in the program folder ahead
    // of the signature it is checked against. When this returns false, the signature may already
    // have been moved.
    for (const QString &name : {updateScriptSignatureName, updateScriptName}) {
        const QString from = QDir(stagingFolder).filePath(name);
        const QString to = QDir(programFolder).filePath(name);
        // QFile::rename does not overwrite, so an old file has to go first. With no old file
        // remove fails, which does not matter here.
        QFile::remove(to);
        if (!QFile::rename(from, to)) {
            if (why)
                *why = QStringLiteral("%1 cannot be moved to %2").arg(from, to);
            return false;
        }
        // Readable by all, writable by the owner only: the next start checks that.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::ReadOther);
    }
    return true;
}

// Any status other than these two gives false, including a number that is not known here.
bool restartAllowed(int serviceStatus)
{
    return serviceStatus == service_status::stopped ||
           serviceStatus == service_status::notAvailable;
}

} // namespace desktop::update
