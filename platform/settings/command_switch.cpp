/*
 * Looks for a switch on the command line, starting after argument 0, the program itself.
 */
#include "platform/settings/command_switch.h"

bool hasSwitch(const QStringList &arguments, const QString &word)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // The size test comes first, so front() is never called on an empty argument.
        if (arg.size() == word.size() + 1 &&
            (arg.front() == QLatin1Char('/') || arg.front() == QLatin1Char('-')) &&
            QStringView(arg).mid(1).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
