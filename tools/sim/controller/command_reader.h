#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// A two-letter command as the device took it: "D", a pause, then the letter.
struct ReceivedCommand
{
    std::chrono::nanoseconds at; // arrival of the letter, since the simulator started
    char letter = 0;
    std::chrono::nanoseconds pause; // between the arrival of "D" and of the letter
    bool tooShort = false;          // the pause was below the minimum
};

// The letter as logs show it: itself when printable, else "\xHH".
QString letterText(char letter);

// Finds the commands in the received bytes: every "D" makes the next byte a command letter,
// whatever it is. Other bytes are no command and are passed over.
class CommandReader
{
public:
    // A letter that follows its "D" sooner is marked tooShort; zero checks nothing.
    void setMinimumPause(std::chrono::milliseconds pause) { m_minimumPause = pause; }
    std::chrono::milliseconds minimumPause() const { return m_minimumPause; }

    // The bytes arrived together at the given time; returns the commands they complete.
    QList<ReceivedCommand> take(const QByteArray &bytes, std::chrono::nanoseconds at);
    // A "D" came and its letter not yet.
    bool waitingForLetter() const { return m_commandStart.has_value(); }

private:
    std::chrono::milliseconds m_minimumPause{0};
    std::optional<std::chrono::nanoseconds> m_commandStart; // a "D" waits for its letter
};
