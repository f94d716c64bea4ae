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

void DeviceCommandSender::enqueue(const QByteArray &bytes, int pauseAfterMs)
{
    steps_.push_back({bytes, std::max(pauseAfterMs, 0)});
    if (!timer_.isActive())
        timer_.start(0);
}

void DeviceCommandSender::enqueueCommand(char first, char second, int pauseMs)
{
    enqueue(QByteArray(1, first), pauseMs);
    enqueue(QByteArray(1, second));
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
    const Step step = steps_.front();
    steps_.pop_front();
    if (!step.bytes.isEmpty() && !writer_(step.bytes)) {
        clear();
        onFailure_();
        return;
    }
    if (!steps_.empty() || step.pauseAfterMs > 0)
        timer_.start(step.pauseAfterMs);
}
