#pragma once

#include "service/device_command_sender.h"
#include "service/line_framer.h"
#include "service/received_line_limit.h"

#include <QTimer>
#include <memory>

// What the link handling keeps per device besides the port or socket: the framer of what it
// receives, the queue of bytes to send, and the timers of a connect under way and of the
// pause between closing and reopening a link.
struct DeviceLinkSteps
{
    LineFramer framer;
    std::unique_ptr<DeviceCommandSender> sender;
    QTimer connectTimeout; // a TCP connect gives up after this
    QTimer reopenPause;    // between closing a link and opening it again
    // Bounds the device's queue of received lines (ReceivedText of its components).
    ReceivedLineLimit lineLimit;

    DeviceLinkSteps()
    {
        connectTimeout.setSingleShot(true);
        connectTimeout.setInterval(5000);
        reopenPause.setSingleShot(true);
        reopenPause.setInterval(1000);
    }

    // Stops everything under way and unhooks the timers.
    void stop()
    {
        for (QTimer *timer : {&connectTimeout, &reopenPause}) {
            timer->stop();
            timer->disconnect();
        }
        if (sender)
            sender->clear();
        framer.clear();
    }
};
