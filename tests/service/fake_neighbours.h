#pragma once

#include "service/core/secret_mask.h"
#include "service/debug_log.h"
#include "service/epoll_socket_set.h"
#include "service/kept_messages.h"
#include "service/service_client_link.h"
#include "service/service_devices.h"

#include <QLatin1Char>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

// What a unit of the service meets around it, for its tests: the device records, a client link
// that does not listen and whose messages are written down, the debug lines kept, and a device
// command queue that writes down each command.
struct FakeNeighbours
{
    FakeNeighbours()
    {
        kept.setStoring(true);
        QObject::connect(&clientLink, &ServiceClientLink::clientMessage,
                         [this](const QString &text) { sent << text; });
    }

    // Writes down "command 0 DR"; with `commandError` set, throws it as a full queue does.
    bool recordDeviceCommand(int position, char first, char second)
    {
        calls << QStringLiteral("command %1 %2%3")
                     .arg(position)
                     .arg(QLatin1Char(first))
                     .arg(QLatin1Char(second));
        if (!commandError.isEmpty())
            throw std::runtime_error(commandError.toStdString());
        return true;
    }

    // The kept debug lines without their time.
    QStringList logged() const
    {
        QStringList out;
        for (const QString &line : kept.lines())
            out << line.section(QStringLiteral(", Veridane-Dienst: "), 1);
        return out;
    }

    KeptMessages kept;
    SecretMask mask;
    DebugLog log{kept, mask};
    // Before the devices: their TCP links leave it when they go.
    EpollSocketSet deviceSockets;
    ServiceDevices devices;
    QTemporaryDir exceptionFolder;
    ServiceClientLink clientLink{devices.list, log, kept, exceptionFolder.path(), {}};
    QStringList sent;  // to the clients, as framed for them
    QStringList calls; // to the links
    QString commandError;
};
