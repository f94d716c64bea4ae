/*
 * Delivers one composed mail over SMTP by driving a libcurl easy handle through a multi handle.
 * The constructor of SmtpTransfer sets the options, then run() starts the loop in perform().
 * During that loop libcurl calls back into the free functions here, which share one TransferState:
 * they record the dialogue, supply the upload, add the CA and abort on a stop request or a missing
 * login. When the result is not CURLE_OK, failure() reads the same state to choose the text of the
 * MailError.
 */
#include "shared/smtp_transfer.h"

#include "shared/mail_address.h"
#include "shared/mail_error.h"
#include "shared/smtp_trace.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <openssl/ssl.h>

namespace {

struct EasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter
{
    void operator()(CURLM *handle) const { curl_multi_cleanup(handle); }
};
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct MimeDeleter
{
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

// The easy handle belongs to the multi handle while the transfer runs.
class Attached
{
public:
    Attached(CURLM *multi, CURL *easy)
        : multi_(multi)
        , easy_(easy)
    {
        curl_multi_add_handle(multi_, easy_);
    }
    // perform() declares its Attached after the Multi, so this runs before the multi handle is
    // cleaned up, as libcurl requires.
    ~Attached() { curl_multi_remove_handle(multi_, easy_); }
    Attached(const Attached &) = delete;
    Attached &operator=(const Attached &) = delete;

private:
    CURLM *multi_;
    CURL *easy_;
};

void initialiseCurl()
{
    // A function-local static is initialised once, even when several threads arrive together. A
    // failure is remembered too, so later calls throw again without a new attempt.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw MailError(QStringLiteral("libcurl cannot be initialised: %1")
                            .arg(QString::fromUtf8(curl_easy_strerror(result))));
}

Slist slistOf(const QList<QByteArray> &lines)
{
    Slist list;
    for (const QByteArray &line : lines) {
        // Append copies the string. On failure it returns null and leaves the old list intact,
        // still owned by `list`, so the throw leaks nothing.
        curl_slist *grown = curl_slist_append(list.get(), line.constData());
        if (!grown)
            throw std::bad_alloc();
        (void)list.release(); // `grown` is the same list, one entry longer
        list.reset(grown);
    }
    return list;
}

// What the callbacks share with the transfer.
struct TransferState
{
    SmtpTrace trace;
    bool credentials = false;
    // Kept here because addCaFile() reads the path during the TLS handshake, long after
    // setSecurity() has returned.
    QByteArray caFile;
    bool caFileRefused = false;
    // Set by checkLoggedIn() so that failure() can name the real reason behind libcurl's general
    // abort code.
    bool loginMissing = false;
    QByteArray upload;
    qsizetype uploaded = 0;
    std::stop_token stop;
};

// Called while the transfer waits, in every phase: a stop request aborts it on libcurl's error
// path. Leaving the transfer otherwise would make libcurl finish the message and wait for the
// server's answer.
int checkStop(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TransferState *>(user)->stop.stop_requested() ? 1 : 0;
}

int traceLine(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    // The data is not null-terminated, so its length goes along. Message content and TLS records
    // also arrive here and are ignored.
    if (type == CURLINFO_HEADER_IN)
        state->trace.serverLine(QByteArrayView(data, qsizetype(size)));
    else if (type == CURLINFO_HEADER_OUT)
        state->trace.clientLine(QByteArrayView(data, qsizetype(size)));
    return 0;
}

// Runs after connecting, TLS and login, right before MAIL FROM: a transfer with credentials
// goes no further unless the server accepted the login (libcurl skips the login silently when
// the server offers no AUTH at all).
int checkLoggedIn(void *user, char *, char *, int, int)
{
    auto *state = static_cast<TransferState *>(user);
    if (state->credentials && !state->trace.loggedIn()) {
        state->loginMissing = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Adds the configured CA to the store libcurl filled from the system's trust store.
CURLcode addCaFile(CURL *, void *sslContext, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    if (SSL_CTX_load_verify_locations(static_cast<SSL_CTX *>(sslContext), state->caFile.constData(),
                                      nullptr) != 1) {
        state->caFileRefused = true;
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    // Hands out the next piece, at most one buffer long. With a 65536-byte buffer and a 70000-byte
    // upload the calls return 65536, then 4464, then 0, which tells libcurl that the upload is
    // complete.
    const qsizetype n = std::min(qsizetype(size * count), state->upload.size() - state->uploaded);
    std::memcpy(buffer, state->upload.constData() + state->uploaded, size_t(n));
    state->uploaded += n;
    return size_t(n);
}

QByteArray urlHost(const QString &host)
{
    const QString trimmed = host.trimmed();
    switch (ipLiteralKind(trimmed)) {
    case IpLiteral::V4:
        return trimmed.toLatin1();
    case IpLiteral::V6:
        // Without brackets the colons of the address would run into the one before the port.
        return '[' + trimmed.toLatin1() + ']';
    case IpLiteral::None:
        break;
    }
    const QByteArray ace = QUrl::toAce(trimmed, QUrl::AceTransitionalProcessing);
    // The host is pasted into a URL, where a character such as '/', '@' or ':' would change the
    // meaning of the rest. A name containing one gives an empty result, which smtpUrl() turns into
    // an error.
    for (const char c : ace)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.'))
            return {};
    return ace;
}

QByteArray smtpUrl(const SmtpEndpoint &endpoint)
{
    const QByteArray host = urlHost(endpoint.host);
    if (host.isEmpty())
        throw MailError(QStringLiteral("'%1' is not a valid SMTP server name").arg(endpoint.host));
    if (endpoint.port < 1 || endpoint.port > 65535)
        throw MailError(QStringLiteral("%1 is not a valid SMTP port").arg(endpoint.port));
    // With TLS, port 465 gets the smtps scheme and port 587 the smtp scheme, upgraded later as
    // setSecurity() demands. Without TLS the scheme is smtp on every port.
    const bool implicitTls = endpoint.tls && !smtpUsesStartTls(endpoint.port);
    return (implicitTls ? "smtps://" : "smtp://") + host + ':' + QByteArray::number(endpoint.port);
}

// Meant for a single run: the upload position and the trace are not reset afterwards. The object
// must also stay where it was constructed, because libcurl holds the addresses of state_ and
// error_.
class SmtpTransfer
{
public:
    SmtpTransfer(const SmtpEndpoint &endpoint, const ComposedMail &mail);
    void run(std::stop_token stop);

private:
    void setSecurity();
    void setLogin();
    void setEnvelopeAndContent();
    void setTimeouts();
    CURLcode perform(std::stop_token stop);
    QString failure(CURLcode code) const;
    QString missingLoginText() const;

    // curl_easy_setopt is variadic and converts nothing, so numbers must already have the type the
    // option expects, hence 1L rather than 1.
    template<typename T>
    void set(CURLoption option, T value)
    {
        if (const CURLcode result = curl_easy_setopt(easy_.get(), option, value);
            result != CURLE_OK)
            throw MailError(QStringLiteral("libcurl refuses an option: %1")
                                .arg(QString::fromUtf8(curl_easy_strerror(result))));
    }

    // Both references are kept, not copied, so the endpoint and the mail must outlive the
    // transfer.
    const SmtpEndpoint &endpoint_;
    const ComposedMail &mail_;
    // Declared before easy_ and thus destroyed after it, so the callback data outlives the handle.
    TransferState state_;
    Easy easy_;
    // libcurl copies string options but keeps only the pointer to a list or MIME tree. These
    // members hold them until the transfer is over.
    Slist recipients_;
    Slist headers_;
    Slist connectTo_;
    Mime mime_;
    char error_[CURL_ERROR_SIZE] = {};
};

SmtpTransfer::SmtpTransfer(const SmtpEndpoint &endpoint, const ComposedMail &mail)
    : endpoint_(endpoint)
    , mail_(mail)
{
    initialiseCurl();
    easy_.reset(curl_easy_init());
    if (!easy_)
        throw MailError(QStringLiteral("libcurl cannot create a transfer"));
    set(CURLOPT_URL, smtpUrl(endpoint_).constData());
    set(CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, error_);
    set(CURLOPT_VERBOSE, 1L);
    set(CURLOPT_DEBUGFUNCTION, traceLine);
    set(CURLOPT_DEBUGDATA, &state_);
    set(CURLOPT_PREREQFUNCTION, checkLoggedIn);
    set(CURLOPT_PREREQDATA, &state_);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, checkStop);
    set(CURLOPT_XFERINFODATA, &state_);
    if (endpoint_.connectPortOverride > 0) {
        // The two empty fields in front match any host and port. Only the TCP target changes; the
        // URL keeps the configured host and port.
        connectTo_ = slistOf({"::127.0.0.1:" + QByteArray::number(endpoint_.connectPortOverride)});
        set(CURLOPT_CONNECT_TO, connectTo_.get());
    }
    setSecurity();
    setLogin();
    setTimeouts();
    setEnvelopeAndContent();
}

// CURLUSESSL_ALL makes the transfer fail when the server does not offer STARTTLS, instead of
// continuing in plain text.
void SmtpTransfer::setSecurity()
{
    set(CURLOPT_USE_SSL, long(endpoint_.tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (endpoint_.caFile.isEmpty())
        return;
    QFile ca(endpoint_.caFile);
    // The file is opened only to report an unreadable path early and with the system's reason;
    // addCaFile() does the loading.
    if (!ca.open(QIODevice::ReadOnly))
        throw MailError(QStringLiteral("CA file %1 cannot be read: %2")
                            .arg(endpoint_.caFile, ca.errorString()));
    state_.caFile = QFile::encodeName(endpoint_.caFile);
    // The store gets the extra CA, so it must not be one libcurl shares between transfers.
    set(CURLOPT_CA_CACHE_TIMEOUT, 0L);
    set(CURLOPT_SSL_CTX_FUNCTION, addCaFile);
    set(CURLOPT_SSL_CTX_DATA, &state_);
}

void SmtpTransfer::setLogin()
{
    // A user name or a password alone is enough to make checkLoggedIn() insist on an accepted
    // login.
    state_.credentials = endpoint_.hasCredentials();
    if (!state_.credentials)
        return;
    set(CURLOPT_USERNAME, endpoint_.user.toUtf8().constData());
    set(CURLOPT_PASSWORD, endpoint_.password.toUtf8().constData());
    set(CURLOPT_LOGIN_OPTIONS, loginOptions(endpoint_.tls).constData());
}

void SmtpTransfer::setTimeouts()
{
    const long milliseconds = long(endpoint_.timeout.count());
    // Whole seconds, rounded down but at least 1: 30000 ms gives 30 and 500 ms gives 1. A zero
    // would switch the low-speed check off.
    const long seconds = std::max(1L, milliseconds / 1000);
    set(CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    set(CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // A server that stops taking the message: less than a byte a second for that long.
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, seconds);
}

void SmtpTransfer::setEnvelopeAndContent()
{
    set(CURLOPT_MAIL_FROM, mail_.envelopeSender.constData());
    recipients_ = slistOf(mail_.envelopeRecipients);
    set(CURLOPT_MAIL_RCPT, recipients_.get());
    if (mail_.parts.isEmpty()) {
        // Without parts the headers are the whole message. The first line break ends the last
        // header, the second is the blank line that closes the header block, and the body is
        // empty.
        state_.upload = mail_.headers.join("\r\n") + "\r\n\r\n";
        set(CURLOPT_UPLOAD, 1L);
        set(CURLOPT_READFUNCTION, readUpload);
        set(CURLOPT_READDATA, &state_);
        return;
    }
    headers_ = slistOf(mail_.headers);
    set(CURLOPT_HTTPHEADER, headers_.get());
    mime_.reset(curl_mime_init(easy_.get()));
    for (const MailPart &part : mail_.parts) {
        curl_mimepart *added = curl_mime_addpart(mime_.get());
        if (!added)
            throw std::bad_alloc();
        // The bytes are copied with an explicit size, so zero bytes in an attachment survive.
        curl_mime_data(added, part.data.constData(), size_t(part.data.size()));
        curl_mime_type(added, part.contentType.constData());
        curl_mime_encoder(added, "base64");
        if (!part.fileName.isEmpty())
            curl_mime_filename(added, part.fileName.constData());
        // The final 1 hands the list to the part, which frees it with the MIME tree; release()
        // gives up ownership here to avoid a double free.
        if (!part.headers.isEmpty())
            curl_mime_headers(added, slistOf(part.headers).release(), 1);
    }
    set(CURLOPT_MIMEPOST, mime_.get());
}

CURLcode SmtpTransfer::perform(std::stop_token stop)
{
    const Multi multi(curl_multi_init());
    if (!multi)
        throw MailError(QStringLiteral("libcurl cannot create a transfer"));
    const Attached attached(multi.get(), easy_.get());
    state_.stop = stop;
    // A stop request, usually from another thread, ends the poll at once; the next perform then
    // reaches checkStop(), which aborts. Declared last, the callback is destroyed first and cannot
    // touch a freed multi handle.
    const std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
    int running = 1;
    while (running > 0) {
        CURLMcode result = curl_multi_perform(multi.get(), &running);
        if (result == CURLM_OK && running > 0)
            result = curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        if (result != CURLM_OK)
            throw MailError(
                QStringLiteral("libcurl: %1").arg(QString::fromUtf8(curl_multi_strerror(result))));
    }
    int left = 0;
    // Only one handle is attached, so the first finished message is the result. It is read before
    // Attached removes the handle, which would discard the message.
    while (const CURLMsg *message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE)
            return message->data.result;
    return CURLE_RECV_ERROR;
}

void SmtpTransfer::run(std::stop_token stop)
{
    const CURLcode result = perform(stop);
    if (result != CURLE_OK)
        throw MailError(failure(result));
}

QString SmtpTransfer::missingLoginText() const
{
    const SmtpTrace &trace = state_.trace;
    if (!trace.authOffered())
        return QStringLiteral("the server offers no login (AUTH) although a user name or "
                              "password is set");
    // The list mirrors loginOptions(). Without TLS, a server offering only PLAIN and LOGIN ends up
    // here, since neither is permitted then.
    const QString usable = endpoint_.tls ? QStringLiteral("CRAM-MD5, PLAIN or LOGIN")
                                         : QStringLiteral("CRAM-MD5 (PLAIN and LOGIN only with "
                                                          "TLS)");
    return QStringLiteral("the server offers none of the login mechanisms %1; it offers %2")
        .arg(usable, trace.offeredMechanisms().join(u' '));
}

QString SmtpTransfer::failure(CURLcode code) const
{
    QString text;
    // The order matters: checkStop() and checkLoggedIn() both end in the abort code, so the stop
    // token is asked first and loginMissing second.
    if (code == CURLE_ABORTED_BY_CALLBACK && state_.stop.stop_requested()) {
        text = QStringLiteral("sending was cancelled");
    } else if (state_.loginMissing ||
               (code == CURLE_LOGIN_DENIED && !state_.trace.loginAttempted())) {
        text = missingLoginText();
    } else if (state_.caFileRefused) {
        text = QStringLiteral("CA file %1 holds no usable certificate").arg(endpoint_.caFile);
    } else {
        // The error buffer is more specific than the general text for the code, but it can be
        // empty.
        text = QString::fromUtf8(error_[0] ? error_ : curl_easy_strerror(code)).trimmed();
        const QByteArray &reply = state_.trace.lastReply();
        // Only 4xx and 5xx replies explain a failure; a last reply such as 250 would mislead.
        if (reply.startsWith('4') || reply.startsWith('5'))
            text += QStringLiteral(" (server: %1)").arg(QString::fromUtf8(reply));
    }
    text = QStringLiteral("SMTP %1:%2: %3").arg(endpoint_.host).arg(endpoint_.port).arg(text);
    // Replaced last, so that the server's reply, which may echo input, is covered as well as
    // libcurl's own text.
    if (endpoint_.password.size() >= 3)
        text.replace(endpoint_.password, QStringLiteral("********"));
    return text;
}

} // namespace

QByteArray loginOptions(bool tls)
{
    return tls ? QByteArrayLiteral("AUTH=CRAM-MD5;AUTH=PLAIN;AUTH=LOGIN")
               : QByteArrayLiteral("AUTH=CRAM-MD5");
}

void transferMail(const SmtpEndpoint &endpoint, const ComposedMail &mail, std::stop_token stop)
{
    SmtpTransfer transfer(endpoint, mail);
    transfer.run(std::move(stop));
}
