/*
 * Picks the program folder and returns it as an absolute path; the first usable --home wins over
 * the executable's folder.
 */
#include "platform/settings/program_folder.h"

#include <QCoreApplication>
#include <QDir>

QString programFolder(const QStringList &arguments, const QString &executableFolder)
{
    const QString option = QStringLiteral("--home");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // A --home at the very end, with no folder after it, matches neither test and is passed
        // over.
        if (arg == option && i + 1 < arguments.size())
            return QDir(arguments.at(i + 1)).absolutePath();
        if (arg.startsWith(option + QLatin1Char('=')))
            return QDir(arg.mid(option.size() + 1)).absolutePath();
    }
    return QDir(executableFolder).absolutePath();
}

QString programFolder()
{
    return programFolder(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
}
