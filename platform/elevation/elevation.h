#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

// Tasks that need root run in a second copy of the program started through pkexec: the copy
// finds the marker switch first thing in main(), runs the one task and prints its result.
namespace elevation {

// 32 upper-case hexadecimal digits; recognised after "/" or "-", in any case.
inline const QString elevationSwitch = QStringLiteral("5E0C9A27B41F4D6C8E3A70D19B2F6C48");

// Result codes of a task (the numbers callers show errors for).
inline constexpr quint32 ok = 0;
inline constexpr quint32 fileNotFound = 2;
inline constexpr quint32 accessDenied = 5;
inline constexpr quint32 generalFailure = 31;
inline constexpr quint32 noTaskRoutine = 127;
inline constexpr quint32 stillActive = 259;
inline constexpr quint32 cancelled = 1223;

// A task routine: the parameter text in, a code out.
using ElevateProc = std::function<quint32(const QString &parameters)>;

bool isElevationSwitch(const QString &argument);
// The parameter text of an elevated copy (its arguments without the program and the marker,
// each quoted when it holds a blank); nothing when the marker is absent: a normal start.
std::optional<QString> ElevatedChildParams(const QStringList &arguments);
QString QuotedParamStr(const QString &parameter);

// The line the child prints, and the code read back from its output (nothing when absent).
QByteArray resultLine(quint32 code);
std::optional<quint32> parseResultLine(const QByteArray &output);

// Whether a program file may be run as root: the file and every folder above it belong to root,
// are writable by nobody else and lie on no network file system. `why` says what failed.
bool isTrustedProgramLocation(const QString &programFile, QString *why = nullptr);

// Whether the path lies on a network or user-space file system (NFS, CIFS, FUSE and the like);
// a path whose file system cannot be read counts as one.
bool isNetworkFileSystem(const QString &path);

bool IsProcessElevated();

// The child's side: runs the task when the process is root and its file trusted (else 5),
// prints the result line and gives the process's exit code.
int runElevatedChild(const QString &parameters, const QString &programFile,
                     const ElevateProc &task);

// The code of a finished elevation command: pkexec's own 126 (dismissed) and 127 (not
// authorised) and a missing result line become 1223, 5 and 31.
quint32 parentCode(bool crashed, int exitCode, const QByteArray &output);

struct RunElevatedOptions
{
    QString programFile;                        // the own program file
    QString command = QStringLiteral("pkexec"); // a setting may name another
    std::optional<bool> processIsRoot;          // unset: the real effective user
    std::function<void()> whileWaiting;         // keeps a window responsive
    QStringList childArguments;                 // after the parameters, each one word
};

// Runs the task as root: in this process when it already is root, else through the command.
quint32 RunElevated(const QString &parameters, const ElevateProc &task,
                    const RunElevatedOptions &options);

} // namespace elevation
