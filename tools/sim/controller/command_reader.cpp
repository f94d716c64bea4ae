/*
 * Pairs each "D" with the byte after it, even when they come in separate calls, since
 * m_commandStart keeps the waiting "D".
 */
#include "tools/sim/controller/command_reader.h"

QString letterText(char letter)
{
    if (letter > ' ' && letter < 127)
        return QString(QLatin1Char(letter));
    return QStringLiteral("\\x%1").arg(quint8(letter), 2, 16, QLatin1Char('0'));
}

QList<ReceivedCommand> CommandReader::take(const QByteArray &bytes, std::chrono::nanoseconds at)
{
    QList<ReceivedCommand> commands;
    for (char byte : bytes) {
        if (!m_commandStart) {
            if (byte == 'D')
                m_commandStart = at;
            continue;
        }
        const auto pause = at - *m_commandStart;
        // When both bytes come in one call, the pause is 0, so a minimum above 0 marks the command
        // as too short.
        commands.append({at, byte, pause, pause < m_minimumPause});
        m_commandStart.reset();
    }
    return commands;
}
