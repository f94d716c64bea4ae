/*
 * Finds the data point closest to a pixel by turning the tolerance into a key interval and
 * measuring just the points of each visible graph that fall into it.
 */
#include "desktop/ui/charts/chart_hit.h"

#include <QLineF>
#include <cmath>
#include <qcustomplot.h>

namespace desktop {

std::optional<PointHit> pointAt(const QCustomPlot &chart, const QPointF &pixel, double tolerance)
{
    std::optional<PointHit> hit;
    double nearest = tolerance;
    for (int i = 0; i < chart.graphCount(); ++i) {
        QCPGraph *series = chart.graph(i);
        const QCPAxis *keyAxis = series->keyAxis();
        const QCPAxis *valueAxis = series->valueAxis();
        if (!series->visible() || !keyAxis || !valueAxis)
            continue;
        // The top and right ends of an axis map one pixel beyond the plot area.
        const QRect plotArea = keyAxis->axisRect()->rect().adjusted(-1, -1, 1, 1);
        double fromKey = keyAxis->pixelToCoord(pixel.x() - tolerance);
        double toKey = keyAxis->pixelToCoord(pixel.x() + tolerance);
        // On a reversed axis the left pixel has the larger key.
        if (fromKey > toKey)
            std::swap(fromKey, toKey);
        const auto data = series->data();
        // The search relies on the container being sorted by key; false leaves out the point
        // before the interval.
        for (auto it = data->findBegin(fromKey, false); it != data->constEnd() && it->key <= toKey;
             ++it) {
            if (std::isnan(it->value))
                continue;
            const QPointF point(keyAxis->coordToPixel(it->key), valueAxis->coordToPixel(it->value));
            const double distance = QLineF(point, pixel).length();
            // A point exactly at the tolerance counts, and of two equally near points the later
            // one wins, which is the one in the later graph.
            if (distance <= nearest && plotArea.contains(point.toPoint())) {
                nearest = distance;
                hit = PointHit{series, int(it - data->constBegin())};
            }
        }
    }
    return hit;
}

} // namespace desktop
