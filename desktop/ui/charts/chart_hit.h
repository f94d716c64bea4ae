#pragma once

#include <QPointF>
#include <optional>

class QCustomPlot;
class QCPGraph;

namespace desktop {

struct PointHit
{
    QCPGraph *series = nullptr;
    int index = 0;
};

// The point of a shown line series nearest to the pixel, at most tolerance pixels away. Unlike
// the chart's own click test, items drawn over a point (comment marks, the value cursor) do not
// hide it, and points on the plot area's edges count like any other.
std::optional<PointHit> pointAt(const QCustomPlot &chart, const QPointF &pixel, double tolerance);

} // namespace desktop
