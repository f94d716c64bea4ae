/*
 * Installs an update from a user's staging folder into the program folder, or refuses it with a
 * reason. runStageUpdateTask decodes the folder, gets the public key and calls
 * installStagedUpdate, which checks signature, syntax and version before StagedCopy writes the
 * listed files into an incomplete folder. Once the files and the script's signature have passed,
 * that folder is renamed to the staging folder and the script is placed. Staged files are opened
 * relative to folder descriptors, so a path that changes meanwhile does not redirect a read.
 */
#include "desktop/core/update/staged_update.h"

#include "desktop/core/update/file_digest.h"
#include "desktop/core/update/update_control.h"
#include "desktop/core/update/update_script.h"
#include "desktop/core/update/update_signature.h"
#include "desktop/core/update/update_steps.h"
#include "desktop/core/update/version_compare.h"
#include "platform/elevation/elevation.h"
#include "platform/logging/logger.h"
#include "platform/posix/unique_fd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop::update {

namespace {

constexpr qint64 maxSignatureSize = 4096;
// Where the copy is made before it replaces "<program folder>/Update" as a whole.
const QString incompleteName = QStringLiteral("Update.incomplete");

// Reads errno, so it has to be called straight after the failed call, before another call can
// overwrite it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens a part of the staging folder without following a link and without blocking on a
// fifo; only the given kind (S_IFDIR or S_IFREG) is accepted.
UniqueFd openPart(int folder, const QString &name, mode_t kind, struct stat &st, QString *why)
{
    const int flags =
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (kind == S_IFDIR ? O_DIRECTORY : 0);
    UniqueFd fd(::openat(folder, QFile::encodeName(name).constData(), flags));
    if (!fd) {
        *why = QStringLiteral("%1: %2").arg(name, errno == ELOOP ? QStringLiteral("is a link")
                                                                 : systemError());
        return {};
    }
    // fstat looks at what was opened, not at the name again, so the kind cannot change between
    // test and use. A fifo that opened without blocking is turned away here.
    if (::fstat(fd.get(), &st) != 0 || (st.st_mode & S_IFMT) != kind) {
        *why = QStringLiteral("%1: not a %2")
                   .arg(name, kind == S_IFDIR ? QStringLiteral("folder")
                                              : QStringLiteral("regular file"));
        return {};
    }
    return fd;
}

std::optional<QByteArray> readSmallFile(int folder, const QString &name, qint64 maxBytes,
                                        QString *why)
{
    struct stat st
    {};
    const UniqueFd fd = openPart(folder, name, S_IFREG, st, why);
    if (!fd)
        return std::nullopt;
    // One byte more than the limit is asked for, which tells a file that just fits from one that
    // is too long: with a limit of 4096, 4096 bytes pass and 4097 are refused, without reading the
    // rest.
    QByteArray data(maxBytes + 1, Qt::Uninitialized);
    qint64 got = 0;
    // A read may return less than was asked for, so it is repeated until the file ends or the
    // buffer is full.
    while (got < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = QStringLiteral("%1: %2").arg(name, systemError());
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes) {
        *why = QStringLiteral("%1: too large").arg(name);
        return std::nullopt;
    }
    data.truncate(got);
    return data;
}

// A write may take only part of the data; the next one goes on where it stopped, and an
// interrupted one is repeated.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies listed files from one open folder to another. Both descriptors belong to the caller and
// must stay open as long as this object is used; the program folder serves only to look up the
// mode of an installed file.
class StagedCopy
{
public:
    StagedCopy(int source, int target, QString programFolder)
        : source_(source)
        , target_(target)
        , programFolder_(std::move(programFolder))
    {}

