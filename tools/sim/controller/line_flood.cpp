/*
 * Writes a run of numbered input lines in chunks, paced by a 1 ms timer. start sets the count and
 * writes at once; each tick then refills the link while its unsent bytes are below the limit,
 * until no line is left and the timer stops.
 */
#include "tools/sim/controller/line_flood.h"

#include "tools/sim/controller/display_lines.h"

LineFlood::LineFlood(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    m_pace.setInterval(1);
    m_pace.setTimerType(Qt::PreciseTimer);
    connect(&m_pace, &QTimer::timeout, this, &LineFlood::writeMore);
}

void LineFlood::start(qint64 lines)
{
    m_left = std::max<qint64>(0, lines);
    m_next = 0;
    if (m_left > 0) {
        m_pace.start();
        writeMore();
    } else {
        m_pace.stop();
    }
}

void LineFlood::writeMore()
{
    DisplayInput input;
    input.code = QStringLiteral("Te");
    // A device with nobody to print to holds its lines back, so a run outlasts a reconnect.
    const QString link = m_link.stateText();
    if (link != QLatin1String("connected") && link != QLatin1String("open"))
        return;
    // The limit is tested before each chunk, so the backlog can exceed it by up to one chunk.
    while (m_left > 0 && m_link.bytesToWrite() < backlogLimit) {
        QByteArray chunk;
        for (int i = 0; i < linesPerWrite && m_left > 0; ++i, --m_left) {
            input.value = QString::number(m_next++ % 100000);
            chunk += display_lines::inputLine(1, input) + "\r\n";
        }
        m_link.write(chunk);
    }
    if (m_left == 0)
        m_pace.stop();
}
