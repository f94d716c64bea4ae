#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace desktop::update {

// A user who may not write the program folder stages an update in a folder of their own; root
// then installs it from there. Root trusts nothing of that folder: it verifies the control file
// it holds against the key of the program folder and copies only the listed files whose size,
// CRC-32 and SHA-256 match, checking the bytes it writes, into "<program folder>/Update". The
// update script moves to the program folder as at a download by root.

// The elevated task: "/stage_update=<folder, percent-encoded>" (one word, whatever the folder
// holds).
inline const QString stageUpdateTask = QStringLiteral("/stage_update");
QString stageUpdateParameters(const QString &stagingFolder);
// The absolute folder of the task's parameters; nothing when they are no such task.
std::optional<QString> stagedFolderOfParameters(const QString &parameters);

struct StageResult
{
    bool ok = false;
    QString error; // for the log
};

// Verifies and copies the staged update into the program folder's staging folder, replacing it
// as a whole: on any failure the program folder is left as it was. An update not newer than
// the installed version is refused too: an old signed update must not be replayed as root.
StageResult installStagedUpdate(const QString &stagingFolder, const QString &programFolder,
                                const QByteArray &publicKeyPem, const QString &installedVersion);

// The task as root: the key the program folder trusts (the shipped one, or a root-owned key
// file of its settings), then installStagedUpdate. Returns an elevation code (0 installed,
// 5 refused, 31 failed).
quint32 runStageUpdateTask(const QString &parameters, const QString &programFolder,
                           const QString &installedVersion);

} // namespace desktop::update
