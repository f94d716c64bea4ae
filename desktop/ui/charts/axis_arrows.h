#pragma once

class QCustomPlot;
class QCPAxis;
class QToolButton;

namespace desktop {

// Two arrow buttons at the ends of a value axis that scroll it by a tenth of its range.
class TAxisArrows
{
public:
    TAxisArrows(QCustomPlot &chart, QCPAxis &axis);

    // After each layout of the chart on the screen: inside the plot area at the axis' ends,
    // as its labels leave no room outside.
    void place();

private:
    QCustomPlot &chart_;
    QToolButton *up_ = nullptr;
    QToolButton *down_ = nullptr;
};

} // namespace desktop
