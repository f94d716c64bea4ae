/*
 * Runs a start or stop task on the service and leaves the outcome of the wait unreported.
 */
#include "service_task.h"

#include "service_control.h"

void doServiceTask(ServiceControl &control, const QString &task)
{
    if (task == startServiceTask) {
        if (control.isStopped())
            control.startAndWait();
    } else if (control.isRunning()) {
        control.stopAndWait();
    }
}

quint32 runServiceTask(ServiceControl &control, const QString &parameters)
{
    // Checked here because doServiceTask() would take an unknown word as a stop.
    if (parameters != startServiceTask && parameters != stopServiceTask)
        return 31;
    doServiceTask(control, parameters);
    return 0;
}
