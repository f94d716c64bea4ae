#pragma once

#include "service/device_command_sender.h"
#include "service/eol_splitter.h"
#include "service/received_line_limit.h"

#include <QTimer>
#include <memory>

// What the link handling keeps per device besides the port or socket: the end-of-line layer of
// a TCP link, the queue of bytes to send, and the timers of a connect under way and of the
// pause between closing and reopening a link.
struct DeviceLinkSteps
{
    EolSplitter eol;
    std::unique_ptr<DeviceCommandSender> sender;
    QTimer connectTimeout; // a TCP connect gives up after this
    QTimer reopenPause;    // between closing a link and opening it again
    // A line grew past its limit and was dropped: the rest of it up to its end goes too.
    bool skipToLineEnd = false;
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
        eol.clear();
        skipToLineEnd = false;
    }
};
