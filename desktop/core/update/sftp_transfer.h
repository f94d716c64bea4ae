#pragma once

#include "desktop/core/update/update_settings.h"

#include <QString>
#include <atomic>
#include <functional>

class QIODevice;

namespace desktop::update {

// Bytes of the current file so far; returning false cancels the transfer.
using TransferProgress = std::function<bool(qint64 received)>;

struct FetchResult
{
    bool ok = false;
    bool cancelled = false;
    QString error; // for the debug log; never holds the password
};

// Fetches a server file into `sink`, at most `maxBytes` bytes (more is an error).
using FetchFile = std::function<FetchResult(const QString &remotePath, QIODevice &sink,
                                            qint64 maxBytes, const TransferProgress &progress)>;

// SFTP through libcurl: the server's host key must match the pinned SHA-256, the account logs
// in with its password or key file, and a transfer that moves nothing for StallSeconds ends.
// Blocking: call it on a worker thread.
FetchResult fetchSftp(const UpdateSettings &settings, const QString &remotePath, QIODevice &sink,
                      qint64 maxBytes, const TransferProgress &progress);

// fetchSftp bound to the settings.
FetchFile sftpFetcher(UpdateSettings settings);

} // namespace desktop::update
