#pragma once

#include <qcustomplot.h>

namespace desktop {

// Date-time ticks at local wall-clock steps: day ticks at local midnight, hour ticks on the
// local hour, also across daylight-saving changes. The plain ticker counts from UTC midnight.
class TLocalTimeTicker : public QCPAxisTickerDateTime
{
protected:
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
};

} // namespace desktop