    // Copies one listed file, checking the bytes written, not a look at the file before.
    std::optional<QString> copy(const UpdateFile &file)
    {
        // The parser refuses such names already. The test is repeated because the name now becomes
        // a path below both folders.
        if (!isSafeUpdateName(file.name))
            return QStringLiteral("%1: leaves the staging folder").arg(file.name);
        QStringList parts = file.name.split(u'/');
        const QString leaf = parts.takeLast();
        QString why;
        // Duplicates, so that the loop can replace them level by level while source_ and target_
        // stay open for the next file.
        UniqueFd from(::dup(source_));
        UniqueFd to(::dup(target_));
        // For "lib/x/a.so" the loop enters "lib" and then "x" on both sides, making them on the
        // target side where needed; the leaf is "a.so".
        for (const QString &part : parts) {
            struct stat st
            {};
            from = openPart(from.get(), part, S_IFDIR, st, &why);
            if (!from)
                return QStringLiteral("%1: %2").arg(file.name, why);
            // A folder made for an earlier file is used again; openPart then still insists that it
            // is a folder and no link.
            if (::mkdirat(to.get(), QFile::encodeName(part).constData(), 0755) != 0 &&
                errno != EEXIST)
                return QStringLiteral("%1: %2").arg(file.name, systemError());
            to = openPart(to.get(), part, S_IFDIR, st, &why);
            if (!to)
                return QStringLiteral("%1: %2").arg(file.name, why);
            // Whatever root's umask is.
            if (::fchown(to.get(), 0, 0) != 0 || ::fchmod(to.get(), 0755) != 0)
                return QStringLiteral("%1: %2").arg(file.name, systemError());
        }
        struct stat st
        {};
        const UniqueFd in = openPart(from.get(), leaf, S_IFREG, st, &why);
        if (!in)
            return QStringLiteral("%1: %2").arg(file.name, why);
        // Saves copying a file that cannot match. The digest of the copied bytes decides later, as
        // the file may still change.
        if (st.st_size != file.size)
            return QStringLiteral("%1: size %2 instead of %3")
                .arg(file.name, QString::number(qint64(st.st_size)), QString::number(file.size));
        // O_EXCL refuses a name that already exists in the copy. Mode 0600 keeps the file closed
        // to other users until its content is checked and the final mode is set.
        const UniqueFd out(::openat(to.get(), QFile::encodeName(leaf).constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out)
            return QStringLiteral("%1: %2").arg(file.name, systemError());
        FileDigester digester;
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        qint64 copied = 0;
        while (true) {
            const ssize_t n = ::read(in.get(), buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return QStringLiteral("%1: %2").arg(file.name, systemError());
            if (n == 0)
                break;
            digester.add(buffer.constData(), n);
            copied += n;
            // A file that grows during the copy ends here before the surplus block is written, so
            // the copy gets at most file.size bytes.
            if (copied > file.size)
                return QStringLiteral("%1: changed after its check").arg(file.name);
            if (!writeAll(out.get(), buffer.constData(), n))
                return QStringLiteral("%1: %2").arg(file.name, systemError());
        }
        const FileDigest digest = digester.result();
        // A file that shrank after the size test shows up here as a smaller size.
        if (digest.size != file.size || digest.crc32 != file.crc32 || digest.sha256 != file.sha256)
            return QStringLiteral("%1: does not match the control file").arg(file.name);
        // fsync comes before success is reported, so the content is on its way to disk before the
        // folder is renamed into place.
        if (::fchown(out.get(), 0, 0) != 0 || ::fchmod(out.get(), modeOf(file.name, st)) != 0 ||
            ::fsync(out.get()) != 0)
            return QStringLiteral("%1: %2").arg(file.name, systemError());
        return std::nullopt;
    }

private:
    // Executable when the staged file or the installed one of that name is; the content is
    // checked either way.
    mode_t modeOf(const QString &name, const struct stat &staged) const
    {
        // A file staged as 0644 still becomes 0755 when the installed one of that name is
        // executable. As the result is one of two fixed modes, a set-user-ID or group-write bit of
        // the staged file is not carried over.
        const QFileInfo installed(QDir(programFolder_).filePath(name));
        const bool executable =
            (staged.st_mode & S_IXUSR) != 0 || (installed.isFile() && installed.isExecutable());
        return executable ? 0755 : 0644;
    }

    int source_;
    int target_;
    QString programFolder_;
};

// Removes a folder of the program folder (root's own) or a link or file in its place.
bool removeEntry(const QString &path)
{
    // exists and isDir follow links, so the link is tested first: a link to a folder is removed
    // without touching that folder, and a dangling link, for which exists is false, goes too.
    // Nothing there counts as success.
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    return !info.exists() || QDir(path).removeRecursively();
}

} // namespace

// Slashes and spaces are encoded as well: "/home/a b" gives "/stage_update=%2Fhome%2Fa%20b".
QString stageUpdateParameters(const QString &stagingFolder)
{
    return stageUpdateTask + u'=' +
           QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(stagingFolder)));
}

std::optional<QString> stagedFolderOfParameters(const QString &parameters)
{
    const QString prefix = stageUpdateTask + u'=';
    if (!parameters.startsWith(prefix))
        return std::nullopt;
    const QString encoded = parameters.mid(prefix.size());
    // stageUpdateParameters leaves no space in the folder, so a space means that the text is more
    // than this one word.
    if (encoded.isEmpty() || encoded.contains(u' '))
        return std::nullopt;
    const QString folder = QUrl::fromPercentEncoding(encoded.toLatin1());
    // "%00" decodes to a null character, which would cut the path short where it is passed on as a
    // C string.
    if (!QDir::isAbsolutePath(folder) || folder.contains(QChar(0)))
        return std::nullopt;
    return QDir::cleanPath(folder);
}

