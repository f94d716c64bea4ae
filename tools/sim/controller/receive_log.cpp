/*
 * Collects received bytes and commands in the order they are added, and filters the commands by
 * the tooShort flag they already carry.
 */
#include "tools/sim/controller/receive_log.h"

#include <algorithm>

void ReceiveLog::addBytes(const QByteArray &bytes, std::chrono::nanoseconds at)
{
    // All bytes of one call share its time.
    for (char byte : bytes)
        m_bytes.append({at, byte});
}

void ReceiveLog::clear()
{
    m_bytes.clear();
    m_commands.clear();
}

QList<ReceivedCommand> ReceiveLog::violations() const
{
    QList<ReceivedCommand> found;
    std::copy_if(m_commands.cbegin(), m_commands.cend(), std::back_inserter(found),
                 [](const ReceivedCommand &command) { return command.tooShort; });
    return found;
}
