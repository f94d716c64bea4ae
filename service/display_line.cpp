/*
 * Recognises display lines by characters at fixed positions and filters the number characters out
 * of a text; short lines need no special care in the position tests, since hasAt() answers false
 * beyond the end.
 */
#include "service/display_line.h"

namespace {

bool hasAt(const QString &line, qsizetype index, QChar c)
{
    return index < line.size() && line.at(index) == c;
}

} // namespace

bool isInputLineStart(const QString &line)
{
    return line.size() >= 3 && hasAt(line, 0, u'E') && line.at(1) >= u'0' && line.at(1) <= u'9' &&
           hasAt(line, 2, u' ');
}

bool isDateLineStart(const QString &line)
{
    return line.size() > 12 && hasAt(line, 0, u'E') && hasAt(line, 3, u':') && hasAt(line, 6, u' ');
}

bool isNoControlLine(const QString &line)
{
    return line.toUpper().contains(QLatin1String("NO CONTROL"));
}

DisplayLineKind classifyDisplayLine(const QString &line)
{
    // "E1 (abc)" has its brackets at 3 and 7 and is Input. A line that begins this way without
    // them is Ignored at once, whatever the later tests would say.
    if (hasAt(line, 0, u'E') && hasAt(line, 2, u' '))
        return hasAt(line, 3, u'(') && hasAt(line, 7, u')') ? DisplayLineKind::Input
                                                            : DisplayLineKind::Ignored;
    if (line.size() > 3 && hasAt(line, 0, u'E') && hasAt(line, 3, u':'))
        return DisplayLineKind::Date;
    if (isNoControlLine(line))
        return DisplayLineKind::NoControl;
    return DisplayLineKind::Ignored;
}

QString ExtractNumber(const QString &text)
{
    // "T -12.5 C" gives "-12.5"; a text without such characters gives an empty string.
    QString number;
    for (const QChar c : text)
        if (c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))
            number += c;
    return number;
}
