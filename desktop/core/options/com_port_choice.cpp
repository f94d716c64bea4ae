/*
 * Converts between serial port numbers and the texts of a chooser list, with number 0 standing for
 * the translated entry that means no port.
 */
#include "desktop/core/options/com_port_choice.h"

#include <QCoreApplication>

namespace desktop {

QString NoComPortText()
{
    return QCoreApplication::translate("desktop::TdlgGetComPort", "Kein Com-Port");
}

QStringList ComPortChoices(const std::function<bool(int)> &exists, int highestNumber)
{
    QStringList choices;
    for (int number = 1; number <= highestNumber; ++number)
        if (exists(number))
            choices << QStringLiteral("COM%1").arg(number);
    choices.sort();
    choices << NoComPortText();
    return choices;
}

int FindComPort(const QStringList &choices, int number)
{
    // Relies on ComPortChoices appending the no-port entry after sorting, so it is the last one.
    if (number == 0)
        return int(choices.size()) - 1;
    return int(choices.indexOf(QStringLiteral("COM%1").arg(number)));
}

std::optional<int> ComPortNumber(const QString &entry)
{
    if (entry == NoComPortText())
        return 0;
    bool ok = false;
    // Skips the three letters of "COM", so "COM12" gives 12.
    const int number = entry.mid(3).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace desktop
