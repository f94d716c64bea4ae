/*
 * Downloads one remote file over SFTP into the caller's device and blocks until libcurl is done.
 * fetchSftp keeps a Transfer on its stack and gives its address to two callbacks: writeData passes
 * the bytes on, transferInfo reports progress and watches for silence. A callback ends the
 * transfer through its return value, so it first sets a flag in Transfer, which fetchSftp reads
 * after curl_easy_perform to choose the error text. The sink and the progress function are
 * borrowed for the length of the call.
 */
#include "desktop/core/update/sftp_transfer.h"

#include <QIODevice>
#include <QUrl>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <optional>

namespace desktop::update {

namespace {

struct CurlFree
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

using Clock = std::chrono::steady_clock;

struct Transfer
{
    CURL *curl = nullptr;
    QIODevice *sink = nullptr;
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    bool cancelled = false;
    bool stalled = false;
    const TransferProgress *progress = nullptr;
    std::chrono::seconds stallLimit{};
    // The stall is counted from the last byte, or from the moment the session was ready to
    // transfer; the connect phase has a limit of its own.
    std::optional<Clock::time_point> lastActivity;
    qint64 lastReceived = 0;
};

// The pretransfer time stays zero until connecting and logging in are done, so a positive value
// marks the moment from which silence counts.
bool readyToTransfer(CURL *curl)
{
    curl_off_t pretransfer = 0;
    return curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK &&
           pretransfer > 0;
}

size_t writeData(char *data, size_t size, size_t count, void *user)
{
    auto &transfer = *static_cast<Transfer *>(user);
    const qint64 bytes = qint64(size * count);
    // Tested before the write, so the sink gets no byte beyond the limit: with maxBytes 100 and 90
    // received, a block of 20 is refused whole and the sink keeps 90. Returning 0 for it makes
    // libcurl stop with a write error.
    if (transfer.received + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    if (transfer.sink->write(data, bytes) != bytes) {
        transfer.writeFailed = true;
        return 0;
    }
    transfer.received += bytes;
    return size_t(bytes);
}

// libcurl calls this regularly even while no data arrives, which is how silence is noticed. Its
// own counters are ignored in favour of received, the bytes the sink has taken.
int transferInfo(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto &transfer = *static_cast<Transfer *>(user);
    const Clock::time_point now = Clock::now();
    // New bytes or the first sight of a ready session restart the clock. Before that lastActivity
    // is empty, so a slow connect is not taken for a stall.
    if (transfer.received != transfer.lastReceived ||
        (!transfer.lastActivity && readyToTransfer(transfer.curl))) {
        transfer.lastReceived = transfer.received;
        transfer.lastActivity = now;
    } else if (transfer.lastActivity && now - *transfer.lastActivity >= transfer.stallLimit) {
        transfer.stalled = true;
        return 1;
    }
    // An empty function is allowed and means that nobody wants reports; calling it would throw.
    if (transfer.progress && *transfer.progress && !(*transfer.progress)(transfer.received)) {
        transfer.cancelled = true;
        return 1;
    }
    return 0;
}

void initialiseCurlOnce()
{
    // The global set-up belongs before the first handle, and call_once keeps two worker threads
    // from running it together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray sftpUrl(const UpdateSettings &settings, const QString &remotePath)
{
    QUrl url;
    url.setScheme(QStringLiteral("sftp"));
    url.setHost(settings.server);
    url.setPort(settings.port);
    // With a host set, QUrl accepts only a path that starts with a slash, so "updates/a.bin"
    // becomes "/updates/a.bin".
    url.setPath(remotePath.startsWith(u'/') ? remotePath : u'/' + remotePath);
    return url.toEncoded();
}

} // namespace

FetchResult fetchSftp(const UpdateSettings &settings, const QString &remotePath, QIODevice &sink,
                      qint64 maxBytes, const TransferProgress &progress)
{
    FetchResult result;
    // Refused before anything connects: without a pinned key libcurl would have no SHA-256 to
    // compare the server's key with.
    if (settings.hostKeySha256.isEmpty()) {
        result.error = QStringLiteral("no pinned host key ([Update] HostKeySha256)");
        return result;
    }
    initialiseCurlOnce();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("libcurl did not start");
        return result;
    }
    Transfer transfer;
    transfer.curl = curl.get();
    transfer.stallLimit = std::chrono::seconds(settings.stallSeconds);
    transfer.sink = &sink;
    transfer.maxBytes = maxBytes;
    transfer.progress = &progress;
    // Starts empty, so its first byte tells afterwards whether libcurl left a message; if not, the
    // general text of the code is used.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = sftpUrl(settings, remotePath);
    const QByteArray user = settings.user.toUtf8();
    QByteArray password = settings.password.toUtf8();
    const QByteArray hostKey = settings.hostKeySha256.toLatin1();
    const QByteArray keyFile = settings.keyFile.toLocal8Bit();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "sftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    // Password log-in is always offered; the public key method joins it only when a key file is
    // set.
    long authTypes = CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
    if (!keyFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, keyFile.constData());
        authTypes |= CURLSSH_AUTH_PUBLICKEY;
    }
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, authTypes);
    if (!password.isEmpty())
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_SSH_HOST_PUBLIC_KEY_SHA256, hostKey.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(settings.connectSeconds));
    // The stall limit is kept in transferInfo: libcurl's low-speed check averages over several
    // seconds before it counts, so a silent server was only noticed after three times the limit.
    // libcurl 7.88 waits for the SFTP close with a zero time-out unless a total limit is set and
    // spins a core meanwhile; a limit far beyond any download makes it wait on the socket.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(std::chrono::seconds(std::chrono::days(1)).count()));
    // Keeps libcurl from using signals for its time-outs, which does not go with worker threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &transferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode code = curl_easy_perform(c);
    // libcurl took its own copy of the string when the option was set, so this one can be
    // overwritten.
    password.fill('\0');
    if (code == CURLE_OK) {
        result.ok = true;
        return result;
    }
    result.cancelled = transfer.cancelled;
    const QString where = QStringLiteral("sftp://%1:%2%3")
                              .arg(settings.server, QString::number(settings.port), remotePath);
    // The flags come before libcurl's code, which would only speak of a write error or an aborted
    // callback.
    if (transfer.tooLarge)
        result.error =
            QStringLiteral("%1: more than %2 bytes").arg(where, QString::number(maxBytes));
    else if (transfer.writeFailed)
        result.error = QStringLiteral("%1: cannot write: %2").arg(where, sink.errorString());
    else if (transfer.cancelled)
        result.error = QStringLiteral("%1: cancelled").arg(where);
    else if (transfer.stalled)
        result.error = QStringLiteral("%1: nothing received for %2 s")
                           .arg(where, QString::number(settings.stallSeconds));
    else
        result.error = QStringLiteral("%1: %2 (%3)")
                           .arg(where, QString::fromUtf8(errorBuffer[0] ? errorBuffer
                                                                        : curl_easy_strerror(code)))
                           .arg(int(code));
    return result;
}

// The lambda owns its settings, so the fetcher may outlive the object it was made from.
FetchFile sftpFetcher(UpdateSettings settings)
{
    return [settings = std::move(settings)](const QString &remotePath, QIODevice &sink,
                                            qint64 maxBytes, const TransferProgress &progress) {
        return fetchSftp(settings, remotePath, sink, maxBytes, progress);
    };
}

} // namespace desktop::update
