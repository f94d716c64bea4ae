#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <variant>
#include <vector>

namespace desktop::update {

// One file of an update as the control file lists it.
struct UpdateFile
{
    QString name; // relative to the server folder and to the staging folder, "/" separated
    qint64 size = 0;
    quint32 crc32 = 0;
    QByteArray sha256; // 32 raw bytes

    bool operator==(const UpdateFile &) const = default;
};

struct UpdateControl
{
    QString version;
    std::vector<UpdateFile> files;
    // The control file's bytes and signature as fetched and verified: the staging folder keeps
    // them, so that whoever installs from it verifies again instead of trusting the folder.
    QByteArray signedText;
    QByteArray signature;

    qint64 totalSize() const;
    const UpdateFile *find(const QString &name) const;
};

struct ControlError
{
    QString text;
};

// The update script an update carries, and its detached signature; both are listed files.
inline const QString updateScriptName = QStringLiteral("UpdateSkript.sh");
inline const QString updateScriptSignatureName = QStringLiteral("UpdateSkript.sh.sig");

// Where the staging folder keeps the control file and its signature; no listed file may take
// these names.
inline const QString stagedControlName = QStringLiteral(".veridane-control");
inline const QString stagedControlSignatureName = QStringLiteral(".veridane-control.sig");

// Largest control file read from the server.
inline constexpr qint64 maxControlFileSize = 1 << 20;

// Reads a control file. Its form (UTF-8 text, lines ended by LF or CR LF, nothing else):
//
//   Veridane-Update
//   Version=<dotted numbers, e.g. 1.4.0.27>
//   File=<size in bytes>,<CRC-32 as 8 hex digits>,<SHA-256 as 64 hex digits>,<name>
//   File=...
//
// The first line is the signature marker. Names come last so that they may hold commas; they
// are relative paths below the server folder (see isSafeUpdateName). Every file is listed once;
// the update script and its signature must be among them. The control file is signed as a
// whole: "<control file>.sig" on the server holds the Ed25519 signature of its exact bytes,
// base64 on one line (update_signature.h).
std::variant<UpdateControl, ControlError> parseUpdateControl(const QByteArray &text);

// Writes the form above (the release tool and tests).
QByteArray formatUpdateControl(const UpdateControl &control);

// A name that stays below the folder it is joined to: relative, "/" separated, no empty, "."
// or ".." part, no backslash, no control character, at most 255 bytes a part.
bool isSafeUpdateName(const QString &name);

} // namespace desktop::update