StageResult installStagedUpdate(const QString &stagingFolder, const QString &programFolder,
                                const QByteArray &publicKeyPem, const QString &installedVersion)
{
    StageResult result;
    const auto fail = [&](const QString &why) {
        result.error = why;
        return result;
    };
    // Held open through check and copy, so both work on the same folder even if its path is
    // renamed meanwhile.
    const UniqueFd source(::open(QFile::encodeName(stagingFolder).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!source)
        return fail(QStringLiteral("%1: %2").arg(stagingFolder, systemError()));
    QString why;
    const std::optional<QByteArray> text =
        readSmallFile(source.get(), stagedControlName, maxControlFileSize, &why);
    if (!text)
        return fail(why);
    const std::optional<QByteArray> signature =
        readSmallFile(source.get(), stagedControlSignatureName, maxSignatureSize, &why);
    if (!signature)
        return fail(why);
    // Verified over the raw bytes before they are parsed, and the parser then gets these same
    // bytes, not a second read of the file.
    if (!verifySignature(*text, *signature, publicKeyPem))
        return fail(QStringLiteral("the staged control file's signature does not verify"));
    auto parsed = parseUpdateControl(*text);
    if (const auto *error = std::get_if<ControlError>(&parsed))
        return fail(QStringLiteral("staged control file: %1").arg(error->text));
    const UpdateControl control = std::get<UpdateControl>(std::move(parsed));
    if (!isNewerVersion(control.version, installedVersion))
        return fail(QStringLiteral("version %1 is not newer than the installed %2")
                        .arg(control.version, installedVersion));

    const QDir program(programFolder);
    const QString incomplete = program.filePath(incompleteName);
    // An earlier run may have left the folder behind, and mkdir fails on an existing one, so it is
    // removed first.
    if (!removeEntry(incomplete) || !QDir().mkdir(incomplete))
        return fail(QStringLiteral("%1 cannot be made").arg(incomplete));
    // From here on a failure also removes the incomplete copy. The reason is already text by then,
    // so the removal cannot disturb the errno it came from.
    const auto discard = [&](const QString &why) {
        removeEntry(incomplete);
        return fail(why);
    };
    {
        const UniqueFd target(::open(QFile::encodeName(incomplete).constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // mkdir leaves the mode to the umask, so owner and mode are set on the open folder before
        // files go in.
        if (!target || ::fchown(target.get(), 0, 0) != 0 || ::fchmod(target.get(), 0755) != 0)
            return discard(QStringLiteral("%1: %2").arg(incomplete, systemError()));
        StagedCopy copy(source.get(), target.get(), programFolder);
        for (const UpdateFile &file : control.files)
            if (const std::optional<QString> wrong = copy.copy(file))
                return discard(*wrong);
    }
    // The script's own signature, as the next start will check it.
    const QDir copied(incomplete);
    // Read from the copy and not from the user's folder, so the bytes verified are the ones that
    // go into place.
    QFile script(copied.filePath(updateScriptName));
    QFile scriptSignature(copied.filePath(updateScriptSignatureName));
    if (!script.open(QIODevice::ReadOnly) || !scriptSignature.open(QIODevice::ReadOnly) ||
        !verifySignature(script.readAll(), scriptSignature.read(maxSignatureSize), publicKeyPem))
        return discard(QStringLiteral("%1: the signature does not verify").arg(updateScriptName));
    script.close();
    scriptSignature.close();

    const QString staging = stagingFolderOf(programFolder);
    // rename does not replace a folder that holds files, so the old staging folder has to go
    // first. That happens only after all checks have passed.
    if (!removeEntry(staging) || ::rename(QFile::encodeName(incomplete).constData(),
                                          QFile::encodeName(staging).constData()) != 0)
        return discard(QStringLiteral("%1 cannot be replaced").arg(staging));
    // Plain fail, not discard: after the rename there is no incomplete folder left to remove.
    if (!placeUpdateScript(staging, programFolder, &why))
        return fail(why);
    result.ok = true;
    return result;
}

quint32 runStageUpdateTask(const QString &parameters, const QString &programFolder,
                           const QString &installedVersion)
{
    const std::optional<QString> folder = stagedFolderOfParameters(parameters);
    if (!folder)
        return elevation::generalFailure;
    const PublicKeyChoice key = updatePublicKey(programFolder);
    // A key that others may change is refused even when it could be read, since the key decides
    // what root installs.
    if (!key.pem || !key.trusted) {
        logging::logError(QStringLiteral("Staged update refused: %1")
                              .arg(key.trusted ? key.problem
                                               : QStringLiteral("the public key file of the "
                                                                "setting may be changed by others "
                                                                "than root")));
        return elevation::accessDenied;
    }
    const StageResult result =
        installStagedUpdate(*folder, programFolder, *key.pem, installedVersion);
    if (!result.ok) {
        logging::logError(QStringLiteral("Staged update refused: %1").arg(result.error));
        return elevation::accessDenied;
    }
    logging::logInfo(QStringLiteral("Staged update of %1 installed").arg(*folder));
    return elevation::ok;
}

} // namespace desktop::update
