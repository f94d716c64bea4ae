/*
 * Moves an axis outwards after each layout and widens the plot's left margin to fit.
 */
#include "desktop/ui/charts/event_axis.h"

#include <algorithm>

namespace desktop {

TEventAxis::TEventAxis(QCPAxisRect *rect)
    : QCPAxis(rect, QCPAxis::atLeft)
{}

void TEventAxis::place()
{
    if (!visible())
        return;
    QCustomPlot *chart = parentPlot();
    QCPAxisRect *rect = axisRect();
    const int beside = offset(); // where the layout stacked it
    // On a chart 1000 wide the share is 30, but a stacked offset of 45 wins.
    const int wanted = std::max(beside, qRound(widthShare * chart->viewport().width()));
    const int margin = std::max(minimumMargin, wanted + calculateMargin());
    QMargins minimum = rect->minimumMargins();
    if (minimum.left() != margin) {
        minimum.setLeft(margin);
        rect->setMinimumMargins(minimum);
        chart->plotLayout()->update(QCPLayoutElement::upMargins);
        chart->plotLayout()->update(QCPLayoutElement::upLayout);
    }
    // Comes last because the margin pass above stacks the axes anew and overwrites the offset.
    setOffset(wanted);
}

} // namespace desktop
