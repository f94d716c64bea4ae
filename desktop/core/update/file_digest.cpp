/*
 * Computes size, CRC-32 and SHA-256 in a single pass and compares a file on disk with expected
 * values. Data reaches FileDigester through add(), whole from memory or block by block from a
 * file. checkStagedFile() returns an empty optional for a match, whereas an empty one from
 * digestOfFile() means the file could not be read.
 */
#include "desktop/core/update/file_digest.h"

#include <QFile>
#include <QFileInfo>
#include <zlib.h>

namespace desktop::update {

FileDigester::FileDigester()
    : crc_(::crc32_z(0L, Z_NULL, 0))
    , sha_(std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256))
{}

FileDigester::~FileDigester() = default;

void FileDigester::add(const char *data, qsizetype size)
{
    // The running CRC is fed back in, so pieces added in order give the same result as the whole
    // data at once.
    crc_ = ::crc32_z(crc_, reinterpret_cast<const Bytef *>(data), size_t(size));
    sha_->addData(QByteArrayView(data, size));
    size_ += size;
}

FileDigest FileDigester::result() const
{
    return {size_, quint32(crc_), sha_->result()};
}

FileDigest digestOf(const QByteArray &data)
{
    FileDigester digester;
    digester.add(data.constData(), data.size());
    return digester.result();
}

std::optional<FileDigest> digestOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    FileDigester digester;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        // A read error discards what was hashed so far, so a partial digest is never returned.
        if (got < 0)
            return std::nullopt;
        // An empty file stops here at once and gets the digest of no data, with size 0.
        if (got == 0)
            break;
        // Only the bytes just read are added; the rest of the buffer is uninitialised or left from
        // the previous block.
        digester.add(buffer.constData(), got);
    }
    return digester.result();
}

UpdateFile updateFileEntry(const QString &name, const QByteArray &content)
{
    const FileDigest digest = digestOf(content);
    return {name, digest.size, digest.crc32, digest.sha256};
}

std::optional<QString> checkStagedFile(const QString &path, const UpdateFile &expected)
{
    const QFileInfo info(path);
    // A symbolic link is turned down even if its target is a regular file, and is reported as
    // missing too.
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return QStringLiteral("%1: missing").arg(expected.name);
    // The size first: a file of the wrong length is not hashed at all.
    if (info.size() != expected.size)
        return QStringLiteral("%1: size %2 instead of %3")
            .arg(expected.name, QString::number(info.size()), QString::number(expected.size));
    const std::optional<FileDigest> digest = digestOfFile(path);
    if (!digest)
        return QStringLiteral("%1: cannot be read").arg(expected.name);
    // Compares the bytes actually read, which catches a file that grew or shrank after its size
    // was queried.
    if (digest->size != expected.size)
        return QStringLiteral("%1: changed while it was checked").arg(expected.name);
    // Both values are padded to eight hex digits, so 0x1a is shown as 0000001a.
    if (digest->crc32 != expected.crc32)
        return QStringLiteral("%1: CRC-32 %2 instead of %3")
            .arg(expected.name, QStringLiteral("%1").arg(digest->crc32, 8, 16, QLatin1Char('0')),
                 QStringLiteral("%1").arg(expected.crc32, 8, 16, QLatin1Char('0')));
    if (digest->sha256 != expected.sha256)
        return QStringLiteral("%1: SHA-256 does not match").arg(expected.name);
    return std::nullopt;
}

} // namespace desktop::update
