#pragma once

#include "desktop/core/update/update_control.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <memory>
#include <optional>

namespace desktop::update {

struct FileDigest
{
    qint64 size = 0;
    quint32 crc32 = 0; // zlib's CRC-32
    QByteArray sha256; // 32 raw bytes
};

// Size, CRC-32 and SHA-256 of bytes fed piece by piece (a copy checks what it writes).
class FileDigester
{
public:
    FileDigester();
    ~FileDigester();
    FileDigester(const FileDigester &) = delete;
    FileDigester &operator=(const FileDigester &) = delete;

    void add(const char *data, qsizetype size);
    FileDigest result() const;

private:
    unsigned long crc_;
    std::unique_ptr<QCryptographicHash> sha_;
    qint64 size_ = 0;
};

FileDigest digestOf(const QByteArray &data);
// Nothing when the file cannot be read.
std::optional<FileDigest> digestOfFile(const QString &path);

// The entry of a file as the control file lists it (the release tool and tests).
UpdateFile updateFileEntry(const QString &name, const QByteArray &content);

// Why the staged file does not match its entry (missing, size, CRC-32, SHA-256); nothing when
// it does.
std::optional<QString> checkStagedFile(const QString &path, const UpdateFile &expected);

} // namespace desktop::update
