#pragma once

#include "tools/sim/controller/device_link.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// The device's end of a serial line that the bench makes itself: a pseudo-terminal pair whose
// slave the program opens as its port, the device on the master. A pseudo-terminal passes
// bytes at once, so a thread of its own paces them as a UART would: each byte takes one
// character time on the line in each direction (none when the character time is zero). It
// sleeps until shortly before a byte is due and spins the rest, so that the wake-up latency of
// a loaded computer does not stretch the line.
class PacedPtyLink : public DeviceLink
{
public:
    using Clock = std::chrono::steady_clock;

    explicit PacedPtyLink(std::chrono::nanoseconds characterTime, QObject *parent = nullptr);
    ~PacedPtyLink() override;
    PacedPtyLink(const PacedPtyLink &) = delete;
    PacedPtyLink &operator=(const PacedPtyLink &) = delete;

    bool open(QString *error) override;
    void shutDown() override;
    void write(const QByteArray &bytes) override;
    bool closeConnection() override { return false; }
    bool resetConnection() override { return false; }
    QString stateText() const override;
    QString address() const override;

    // The slave's path, for the program's port.
    QString programEnd() const { return m_slavePath; }
    // How long bytes really spent on the line, both directions together (the nominal time is
    // bytes x character time; a late wake-up makes it longer).
    std::chrono::nanoseconds onLine() const { return std::chrono::nanoseconds(m_onLine.load()); }
    // How long the device took from a byte handed to it to its answer, all together.
    std::chrono::nanoseconds answering() const
    {
        return std::chrono::nanoseconds(m_answering.load());
    }

    // How long the program took from an answer leaving the line into the pty to its next byte
    // coming out of the pty, all together: its own turn and the pty's hand-overs.
    std::chrono::nanoseconds programTurns() const
    {
        return std::chrono::nanoseconds(m_programTurns.load());
    }

private:
    struct Byte
    {
        Clock::time_point due;   // leaves the line
        Clock::time_point start; // its first bit on the line
        char value;
    };

    void pace();
    bool waitUntil(Clock::time_point next);
    void readMaster(Clock::time_point now);
    void deliverDue(Clock::time_point now);

    std::chrono::nanoseconds m_characterTime;
    int m_master = -1;
    int m_slave = -1;
    int m_wake = -1;
    QString m_slavePath;
    std::thread m_pacer;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_onLine{0};
    std::atomic<qint64> m_answering{0};
    std::atomic<qint64> m_programTurns{0};
    std::optional<Clock::time_point> m_answered; // the last answer went into the pty

    // Towards the device: only the pacer thread touches these.
    std::deque<Byte> m_toDevice;
    Clock::time_point m_toDeviceFree;
    // Towards the program: filled by write() in the device's thread.
    std::mutex m_mutex;
    std::deque<Byte> m_toProgram;
    Clock::time_point m_toProgramFree;
    Clock::time_point m_handedOver; // the last bytes handed to the device
    bool m_answerPending = false;
};
