/*
 * Decides whether the update script in the program folder may run as root, and runs it.
 * runUpdateScriptTask leads: inspectUpdateScript gathers the facts and the script's bytes,
 * scriptRefusal turns the facts into a reason or nothing, and runScriptContent feeds those bytes
 * to a shell. updatePublicKey supplies the key for the signature check and says whether its file
 * may be relied on. The outcome is an elevation code, with the details in the log.
 */
#include "desktop/core/update/update_script.h"

#include "desktop/core/update/update_control.h"
#include "desktop/core/update/update_settings.h"
#include "desktop/core/update/update_signature.h"
#include "platform/elevation/elevation.h"
#include "platform/logging/logger.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sys/stat.h>

namespace desktop::update {

namespace {

// The mask is octal 022: mode 0644 leaves 0 and passes, 0664 leaves 020 and does not.
bool ownedByRootOnly(const struct stat &st)
{
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// The first fact that fails gives the reason, so the text names just one. When inspectUpdateScript
// returned early, the facts it did not reach still lead to a refusal, because signatureValid
// starts as false.
std::optional<QString> scriptRefusal(const ScriptFacts &facts)
{
    if (!facts.exists)
        return QStringLiteral("there is no update script");
    if (!facts.regularFile)
        return QStringLiteral("the update script is no regular file");
    if (facts.networkFolder)
        return QStringLiteral("the program folder lies on a network file system");
    if (facts.ownerUid != 0)
        return QStringLiteral("the update script does not belong to root");
    if ((facts.mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("the update script is writable by others than root");
    if (!facts.publicKeyTrusted)
        return QStringLiteral(
            "the public key file of the setting may be changed by others than root");
    if (!facts.signatureValid)
        return QStringLiteral("the update script's signature does not verify");
    return std::nullopt;
}

PublicKeyChoice updatePublicKey(const QString &programFolder)
{
    PublicKeyChoice choice;
    const QString iniPath = QDir(programFolder).filePath(QStringLiteral("veridane.ini"));
    const UpdateSettings settings = UpdateSettings::load(iniPath, nullptr);
    if (settings.publicKeyFile.isEmpty()) {
        choice.pem = shippedPublicKey();
        return choice;
    }
    struct stat st
    {};
    // stat follows a link, so owner and mode are those of the file the key is read from. A file
    // that cannot be examined counts as not trusted.
    choice.trusted = ::stat(QFile::encodeName(settings.publicKeyFile).constData(), &st) == 0 &&
                     ownedByRootOnly(st);
    choice.pem = readPublicKeyFile(settings.publicKeyFile, &choice.problem);
    return choice;
}

ScriptInspection inspectUpdateScript(const QString &programFolder)
{
    ScriptInspection inspection;
    ScriptFacts &facts = inspection.facts;
    const QString path = QDir(programFolder).filePath(updateScriptName);
    struct stat st
    {};
    // lstat describes a link itself and not its target, so a link fails the regular file test
    // below. When it fails, exists stays false and the task reports that there is no script.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return inspection;
    facts.exists = true;
    facts.regularFile = S_ISREG(st.st_mode);
    facts.ownerUid = st.st_uid;
    facts.mode = st.st_mode;
    facts.networkFolder = elevation::isNetworkFileSystem(programFolder);
    if (!facts.regularFile)
        return inspection;
    QFile script(path);
    QFile signature(QDir(programFolder).filePath(updateScriptSignatureName));
    if (!script.open(QIODevice::ReadOnly))
        return inspection;
    inspection.content = script.readAll();
    const PublicKeyChoice key = updatePublicKey(programFolder);
    facts.publicKeyTrusted = key.trusted;
    inspection.publicKeyProblem = key.problem;
    // The chain stops at a missing key or an unreadable signature file, so key.pem is dereferenced
    // only when it is set. The 4096 bytes leave ample room for the 88 base64 characters of a
    // signature.
    facts.signatureValid = key.pem && signature.open(QIODevice::ReadOnly) &&
                           verifySignature(inspection.content, signature.read(4096), *key.pem);
    return inspection;
}

ScriptRun runScriptContent(const QByteArray &content, const QString &programFolder,
                           std::chrono::milliseconds bound)
{
    ScriptRun run;
    QProcess shell;
    shell.setWorkingDirectory(programFolder);
    // Its output goes to the log, never to stdout, where an elevated copy reports its result.
    shell.setProcessChannelMode(QProcess::MergedChannels);
    // "-s": the commands come from stdin, so nothing can swap the file after its check.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-s"), QStringLiteral(".")});
    if (!shell.waitForStarted(10000)) {
        run.error = QStringLiteral("/bin/sh did not start: %1").arg(shell.errorString());
        return run;
    }
    run.ran = true;
    shell.write(content);
    // The shell reads commands until its input ends. Closing the channel gives it that end;
    // otherwise it would wait for more until the bound ran out.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(int(bound.count()))) {
        run.error = QStringLiteral("the update script did not end within %1 ms; it was stopped")
                        .arg(bound.count());
        // The second wait gives the killed process up to 5 seconds to be gone before the QProcess
        // is destroyed. finished stays false and exitCode stays -1.
        shell.kill();
        shell.waitForFinished(5000);
        return run;
    }
    const QByteArray output = shell.readAll().trimmed();
    if (!output.isEmpty())
        logging::logInfo(QStringLiteral("Update script: %1")
                             .arg(QString::fromLocal8Bit(output.left(16 * 1024))));
    run.finished = shell.exitStatus() == QProcess::NormalExit;
    run.exitCode = shell.exitCode();
    if (!run.finished)
        run.error = QStringLiteral("the update script crashed");
    return run;
}

quint32 runUpdateScriptTask(const QString &programFolder, std::chrono::milliseconds bound)
{
    const ScriptInspection inspection = inspectUpdateScript(programFolder);
    if (!inspection.facts.exists)
        return elevation::fileNotFound;
    if (const std::optional<QString> refusal = scriptRefusal(inspection.facts)) {
        logging::logError(QStringLiteral("Update script refused: %1").arg(*refusal));
        return elevation::accessDenied;
    }
    const ScriptRun run = runScriptContent(inspection.content, programFolder, bound);
    // A script that exits with 3 leaves error empty, so the log gets "exit code 3"; a timeout or a
    // crash brings its own text.
    if (!run.finished || run.exitCode != 0) {
        logging::logError(QStringLiteral("Update script: %1")
                              .arg(run.error.isEmpty()
                                       ? QStringLiteral("exit code %1").arg(run.exitCode)
                                       : run.error));
        return elevation::generalFailure;
    }
    return elevation::ok;
}

} // namespace desktop::update
