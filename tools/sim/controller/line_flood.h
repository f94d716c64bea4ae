#pragma once

#include "tools/sim/controller/device_link.h"

#include <QObject>
#include <QTimer>

// A device that prints without pause: a run of input lines for input 1, each with the next
// value (0, 1, 2, ... counting up to 99999 and round again), written as fast as the link takes
// them. What the link has not sent yet is kept small, so the run follows the peer's pace; while
// no peer is connected the run waits.
class LineFlood : public QObject
{
    Q_OBJECT

public:
    // Bytes left unsent by the link below which the next lines are written.
    static constexpr qint64 backlogLimit = 64 * 1024;
    static constexpr int linesPerWrite = 500;

    explicit LineFlood(DeviceLink &link, QObject *parent = nullptr);

    // Starts a run of that many lines, replacing a run under way; 0 stops.
    void start(qint64 lines);
    qint64 linesLeft() const { return m_left; }

private:
    void writeMore();

    DeviceLink &m_link;
    QTimer m_pace;
    qint64 m_left = 0;
    qint64 m_next = 0;
};
