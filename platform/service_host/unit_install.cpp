/*
 * Builds, installs and removes the systemd unit of a service. unitText fills the template with a
 * quoted ExecStart line, installUnit writes that text and has systemctl load and enable it, and
 * uninstallUnit disables, deletes and reloads. The first step that fails ends the operation, and
 * its error text is returned. execStartArgument and unitProgramFolder form a pair, one escaping
 * the --home folder and the other reading it back, so a change to the escapes has to be made in
 * both.
 */
#include "platform/service_host/unit_install.h"

#include "platform/service_host/systemd_notify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr int systemctlTimeoutMs = 60000;

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

QString unitFileName(const QString &serviceName)
{
    return serviceName + QStringLiteral(".service");
}

bool isValidServiceName(const QString &name)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return allowed.match(name).hasMatch();
}

QString readTemplate()
{
    // The template is compiled into the program as a Qt resource, so a failed open means a broken
    // build and ends the process.
    QFile file(QStringLiteral(":/packaging/VeriDane_Srv.service.in"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The unit template is missing from the resources");
    return QString::fromUtf8(file.readAll());
}

bool shouldRunSystemctl(const UnitSpec &spec)
{
    return spec.runSystemctl.value_or(systemdIsInit());
}

// Runs "systemctl ARGS..."; an empty text on success, else what went wrong.
QString runSystemctl(const UnitSpec &spec, const QStringList &arguments)
{
    QProcess process;
    // Merged, so that what systemctl prints on stderr reaches the error text below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(spec.systemctl, arguments);
    const QString command = spec.systemctl + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    if (!process.waitForStarted())
        return QStringLiteral("%1 did not start: %2").arg(command, process.errorString());
    if (!process.waitForFinished(systemctlTimeoutMs)) {
        // Waits again after the kill, so that the child has ended before the QProcess is
        // destroyed.
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not finish").arg(command);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        return QStringLiteral("%1 failed (exit code %2): %3")
            .arg(command)
            .arg(process.exitCode())
            .arg(output);
    }
    return {};
}

// Runs the systemctl steps in order and stops at the first that fails.
Result<QString> runSystemctlSteps(const UnitSpec &spec, const QList<QStringList> &steps,
                                  const QString &doneMessage)
{
    for (const QStringList &step : steps) {
        if (const QString error = runSystemctl(spec, step); !error.isEmpty())
            return Result<QString>::failure(error);
    }
    return Result<QString>::success(doneMessage);
}

// QSaveFile writes to a temporary file and renames it at commit, so a failed write leaves an
// existing unit as it was. An error in write is remembered and makes commit fail, which is why the
// result of write is not looked at. The permissions are 0644.
Result<QString> writeUnitFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result<QString>::failure(
            QStringLiteral("Cannot write the unit file %1: %2").arg(path, file.errorString()));
    file.write(text.toUtf8());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!file.commit())
        return Result<QString>::failure(
            QStringLiteral("Cannot write the unit file %1: %2").arg(path, file.errorString()));
    return Result<QString>::success(path);
}

} // namespace

QString unitFilePath(const UnitSpec &spec)
{
    return QDir(spec.unitFolder).filePath(unitFileName(spec.serviceName));
}

Result<QString> execStartProgram(const QString &path)
{
    // systemd refuses these in the program's name however they are escaped.
    for (const QChar c : path) {
        if (isControl(c) || c == QLatin1Char('\\') || c == QLatin1Char('"') ||
            c == QLatin1Char('\''))
            return Result<QString>::failure(
                QStringLiteral("systemd cannot start a program whose path holds a backslash, a "
                               "quote or a control character: %1")
                    .arg(path));
    }
    // systemd reads a percent sign as the start of a specifier, so /opt/50%/srv becomes
    // "/opt/50%%/srv", quotes included. The quotes keep a path with blanks one word. A dollar sign
    // stays single here, unlike in execStartArgument.
    QString word = path;
    word.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return Result<QString>::success(QLatin1Char('"') + word + QLatin1Char('"'));
}

// Works character by character in one pass, so an escape just added is not escaped again. /srv/a$b
// 5% becomes "/srv/a$$b 5%%", and a tab becomes \x09.
QString execStartArgument(const QString &argument)
{
    QString word;
    word.reserve(argument.size() + 2);
    word += QLatin1Char('"');
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            word += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('%'))
            word += QStringLiteral("%%");
        else if (c == QLatin1Char('$'))
            word += QStringLiteral("$$");
        else if (isControl(c))
            word += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            word += c;
    }
    word += QLatin1Char('"');
    return word;
}

