#pragma once

#include <QTimer>
#include <chrono>

// The receive watchdog of a device link. Restarting a timer for every received line costs more
// than the line itself once hundreds of devices print, so a text only notes its time; the timer
// runs on, and when it fires before the device has been silent for a whole period it waits for
// the rest of it. The timer's interval is the period, as set by its owner.
class ReceiveWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ReceiveWatchdog(QTimer &timer)
        : timer_(timer)
    {}

    // Arms the watchdog for a whole period from now (a link opened).
    void restart(Clock::time_point now);
    // A text arrived.
    void noteText(Clock::time_point now) { lastText_ = now; }
    void stop();
    // At the timer's time-out: true when the device has been silent for the whole period and
    // the watchdog fires (it stays armed for the next period); otherwise it waits for the rest.
    bool expired(Clock::time_point now);

private:
    std::chrono::milliseconds period() const;

    QTimer &timer_;
    Clock::time_point lastText_{};
    // While the timer waits for the rest of a period its interval is that rest; this holds
    // the period meanwhile.
    std::chrono::milliseconds shortened_{0};
};
