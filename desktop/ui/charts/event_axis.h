#pragma once

#include <qcustomplot.h>

namespace desktop {

// The axis of the come and go bars: left of the plot area, a share of the chart's width away
// from it, beyond the value axis' labels, with room for its own labels.
class TEventAxis final : public QCPAxis
{
public:
    static constexpr double widthShare = 0.03;
    // The chart's left margin while the bars are shown, at least.
    static constexpr int minimumMargin = 10;

    explicit TEventAxis(QCPAxisRect *rect);

    // After each layout of the chart (for the screen and for printing): the layout stacks the
    // axis right beside the value axis; this moves it out to its place and, when its labels
    // need more room there, lays the chart out again.
    void place();
};

} // namespace desktop
