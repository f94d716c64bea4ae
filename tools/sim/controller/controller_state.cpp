/*
 * Keeps the device clock as an offset from the computer's clock, and memory use as unit counts
 * from which the percentage is derived.
 */
#include "tools/sim/controller/controller_state.h"

void DeviceClock::set(const QDateTime &deviceTime)
{
    m_offsetMs = QDateTime::currentDateTime().msecsTo(deviceTime);
}

int DeviceMemory::percentUsed() const
{
    // Widened before multiplying, so large totals cannot overflow.
    return int(qint64(m_total - m_free) * 100 / m_total);
}

void DeviceMemory::setPercentUsed(int percent)
{
    m_total = defaultTotal;
    m_free = defaultTotal - defaultTotal * qBound(0, percent, 100) / 100;
}

bool DeviceMemory::setUnits(int free, int total)
{
    if (total <= 0 || free < 0 || free > total)
        return false;
    m_free = free;
    m_total = total;
    return true;
}
