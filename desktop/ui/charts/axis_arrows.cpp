/*
 * Lays two small buttons over a chart, each shifting the range of one axis and redrawing. The
 * buttons are children of the chart, which deletes them.
 */
#include "desktop/ui/charts/axis_arrows.h"

#include <QToolButton>
#include <qcustomplot.h>
#include <utility>

namespace desktop {

namespace {

constexpr int arrowSize = 16;
constexpr double arrowStep = 0.1;

} // namespace

TAxisArrows::TAxisArrows(QCustomPlot &chart, QCPAxis &axis)
    : chart_(chart)
{
    for (const auto &[arrow, step] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto *button = new QToolButton(&chart);
        button->setArrowType(arrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(arrowSize, arrowSize);
        // Chart and axis are captured by reference and must live as long as the button.
        QObject::connect(button, &QToolButton::clicked, &chart, [&chart, &axis, step = step] {
            const QCPRange shown = axis.range();
            // The span stays the same: 0 to 50 becomes 5 to 55 with the up arrow.
            axis.setRange(shown + step * shown.size() * arrowStep);
            chart.replot();
        });
        (arrow == Qt::UpArrow ? up_ : down_) = button;
    }
}

void TAxisArrows::place()
{
    // Only the chart on the screen, not a layout for printing.
    if (chart_.viewport() != chart_.rect())
        return;
    const QRect plot = chart_.axisRect()->rect();
    const int x = plot.left() + 2;
    up_->move(x, plot.top() + 2);
    // QRect::bottom() is the last row inside, so two rows stay free here, as at the top.
    down_->move(x, plot.bottom() - arrowSize - 1);
}

} // namespace desktop
