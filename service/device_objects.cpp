/*
 * Silences one device's timers, link and HTTP polls, and closes its link in a separate call,
 * skipping whatever the device lacks.
 */
#include "service/device_objects.h"

#include <QNetworkReply>

void DeviceObjects::quiesce()
{
    for (QTimer *timer :
         {tiReconnect.get(), tiTimeout.get(), tiTimeoutUpload.get(), tiDataSave.get(),
          tiCheckReceivingData.get(), tiCorvikUpdate.get(), tiOzoneReply.get()}) {
        if (timer) {
            timer->stop();
            // Started again later, the timer stays without effect until its timeout is connected
            // anew.
            timer->disconnect();
        }
    }
    if (link)
        link->disconnect();
    if (restClient) {
        // A poll under way ends here, unheard.
        for (QNetworkReply *reply : restClient->findChildren<QNetworkReply *>()) {
            // Must precede abort(), which itself emits finished() and would still reach the
            // handlers.
            reply->disconnect();
            reply->abort();
        }
        restClient->disconnect();
    }
    steps.stop();
}

void DeviceObjects::closeLinks()
{
    if (link)
        link->close();
}
