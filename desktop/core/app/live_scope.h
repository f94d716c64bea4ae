#pragma once

#include <QString>
#include <QStringList>

namespace desktop {

// Which texts of the message link concern the service's devices. While the desktop shows a
// database that is not the service's, these neither change the shown devices nor go out.

// Whether a service message names a device by its position in the service's list (field 0 is
// 0 or more); messages for no particular device (-1) do not.
bool namesServiceDevice(const QString &serviceMessage);

// The batch without the messages that name a device.
QStringList withoutDeviceMessages(const QStringList &batch);

// Whether a client command acts on devices: memory, history download, settings transfer.
bool isDeviceCommand(const QString &clientMessage);

} // namespace desktop
