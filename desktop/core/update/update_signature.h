#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace desktop::update {

// The public half of the release key the program ships with (PEM). The private half never
// lies beside the program: updates are signed where they are built.
QByteArray shippedPublicKey();

// Reads a PEM public key file ("[Update] PublicKeyFile" names one in place of the shipped key);
// nothing when it cannot be read or holds no Ed25519 key.
std::optional<QByteArray> readPublicKeyFile(const QString &path, QString *why = nullptr);

// Whether `signature` (the base64 text of a ".sig" file) is a valid Ed25519 signature of
// `data` under the PEM public key. Anything malformed is simply not valid.
bool verifySignature(const QByteArray &data, const QByteArray &signature,
                     const QByteArray &publicKeyPem);

// The ".sig" text of `data` under a PEM private key (tests); empty when the key is no Ed25519
// private key. Where updates are built the same text comes from
//   openssl pkeyutl -sign -rawin -inkey release_private.pem -in FILE | base64 -w0
QByteArray signData(const QByteArray &data, const QByteArray &privateKeyPem);

} // namespace desktop::update
