/*
 * Measures silence from the last noted text and stretches one timer over it, setting the period
 * aside in shortened_ while the interval holds only a rest.
 */
#include "service/receive_watchdog.h"

std::chrono::milliseconds ReceiveWatchdog::period() const
{
    return shortened_.count() > 0 ? shortened_ : std::chrono::milliseconds(timer_.interval());
}

void ReceiveWatchdog::restart(Clock::time_point now)
{
    // Read before shortened_ is cleared: after that a rest would pass for the period.
    const auto whole = period();
    shortened_ = std::chrono::milliseconds(0);
    lastText_ = now;
    timer_.start(int(whole.count()));
}

void ReceiveWatchdog::stop()
{
    // Puts the whole period back as the interval, where a later restart() reads it.
    if (shortened_.count() > 0)
        timer_.setInterval(int(shortened_.count()));
    shortened_ = std::chrono::milliseconds(0);
    timer_.stop();
}

bool ReceiveWatchdog::expired(Clock::time_point now)
{
    const auto whole = period();
    const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastText_);
    if (silent >= whole) {
        shortened_ = std::chrono::milliseconds(0);
        lastText_ = now;
        timer_.start(int(whole.count()));
        return true;
    }
    // Never shorter than a millisecond, so the timer cannot spin.
    shortened_ = whole;
    // With a period of 30000 ms and the last text 10000 ms ago, the timer waits 20000 ms more.
    timer_.start(int(std::max<qint64>(1, (whole - silent).count())));
    return false;
}
