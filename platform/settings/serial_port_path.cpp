/*
 * Builds a device path from a COM number: 3 gives /dev/ttyS2 by default, and with a pattern %n
 * becomes 3.
 */
#include "platform/settings/serial_port_path.h"

QString serialPortPath(const QString &pattern, int comNumber)
{
    if (comNumber < 1)
        return {};
    if (pattern.isEmpty())
        return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
    QString path = pattern;
    return path.replace(QStringLiteral("%n"), QString::number(comNumber));
}
