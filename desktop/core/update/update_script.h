#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

namespace desktop::update {

// What the next start knows about an update script left in the program folder.
struct ScriptFacts
{
    bool exists = false;
    bool regularFile = false; // not a link, not a folder
    uint ownerUid = 0;
    uint mode = 0;              // st_mode
    bool networkFolder = false; // the program folder lies on NFS, CIFS, FUSE and the like
    bool signatureValid = false;
    bool publicKeyTrusted =
        true; // a key named by a setting is root-owned and not writable by others
};

// Why the script must not run as root; nothing when it may.
std::optional<QString> scriptRefusal(const ScriptFacts &facts);

// The script of a program folder, read once: the bytes that were checked are the bytes run.
struct ScriptInspection
{
    ScriptFacts facts;
    QByteArray content;
    QString publicKeyProblem;
};
ScriptInspection inspectUpdateScript(const QString &programFolder);

// The key that signs updates: the shipped one, or the PEM file "[Update] PublicKeyFile" of the
// program folder's veridane.ini names. `trusted` says whether that file belongs to root and is
// writable by nobody else (a file anyone may change could make anything run as root).
struct PublicKeyChoice
{
    std::optional<QByteArray> pem;
    bool trusted = true;
    QString problem;
};
PublicKeyChoice updatePublicKey(const QString &programFolder);

struct ScriptRun
{
    bool ran = false;
    bool finished = false; // ended within the bound
    int exitCode = -1;
    QString error;
};

// Runs the checked script content with /bin/sh in the program folder and the parameter ".",
// waiting at most `bound`; a script still running then is killed.
ScriptRun runScriptContent(const QByteArray &content, const QString &programFolder,
                           std::chrono::milliseconds bound);

// The elevated task: inspects the script again as root and runs it when nothing refuses it.
// Returns an elevation code (0 ran; 2 no script; 5 refused; 31 failed or timed out).
inline const QString updateScriptTask = QStringLiteral("/update_script");
quint32 runUpdateScriptTask(const QString &programFolder,
                            std::chrono::milliseconds bound = std::chrono::seconds(60));

} // namespace desktop::update
