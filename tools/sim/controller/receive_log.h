#pragma once

#include "tools/sim/controller/command_reader.h"

#include <QByteArray>
#include <QList>
#include <chrono>

// Everything the device received, for the tests to read back: each byte with its arrival
// time, and the commands taken from them.
class ReceiveLog
{
public:
    struct Byte
    {
        std::chrono::nanoseconds at;
        char value;
    };

    void addBytes(const QByteArray &bytes, std::chrono::nanoseconds at);
    void addCommand(const ReceivedCommand &command) { m_commands.append(command); }
    void clear();

    const QList<Byte> &bytes() const { return m_bytes; }
    const QList<ReceivedCommand> &commands() const { return m_commands; }
    QList<ReceivedCommand> violations() const;

private:
    QList<Byte> m_bytes;
    QList<ReceivedCommand> m_commands;
};
