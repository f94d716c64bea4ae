#include "desktop/ui/charts/local_time_ticker.h"

#include "desktop/core/charts/chart_time.h"

namespace desktop {

QVector<double> TLocalTimeTicker::createTickVector(double tickStep, const QCPRange &range)
{
    // Below a second the wall clock and the epoch agree.
    if (tickStep < 1)
        return QCPAxisTickerDateTime::createTickVector(tickStep, range);
    return charts::localTicks(range.lower, range.upper, tickStep);
}

} // namespace desktop
