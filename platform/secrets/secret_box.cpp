/*
 * Encrypts strings with AES-256-GCM into storable text and turns them back. protect() fills one
 * buffer with a 12-byte nonce, the ciphertext and a 16-byte tag, encodes it in Base64 and puts the
 * marker in front. reveal() returns unmarked text as it is; otherwise it undoes the encoding and
 * splits the buffer at the same offsets. Both rely on the key length the constructor has checked,
 * and failures surface as SecretError.
 */
#include "platform/secrets/secret_box.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString marker = QStringLiteral("ENC1:");
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    // The deleter frees the context on every way out of the callers, their throws included.
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw SecretError("cannot create a cipher context");
    return ctx;
}

auto bytes(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

auto bytes(QByteArray &a)
{
    return reinterpret_cast<unsigned char *>(a.data());
}

} // namespace

SecretBox SecretBox::fromKeyFile(const QString &path)
{
    if (path.isEmpty())
        throw SecretError("no key file is set ([Secrets] KeyFile)");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SecretError(QStringLiteral("cannot read the key file %1: %2")
                              .arg(path, file.errorString())
                              .toStdString());
    // Asks for one byte more than a key has, so that a file that is too long shows: a 32-byte key
    // followed by a newline reads as 33 bytes and is refused.
    QByteArray key = file.read(keySize + 1);
    if (key.size() != keySize)
        throw SecretError(QStringLiteral("the key file %1 does not hold %2 bytes")
                              .arg(path)
                              .arg(keySize)
                              .toStdString());
    return SecretBox(std::move(key));
}

SecretBox::SecretBox(QByteArray key)
    : key_(std::move(key))
{
    if (key_.size() != keySize)
        throw SecretError("a key of 32 bytes is needed");
}

bool SecretBox::isProtected(const QString &stored)
{
    return stored.startsWith(marker);
}

QString SecretBox::protect(const QString &clear) const
{
    const QByteArray plain = clear.toUtf8();
    // GCM ciphertext is as long as its plain text: 5 bytes of UTF-8 need 12 + 5 + 16 = 33 bytes,
    // and an empty text still takes 28.
    QByteArray out(nonceSize + plain.size() + tagSize, '\0');
    // Each call needs a fresh nonce, since repeating one under the same key breaks GCM. It is
    // stored in front because reveal() needs it again.
    if (RAND_bytes(bytes(out), nonceSize) != 1)
        throw SecretError("no random bytes for the nonce");
    auto ctx = newContext();
    int len = 0;
    unsigned char *cipherText = bytes(out) + nonceSize;
    // The order matters: the tag exists only after the final step. No nonce length is set because
    // 12 bytes is the default for GCM.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key_), bytes(out)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipherText, &len, bytes(plain), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipherText + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, cipherText + plain.size()) !=
            1)
        throw SecretError("encryption failed");
    return marker + QString::fromLatin1(out.toBase64());
}

QString SecretBox::reveal(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(marker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // 28 bytes is the size of an encrypted empty text; anything shorter would make plainSize
    // negative.
    if (!decoded || decoded.decoded.size() < nonceSize + tagSize)
        throw SecretError("a protected value is malformed");
    QByteArray data = decoded.decoded;
    const int plainSize = int(data.size()) - nonceSize - tagSize;
    QByteArray plain(plainSize, '\0');
    auto ctx = newContext();
    int len = 0;
    unsigned char *cipherText = bytes(data) + nonceSize;
    // The final step compares the tag, so the tag must be set before it. The update step has
    // already written unverified text into plain, which may be used only when the whole chain
    // succeeded.
    const bool ok =
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key_), bytes(data)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, cipherText, plainSize) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, cipherText + plainSize) ==
            1 &&
        EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &len) == 1;
    if (!ok)
        throw SecretError("a protected value does not decrypt with this key file");
    return QString::fromUtf8(plain);
}
