/*
 * Provides the update tests with throwaway signing keys, a signed server folder on disk and a
 * fetch function that reads from it. publish() writes a consistent version: files, script, script
 * signature, control file and its signature. The methods that overwrite, remove, re-sign or tamper
 * then break one part of it and leave the rest alone, so they need a publish() first.
 * folderFetcher() serves the same tree in place of a network transfer.
 */
#include "update_fixture.h"

#include "desktop/core/update/file_digest.h"
#include "desktop/core/update/update_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace desktop::update;

namespace update_testing {

namespace {

// The pointer leads into the BIO's own buffer. QByteArray copies the bytes, so the result outlives
// BIO_free().
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

} // namespace

TestKeys makeTestKeys()
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    EXPECT_NE(key, nullptr);
    BIO *priv = BIO_new(BIO_s_mem());
    BIO *pub = BIO_new(BIO_s_mem());
    // Without a cipher the private key is written unencrypted, so signing needs no passphrase.
    PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(pub, key);
    // Both texts must be copied out before the BIOs are freed.
    TestKeys keys{bioText(priv), bioText(pub)};
    BIO_free(priv);
    BIO_free(pub);
    EVP_PKEY_free(key);
    return keys;
}

// Takes the program folder as its first argument. With set -e a failed copy ends the script before
// the rm lines, so the staged files are still there.
QByteArray installingScript()
{
    return QByteArrayLiteral("#!/bin/sh\n"
                             "set -e\n"
                             "cd \"$1\"\n"
                             "cp -R Update/. .\n"
                             "rm -f UpdateSkript.sh.sig\n"
                             "rm -rf Update UpdateSkript.sh\n");
}

// A file that cannot be opened gives the same empty array as an empty file; tests that care have
// to check existence separately.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Creates missing parent folders. ASSERT_TRUE needs a void function and returns from this one
// alone, so the calling test carries on after a failure.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(content);
}

UpdateServerFolder::UpdateServerFolder(QString root, UpdateSource source, TestKeys keys)
    : root_(std::move(root))
    , source_(std::move(source))
    , keys_(std::move(keys))
{}

QString UpdateServerFolder::filePath(const QString &name) const
{
    return root_ + source_.remotePath(name);
}

// The script and its signature join the map first, so the control file lists them like any other
// file. The control text is formatted once, and the same bytes are written and signed.
void UpdateServerFolder::publish(const QString &version, const QMap<QString, QByteArray> &files,
                                 const QByteArray &script)
{
    QMap<QString, QByteArray> all = files;
    all.insert(updateScriptName, script);
    all.insert(updateScriptSignatureName, signData(script, keys_.privatePem));
    control_ = {version, {}};
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        writeFile(filePath(it.key()), it.value());
        control_.files.push_back(updateFileEntry(it.key(), it.value()));
    }
    const QByteArray text = formatUpdateControl(control_);
    writeFile(root_ + source_.controlFile, text);
    writeFile(root_ + source_.signatureFile(), signData(text, keys_.privatePem));
}

// The control file stays as it was, so new content no longer matches its entry.
void UpdateServerFolder::overwrite(const QString &name, const QByteArray &content) const
{
    writeFile(filePath(name), content);
}

void UpdateServerFolder::remove(const QString &name) const
{
    QFile::remove(filePath(name));
}

// The signature is well formed and covers the right bytes, but fails under the public key in
// keys_.
void UpdateServerFolder::signControlWithOtherKey() const
{
    const QByteArray text = readFile(root_ + source_.controlFile);
    writeFile(root_ + source_.signatureFile(), signData(text, makeTestKeys().privatePem));
}

// Version=1.1 becomes Version=91.1: still readable and newer than before, so it is the old
// signature that no longer fits.
void UpdateServerFolder::tamperControl() const
{
    QByteArray text = readFile(root_ + source_.controlFile);
    text.replace("Version=", "Version=9");
    writeFile(root_ + source_.controlFile, text);
}

// The lambda holds its own copy of root, so it may outlive the caller's string.
FetchFile folderFetcher(const QString &root)
{
    return [root](const QString &remotePath, QIODevice &sink, qint64 maxBytes,
                  const TransferProgress &progress) {
        FetchResult result;
        QFile file(root + remotePath);
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("%1: no such file").arg(remotePath);
            return result;
        }
        const QByteArray data = file.readAll();
        // Checked before anything reaches the sink: a file of exactly maxBytes passes, one byte
        // more is refused with the sink untouched.
        if (data.size() > maxBytes) {
            result.error = QStringLiteral("%1: too large").arg(remotePath);
            return result;
        }
        sink.write(data);
        // Progress is reported once, after the whole content was written, so a cancelled fetch
        // leaves the data in the sink.
        if (progress && !progress(data.size())) {
            result.cancelled = true;
            result.error = QStringLiteral("cancelled");
            return result;
        }
        result.ok = true;
        return result;
    };
}

} // namespace update_testing
