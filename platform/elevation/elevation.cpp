/*
 * Runs a task as root, either directly or in a second copy of the program, and brings its result
 * code back. RunElevated checks the program file, starts the command with the marker switch and
 * collects the output. In the copy, ElevatedChildParams recognises the marker and runElevatedChild
 * repeats the checks, runs the task and prints the result line. parentCode then turns that line,
 * or the way the command ended, into the code for the caller.
 */
#include "platform/elevation/elevation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace elevation {

namespace {

// Shared by resultLine and parseResultLine, so that both sides of the pipe agree on the format.
const QByteArray resultPrefix = QByteArrayLiteral("VERIDANE_ELEVATE_RESULT=");

} // namespace

bool isNetworkFileSystem(const QString &path)
{
    struct statfs fs
    {};
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return true; // unknown counts as untrusted
    // Compared as unsigned because some of these numbers have the top bit of 32 set and would be
    // negative in a signed 32-bit field.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x01021997UL: // 9P
    case 0x65735546UL: // FUSE (sshfs and the like)
    case 0x73757245UL: // Coda
    case 0x5346414FUL: // AFS
    case 0x47504653UL: // GPFS
    case 0x0BD00BD0UL: // Lustre
    case 0x00C36400UL: // Ceph
        return true;
    default:
        return false;
    }
}

// The length is compared first, so an empty argument never reaches front().
bool isElevationSwitch(const QString &argument)
{
    return argument.size() == elevationSwitch.size() + 1 &&
           (argument.front() == QLatin1Char('/') || argument.front() == QLatin1Char('-')) &&
           argument.mid(1).compare(elevationSwitch, Qt::CaseInsensitive) == 0;
}

QString QuotedParamStr(const QString &parameter)
{
    return parameter.contains(QLatin1Char(' ')) ? QLatin1Char('"') + parameter + QLatin1Char('"')
                                                : parameter;
}

// The marker may stand anywhere after the program name and is left out of the text. A marker alone
// gives an empty text, which differs from no value, the sign of a normal start.
std::optional<QString> ElevatedChildParams(const QStringList &arguments)
{
    bool marked = false;
    QStringList kept;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (isElevationSwitch(arguments[i]))
            marked = true;
        else
            kept.append(QuotedParamStr(arguments[i]));
    }
    if (!marked)
        return std::nullopt;
    return kept.join(QLatin1Char(' ')).trimmed();
}

QByteArray resultLine(quint32 code)
{
    return resultPrefix + QByteArray::number(code) + '\n';
}

// Other lines are passed over, so a task may print output of its own. A line with the prefix but
// no readable number is skipped as well, and the first readable one wins.
std::optional<quint32> parseResultLine(const QByteArray &output)
{
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith(resultPrefix))
            continue;
        bool ok = false;
        const quint32 code = line.mid(resultPrefix.size()).trimmed().toUInt(&ok);
        if (ok)
            return code;
    }
    return std::nullopt;
}

// Checks the file and then each folder up to the root: for /opt/app/tool that is the tool,
// /opt/app, /opt and /. One folder in other hands is enough to refuse, since its owner could
// exchange what lies below.
bool isTrustedProgramLocation(const QString &programFile, QString *why)
{
    const auto refuse = [&](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QFileInfo file(programFile);
    if (!file.isAbsolute() || !file.exists())
        return refuse(QStringLiteral("%1 does not exist").arg(programFile));
    QString path = QFileInfo(programFile).absoluteFilePath();
    if (isNetworkFileSystem(path))
        return refuse(QStringLiteral("%1 lies on a network file system").arg(path));
    while (true) {
        struct stat st
        {};
        // lstat: a link whose target is trusted still lets its owner point it elsewhere.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return refuse(QStringLiteral("%1 cannot be read").arg(path));
        if (st.st_uid != 0)
            return refuse(QStringLiteral("%1 does not belong to root").arg(path));
        // Symbolic links normally carry mode 0777 on Linux, so a link on the path is refused here
        // even when root owns it.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return refuse(QStringLiteral("%1 is writable by others than root").arg(path));
        if (path == QLatin1String("/"))
            return true;
        const QString parent = QFileInfo(path).absolutePath();
        path = parent.isEmpty() ? QStringLiteral("/") : parent;
    }
}

bool IsProcessElevated()
{
    return ::geteuid() == 0;
}

// The code starts as accessDenied and keeps that value when a check fails, so a refused start
// still prints a result line.
int runElevatedChild(const QString &parameters, const QString &programFile, const ElevateProc &task)
{
    quint32 code = accessDenied;
    if (IsProcessElevated() && isTrustedProgramLocation(programFile)) {
        try {
            // An exception leaving the task would end the process before the result line; the
            // parent would then have only the exit status to go by.
            code = task ? task(parameters) : noTaskRoutine;
        } catch (const std::exception &) {
            code = generalFailure;
        }
    }
    // stillActive is not let through as a final result.
    if (code == stillActive)
        code = generalFailure;
    const QByteArray line = resultLine(code);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    // The exit code says only success or failure; the exact code travels in the printed line.
    return code == ok ? 0 : 1;
}

// A crash outweighs any line printed before it, and a line outweighs the exit code. A task ending
// with 5 exits with 1, yet the line yields 5; exit code 1 without a line gives 31.
quint32 parentCode(bool crashed, int exitCode, const QByteArray &output)
{
    if (crashed)
        return generalFailure;
    if (const std::optional<quint32> code = parseResultLine(output))
        return *code;
    if (exitCode == 126)
        return cancelled;
    if (exitCode == 127)
        return accessDenied;
    return generalFailure;
}

quint32 RunElevated(const QString &parameters, const ElevateProc &task,
                    const RunElevatedOptions &options)
{
    // Here the task runs in the caller's process without a try block, so its exceptions reach the
    // caller, while in the child they become generalFailure.
    if (options.processIsRoot.value_or(IsProcessElevated()))
        return task ? task(parameters) : noTaskRoutine;
    // Whoever may replace the file would get to run code as root.
    if (!isTrustedProgramLocation(options.programFile))
        return accessDenied;
    QProcess child;
    // Keeps the command's error messages out of the output that is searched for the result line.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Arguments are passed as a list without a shell. The parameter text is one single argument
    // after the marker, and an empty one is left out.
    QStringList arguments{options.programFile, QLatin1Char('/') + elevationSwitch};
    if (!parameters.isEmpty())
        arguments.append(parameters);
    arguments.append(options.childArguments);
    child.start(options.command, arguments);
    // Covers a command that is missing as well as one that has not started within 30 seconds.
    if (!child.waitForStarted(30000))
        return fileNotFound;
    QByteArray output;
    while (!child.waitForFinished(50)) {
        output += child.readAllStandardOutput();
        if (options.whileWaiting)
            options.whileWaiting();
    }
    output += child.readAllStandardOutput();
    return parentCode(child.exitStatus() == QProcess::CrashExit, child.exitCode(), output);
}

} // namespace elevation
