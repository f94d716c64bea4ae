#include "service/device_objects.h"

void DeviceObjects::quiesce()
{
    for (QTimer *timer : {tiReconnect.get(), tiTimeout.get(), tiTimeoutUpload.get(),
                          tiDataSave.get(), tiCheckReceivingData.get(), tiCorvikUpdate.get()}) {
        if (timer) {
            timer->stop();
            timer->disconnect();
        }
    }
    if (comPort)
        comPort->disconnect();
    if (ipPort)
        ipPort->disconnect();
    if (restClient)
        restClient->disconnect();
    steps.stop();
}

void DeviceObjects::closeLinks()
{
    if (ipPort)
        ipPort->abort();
    if (comPort && comPort->isOpen())
        comPort->close();
}