// Only the first ExecStart line counts. Nothing is returned when it has no quoted --home or the
// closing quote is missing, while --home "" gives an empty folder.
std::optional<QString> unitProgramFolder(const QString &unitText)
{
    const QString key = QStringLiteral("ExecStart=");
    const QString home = QStringLiteral(" --home \"");
    for (const QString &line : unitText.split(QLatin1Char('\n'))) {
        if (!line.startsWith(key))
            continue;
        // A program name from execStartProgram cannot hold a quote, so the first match is the real
        // option.
        const qsizetype start = line.indexOf(home);
        if (start < 0)
            return std::nullopt;
        // Undoes execStartArgument up to the closing quote.
        QString folder;
        for (qsizetype i = start + home.size(); i < line.size(); ++i) {
            const QChar c = line[i];
            const QChar next = i + 1 < line.size() ? line[i + 1] : QChar();
            if (c == QLatin1Char('"'))
                return folder;
            // Has to come before the general backslash case, which would read \x0a as the letters
            // x0a. Skipping three characters plus the loop's own step passes all four.
            if (c == QLatin1Char('\\') && next == QLatin1Char('x') && i + 3 < line.size()) {
                folder += QChar(line.mid(i + 2, 2).toUShort(nullptr, 16));
                i += 3;
            } else if (c == QLatin1Char('\\') ||
                       ((c == QLatin1Char('%') || c == QLatin1Char('$')) && next == c)) {
                // Drops the escape character and keeps the one after it: %% gives %, $$ gives $. A
                // single % or $ goes to the last branch and stays.
                folder += next;
                ++i;
            } else {
                folder += c;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

Result<QString> unitText(const UnitSpec &spec)
{
    if (!isValidServiceName(spec.serviceName))
        return Result<QString>::failure(
            QStringLiteral("Not a usable service name: \"%1\"").arg(spec.serviceName));
    // Both paths are made absolute, since a relative one would depend on the folder the
    // installation was started from.
    const Result<QString> program = execStartProgram(QFileInfo(spec.executable).absoluteFilePath());
    if (!program)
        return program;
    const QString execStart =
        program.value() + QStringLiteral(" --home ") +
        execStartArgument(QDir::cleanPath(QFileInfo(spec.programFolder).absoluteFilePath()));
    QString text = readTemplate();
    text.replace(QStringLiteral("@EXEC_START@"), execStart);
    text.replace(QStringLiteral("@SERVICE_NAME@"), spec.serviceName);
    return Result<QString>::success(text);
}

Result<QString> installUnit(const UnitSpec &spec)
{
    const Result<QString> text = unitText(spec);
    if (!text)
        return text;
    const QString path = unitFilePath(spec);
    if (const Result<QString> written = writeUnitFile(path, text.value()); !written)
        return written;
    if (!shouldRunSystemctl(spec))
        return Result<QString>::success(
            QStringLiteral("Unit %1 written; systemd does not run here, so it was neither "
                           "loaded nor enabled")
                .arg(path));
    // systemd has to reread its units before it can enable this one. Enabling does not start the
    // service now, and if a step fails the written file stays.
    return runSystemctlSteps(spec,
                             {{QStringLiteral("daemon-reload")},
                              {QStringLiteral("enable"), unitFileName(spec.serviceName)}},
                             QStringLiteral("Unit %1 written and enabled").arg(path));
}

Result<QString> uninstallUnit(const UnitSpec &spec)
{
    // Removal does not go through unitText, so the name is checked here before it becomes part of
    // a path.
    if (!isValidServiceName(spec.serviceName))
        return Result<QString>::failure(
            QStringLiteral("Not a usable service name: \"%1\"").arg(spec.serviceName));
    const QString path = unitFilePath(spec);
    if (!QFileInfo::exists(path))
        return Result<QString>::failure(
            QStringLiteral("No unit file %1: the service is not installed").arg(path));
    const bool systemctl = shouldRunSystemctl(spec);
    if (systemctl) {
        // Runs while the unit file still exists, so that systemctl can find the unit by its name.
        // If it fails, the file stays and the removal can be tried again. Disabling does not stop
        // a running service.
        if (const QString error =
                runSystemctl(spec, {QStringLiteral("disable"), unitFileName(spec.serviceName)});
            !error.isEmpty())
            return Result<QString>::failure(error);
    }
    if (QFile file(path); !file.remove())
        return Result<QString>::failure(
            QStringLiteral("Cannot remove the unit file %1: %2").arg(path, file.errorString()));
    if (!systemctl)
        return Result<QString>::success(
            QStringLiteral("Unit %1 removed; systemd does not run here, so nothing was disabled "
                           "or reloaded")
                .arg(path));
    // Without this reload systemd would go on using the definition it read from the removed file.
    return runSystemctlSteps(spec, {{QStringLiteral("daemon-reload")}},
                             QStringLiteral("Unit %1 disabled and removed").arg(path));
}
