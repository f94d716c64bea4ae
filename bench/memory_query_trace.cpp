/*
 * Turns the recorded times of one memory query into a verdict and a line of text. cause() derives
 * the verdict from the commands and the moment the client connected; describe() puts its wording
 * in front of the details. Nothing is stored, so both follow whatever the fields hold when called.
 */
#include "memory_query_trace.h"

#include <algorithm>

namespace {

double seconds(MemoryQueryTrace::Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

MemoryQueryTrace::Cause MemoryQueryTrace::cause() const
{
    // The first "I" decides; later ones do not change the verdict.
    const auto memory = std::find_if(commands.begin(), commands.end(),
                                     [](const Command &c) { return c.letter == 'I'; });
    if (memory == commands.end())
        return Cause::NeverAsked;
    // This compares when the letter arrived, not when an answer left. An arrival at the very
    // moment of connecting counts as AnsweredNotReported.
    return memory->at < clientConnectedAt ? Cause::AnsweredBeforeClient
                                          : Cause::AnsweredNotReported;
}

QString MemoryQueryTrace::causeText(Cause cause)
{
    switch (cause) {
    case Cause::NeverAsked:
        return QStringLiteral("no \"DI\" reached the device");
    case Cause::AnsweredBeforeClient:
        return QStringLiteral("answered before the client connected");
    case Cause::AnsweredNotReported:
        return QStringLiteral("answered while the client listened, not reported");
    }
    return {};
}

// Times are printed in seconds relative to origin, so anything earlier comes out negative.
QString MemoryQueryTrace::describe(Clock::time_point origin) const
{
    QStringList parts;
    for (const Command &c : commands) {
        QString text =
            QStringLiteral("D%1 at %2 s (pause %3 ms)")
                .arg(QLatin1Char(c.letter))
                .arg(seconds(c.at - origin), 0, 'f', 3)
                .arg(std::chrono::duration<double, std::milli>(c.pause).count(), 0, 'f', 0);
        if (c.letter == 'I') {
            // The blocks that reached the service between the query and its answer count
            // against the query.
            const auto from = c.at - c.pause;
            // Both windows include their start and exclude their end, so no block counts twice.
            // With "I" at 5.000 s and a pause of 300 ms, this one covers 4.700 to 5.000 and the
            // next 3.700 to 4.700.
            const auto between = std::count_if(printedAt.begin(), printedAt.end(),
                                               [&](auto t) { return t >= from && t < c.at; });
            const auto secondBefore =
                std::count_if(printedAt.begin(), printedAt.end(), [&](auto t) {
                    return t >= from - std::chrono::seconds(1) && t < from;
                });
            text += QStringLiteral(", blocks printed from D to I %1, in the second before D %2")
                        .arg(between)
                        .arg(secondBefore);
        }
        parts << text;
    }
    // Has to come before the firmware and client parts are added, as the list is never empty after
    // them.
    if (parts.isEmpty())
        parts << QStringLiteral("no command received");
    parts << QStringLiteral("firmware report %1")
                 .arg(firmwareReportAt ? QStringLiteral("at %1 s").arg(
                                             seconds(*firmwareReportAt - origin), 0, 'f', 3)
                                       : QStringLiteral("none"));
    // A dash marks a snapshot without a memory figure, which keeps it distinct from a reported 0.
    parts << QStringLiteral("client connected at %1 s, memory in its snapshot %2")
                 .arg(seconds(clientConnectedAt - origin), 0, 'f', 3)
                 .arg(snapshotMemory ? QString::number(*snapshotMemory) : QStringLiteral("-"));
    return causeText(cause()) + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}
