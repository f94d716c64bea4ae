/*
 * Checks and makes Ed25519 signatures with OpenSSL, taking keys as PEM text and signatures as
 * base64 text. Verifying, signing and reading a key file all get their key through readKey, so a
 * key of another type is turned away in one place. An OpenSSL failure comes back as false, an
 * empty array or nothing, without telling which call failed.
 */
#include "desktop/core/update/update_signature.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace desktop::update {

namespace {

// With these deleters unique_ptr releases the OpenSSL objects on the early returns below.
struct PkeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

Pkey readKey(const QByteArray &pem, bool isPrivate)
{
    // The memory BIO reads pem in place without a copy, so pem has to outlive it; the parsed key
    // needs neither of them.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    Pkey key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                       : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

// In raw bytes; as base64 text this makes 88 characters, 22 groups of 4.
constexpr qsizetype ed25519SignatureSize = 64;

} // namespace

QByteArray shippedPublicKey()
{
    return QByteArrayLiteral("-----BEGIN PUBLIC KEY-----\n"
                             "MCowBQYDK2VwAyEAMjqfxSLTI2YNj/x1uxPtmoLJFTk4qwGU0O8h4eBU1f0=\n"
                             "-----END PUBLIC KEY-----\n");
}

std::optional<QByteArray> readPublicKeyFile(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray pem = file.read(64 * 1024);
    if (!readKey(pem, false)) {
        if (why)
            *why = QStringLiteral("%1 holds no Ed25519 public key").arg(path);
        return std::nullopt;
    }
    return pem;
}

bool verifySignature(const QByteArray &data, const QByteArray &signature,
                     const QByteArray &publicKeyPem)
{
    const Pkey key = readKey(publicKeyPem, false);
    if (!key)
        return false;
    // Trimming drops the newline that signData appends. The option makes a stray character an
    // error, where the default would skip it.
    const auto decoded = QByteArray::fromBase64Encoding(signature.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != ed25519SignatureSize)
        return false;
    MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so no digest may be named here, and the data has to go in with
    // one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means valid. A negative value reports an error and would turn into true without the
    // comparison.
    return EVP_DigestVerify(
               ctx.get(), reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
               size_t(decoded.decoded.size()),
               reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) == 1;
}

QByteArray signData(const QByteArray &data, const QByteArray &privateKeyPem)
{
    const Pkey key = readKey(privateKeyPem, true);
    if (!key)
        return {};
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    QByteArray signature(ed25519SignatureSize, Qt::Uninitialized);
    // Goes in as the size of the buffer and comes back as the number of bytes written.
    size_t length = size_t(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size())) != 1)
        return {};
    signature.truncate(qsizetype(length));
    return signature.toBase64() + '\n';
}

} // namespace desktop::update
