#pragma once

#include "platform/posix/unique_fd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>

// The program's end of a device link, read and written with plain POSIX calls, so that a test
// sees exactly what arrives: lines up to CR LF, an orderly close, a reset.
class PlainLink
{
public:
    using Clock = std::chrono::steady_clock;
    enum class Outcome
    {
        Line,
        Timeout,
        Closed,
        Reset
    };
    struct Reading
    {
        Outcome outcome = Outcome::Timeout;
        QByteArray line;      // without CR LF
        Clock::time_point at; // when the bytes that ended the line arrived
    };

    // Loopback TCP; isOpen() false when the connection failed.
    static PlainLink connectTcp(quint16 port);
    // A pseudo-terminal end in raw mode, with bytes that waited there thrown away.
    static PlainLink openSerial(const QString &path);

    bool isOpen() const { return m_fd.isValid(); }
    bool write(const QByteArray &bytes);
    Reading readLine(std::chrono::milliseconds timeout);
    // The lines that arrive within the time.
    QList<QByteArray> linesFor(std::chrono::milliseconds duration);
    // Reads until a line equals the text; false when none came within the time.
    bool waitForLine(const QByteArray &text, std::chrono::milliseconds timeout);
    // Throws away what has arrived so far, including a partial line.
    void drain();
    // True when not a single byte arrives within the time (what arrived before is dropped).
    bool staysQuietFor(std::chrono::milliseconds duration);

private:
    explicit PlainLink(UniqueFd fd);
    // Reads what is there, waiting until the deadline for the first bytes.
    Outcome receive(Clock::time_point deadline);

    UniqueFd m_fd;
    QByteArray m_buffer;
    Clock::time_point m_lastArrival;
};
