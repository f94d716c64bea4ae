/*
 * Sends a device's bytes through one queue of steps and one single-shot timer. Queueing starts the
 * timer only when it is idle, so a running pause is never cut short; writeNext takes one step per
 * timeout and restarts the timer for that step's pause.
 */
#include "service/device_command_sender.h"

DeviceCommandSender::DeviceCommandSender(Writer writer, FailureHandler onFailure, QObject *parent)
    : QObject(parent)
    , writer_(std::move(writer))
    , onFailure_(std::move(onFailure))
{
    // A coarse timer may fire early; the device needs the whole pause.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DeviceCommandSender::writeNext);
}

DeviceCommandSender::Queued DeviceCommandSender::enqueue(const QByteArray &bytes, int pauseAfterMs)
{
    if (steps_.size() >= capacity)
        return Queued::Refused;
    steps_.push_back({bytes, std::max(pauseAfterMs, 0), {}});
    if (!timer_.isActive())
        timer_.start(0);
    return Queued::Added;
}

DeviceCommandSender::Queued DeviceCommandSender::enqueueCommand(char first, char second,
                                                                int pauseMs)
{
    const QByteArray command = QByteArray(1, first) + second;
    for (const Step &step : steps_)
        if (step.command == command)
            return Queued::Merged;
    // Both letters or neither: with 63 steps waiting the command is refused, so no first letter
    // goes out without its second.
    if (steps_.size() + 2 > capacity)
        return Queued::Refused;
    steps_.push_back({QByteArray(1, first), std::max(pauseMs, 0), command});
    steps_.push_back({QByteArray(1, second), 0, command});
    if (!timer_.isActive())
        timer_.start(0);
    return Queued::Added;
}

void DeviceCommandSender::clear()
{
    steps_.clear();
    timer_.stop();
}

void DeviceCommandSender::writeNext()
{
    if (steps_.empty())
        return;
    // Copied and removed before the write, so a clear() during it cannot touch this step.
    const Step step = steps_.front();
    steps_.pop_front();
    if (!step.bytes.isEmpty() && !writer_(step.bytes)) {
        clear();
        onFailure_();
        return;
    }
    // Runs even with nothing left to write, so a closing pause delays later steps.
    if (!steps_.empty() || step.pauseAfterMs > 0)
        timer_.start(step.pauseAfterMs);
}
