/*
 * Draws curves over time together with event bars, comment marks and a value cursor. addSeries()
 * creates one hidden graph per input, applyView() copies the points of view_ into the graphs, and
 * showSeries() picks the visible ones, scales the value axes and rebuilds the marks. lines_ ties
 * each input to its graph. Changes of range or layout restart tiView_, and viewSettled follows
 * once they pause. view_ is held by reference and must outlive the chart.
 */
#include "desktop/ui/charts/graph_chart.h"

#include "desktop/ui/charts/chart_hit.h"
#include "desktop/ui/charts/event_axis.h"
#include "desktop/ui/charts/local_time_ticker.h"

#include <QFontMetrics>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>

namespace desktop {

using namespace charts;

namespace {

// Moved farther between press and release, a right click is no click.
constexpr int clickSlopPixels = 3;
// Waits for the end of a zoom, a scroll or a resize before the points are read again.
constexpr int viewSettleMs = 150;

// Room beside the plot for value labels of up to eight characters: the plot's width, at which
// the points are read, then does not change with the values read.
int valueLabelRoom(const QCPAxis &axis)
{
    const QFontMetrics metrics(axis.tickLabelFont());
    const int labels =
        metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip, QStringLiteral("-0000.00")).width();
    return std::max(axis.tickLengthOut(), axis.subTickLengthOut()) + axis.tickLabelPadding() +
           labels + axis.padding() + axis.offset();
}

} // namespace

TGraphChart::TGraphChart(ChartView &view, QWidget *parent)
    : QCustomPlot(parent)
    , view_(view)
{
    setObjectName(QStringLiteral("Chart"));
    setMinimumSize(400, 300);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDragAxes(xAxis, yAxis);
    // Dragging moves both directions, but the wheel zooms time alone.
    axisRect()->setRangeZoomAxes(xAxis, nullptr);
    auto bottom = QSharedPointer<TLocalTimeTicker>::create();
    bottom->setDateTimeFormat(QStringLiteral("hh:mm"));
    xAxis->setTicker(bottom);
    auto topTicker = QSharedPointer<TLocalTimeTicker>::create();
    topTicker->setDateTimeFormat(QStringLiteral("dd.MM.yy"));
    xAxis2->setTicker(topTicker);
    xAxis2->setVisible(true);
    yAxis2->setVisible(true);
    yAxis2->setTickLabels(true);
    // The top axis shows dates for the times below, so it has to follow each change of the bottom
    // range.
    connect(xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), xAxis2,
            qOverload<const QCPRange &>(&QCPAxis::setRange));

    eventAxis_ = new TEventAxis(axisRect());
    axisRect()->addAxis(QCPAxis::atLeft, eventAxis_);
    eventAxis_->grid()->setVisible(false);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    eventAxis_->setTickLabelFont(small);
    eventAxis_->setVisible(false);

    leftArrows_.emplace(*this, *yAxis);
    // The order matters: the first two steps may lay the plot out again, and the arrows need its
    // final rectangle.
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        keepLabelRoom();
        eventAxis_->place();
        leftArrows_->place();
    });

    legend->setVisible(true);
    // The legend must leave the layout inside the plot before it can join the outer grid as a row
    // of its own.
    axisRect()->insetLayout()->take(legend);
    plotLayout()->addElement(1, 0, legend);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    // Six entries make a row of four and a row of two.
    legend->setWrap(4);
    // Next to a stretch this small, the plot gets practically all spare height.
    plotLayout()->setRowStretchFactor(1, 0.001);

    buildCursor();

    tiView_.setSingleShot(true);
    tiView_.setInterval(viewSettleMs);
    connect(&tiView_, &QTimer::timeout, this, &TGraphChart::viewSettled);
    connect(xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), &tiView_,
            qOverload<>(&QTimer::start));
    // Each replot lays out the chart and so starts the timer too. viewSettled can therefore come
    // without a change of range, and receivers have to cope with that.
    connect(this, &QCustomPlot::afterLayout, &tiView_, qOverload<>(&QTimer::start));
}

void TGraphChart::buildCursor()
{
    cursor_ = new QCPItemStraightLine(this);
    cursor_->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    cursor_->setVisible(false);
    annotation_ = new QCPItemText(this);
    // Placed in widget pixels, so the text follows the mouse and not the axes.
    annotation_->position->setType(QCPItemPosition::ptAbsolute);
    annotation_->setClipToAxisRect(false);
    annotation_->setPadding(QMargins(4, 2, 4, 2));
    annotation_->setBrush(QColor(255, 255, 225));
    annotation_->setPen(QPen(Qt::darkGray));
    annotation_->setTextAlignment(Qt::AlignLeft);
    annotation_->setVisible(false);

    // The chart just reports the mouse here. The cursor moves when moveCursor() is called with the
    // text to show.
    connect(this, &QCustomPlot::mouseMove, this, [this](QMouseEvent *event) {
        if (valuesShown_)
            emit cursorMoved(xAxis->pixelToCoord(event->position().x()), event->position());
    });
    // A right click on a point: press and release at the same place.
    connect(this, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) {
        if (event->button() == Qt::RightButton)
            rightPressAt_ = event->position();
    });
    connect(this, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *event) {
        if (event->button() != Qt::RightButton || !rightPressAt_)
            return;
        // Taking the stored press clears it, so a release without a press of its own is ignored.
        const QPointF pressedAt = *std::exchange(rightPressAt_, std::nullopt);
        // Horizontal and vertical distance are added: 2 and 1 pixels still make a click, 2 and 2
        // do not.
        if ((event->position() - pressedAt).manhattanLength() > clickSlopPixels)
            return;
        if (const auto hit = pointAt(*this, event->position(), selectionTolerance()))
            emit pointClicked(hit->series, hit->index);
    });
}

void TGraphChart::addSeries(const SeriesList &series)
{
    for (const ChartInput &in : series.inputs()) {
        QCPGraph *graph = addGraph(xAxis, in.axisLeft ? yAxis : yAxis2);
        graph->setProperty("tag", in.tag());
        graph->setName(in.title());
        graph->setPen(QPen(in.colour, 1)); // cosmetic: wide pens are slow with many points
        graph->setAntialiased(false);
        graph->setVisible(false);
        // addGraph() enters new graphs in the legend by itself; showSeries() adds them back when
        // they are shown.
        graph->removeFromLegend();
        lines_.push_back({in, graph});
    }
}

// Returns null for an unknown tag.
QCPGraph *TGraphChart::series(int tag) const
{
    for (const Line &line : lines_)
        if (line.input.tag() == tag)
            return line.graph;
    return nullptr;
}

void TGraphChart::showSeries(const QList<int> &tags)
{
    for (const Line &line : lines_) {
        const bool shown = tags.contains(line.input.tag());
        line.graph->setVisible(shown);
        // Adding a graph that is already in the legend has no effect, so repeated calls leave no
        // duplicates.
        if (shown)
            line.graph->addToLegend();
        else
            line.graph->removeFromLegend();
    }
    scaleValueAxes();
    updateMarks();
    replot();
}

// Passes true for data already sorted, which skips sorting: the points must be in ascending order
// of x. Neither scales nor redraws; that is left to the caller.
void TGraphChart::applyView()
{
    for (const Line &line : lines_) {
        const SeriesPoints &points = std::as_const(view_).points(line.input.tag());
        line.graph->setData(points.x, points.y, true);
    }
}

void TGraphChart::setFixedAxes(const FixedAxes &axes)
{
    // Takes effect at the next scaleValueAxes().
    fixed_ = axes;
}

void TGraphChart::showRange(const TimeRange &range)
{
    // The range change also moves the top axis and starts tiView_.
    xAxis->setRange(chartX(range.from), chartX(range.to));
}

// Gives each value axis its fixed range, or else the extent of its visible curves within the time
// shown. A default AxisRange stands for automatic scaling. An axis with no values to show keeps
// its range.
void TGraphChart::scaleValueAxes()
{
    const QCPRange shown = xAxis->range();
    for (auto [axis, fixed] : {std::pair{yAxis, fixed_.left}, std::pair{yAxis2, fixed_.right}}) {
        if (fixed != AxisRange{}) {
            axis->setRange(fixed.min, fixed.max);
            continue;
        }
        // Not the rows beyond the plot's edges that lead the lines in and out.
        std::optional<QCPRange> bounds;
        for (const Line &line : lines_) {
            if (!line.graph->visible() || line.graph->valueAxis() != axis)
                continue;
            bool found = false;
            const QCPRange values = line.graph->getValueRange(found, QCP::sdBoth, shown);
            if (found)
                bounds = bounds ? QCPRange(std::min(bounds->lower, values.lower),
                                           std::max(bounds->upper, values.upper))
                                : values;
        }
        if (!bounds)
            continue;
        // Centres the curve and keeps the axis' current span: a constant 20 on an axis spanning 10
        // gives 15 to 25.
        if (bounds->size() == 0) // a flat curve in the middle, as the axis scales it
            *bounds = QCPRange(bounds->lower - axis->range().size() / 2,
                               bounds->lower + axis->range().size() / 2);
        axis->setRange(*bounds);
    }
}

int TGraphChart::plotColumns()
{
    // A size given just before may not have reached the plot's layout yet.
    setViewport(rect());
    // Also emits afterLayout, so label room, event axis and arrows are settled before the width is
    // read.
    updateLayout();
    // At least 1, even while the plot has no width.
    return std::max(1, axisRect()->width());
}

PlotWindow TGraphChart::plotWindow()
{
    plotColumns();
    return laidOutWindow();
}

// Reads the window as last laid out; plotWindow() brings the layout up to date first.
PlotWindow TGraphChart::laidOutWindow() const
{
    return {xAxis->range().lower, xAxis->range().upper, std::max(1, axisRect()->width())};
}

void TGraphChart::keepLabelRoom()
{
    QMargins minimum = axisRect()->minimumMargins();
    // While the event axis is shown, its place() governs the left margin, and the value found
    // there is kept so that the two do not overwrite each other.
    const QMargins wanted(eventAxis_->visible() ? minimum.left() : valueLabelRoom(*yAxis), 1,
                          valueLabelRoom(*yAxis2), 1);
    // Laying out again is needed only when the room really changes.
    if (minimum != wanted) {
        axisRect()->setMinimumMargins(wanted);
        plotLayout()->update(QCPLayoutElement::upMargins);
        plotLayout()->update(QCPLayoutElement::upLayout);
    }
}

void TGraphChart::clearEventBars()
{
    for (QCPAbstractItem *item : eventItems_)
        removeItem(item);
    eventItems_.clear();
    eventAxis_->setVisible(false);
    // The next layout restores the room for the value labels through keepLabelRoom().
    axisRect()->setMinimumMargins(QMargins(1, 1, 1, 1));
}

void TGraphChart::showEventBars(const QList<EventBar> &bars)
{
    clearEventBars();
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (const EventBar &bar : bars) {
        auto *rect = new QCPItemRect(this);
        rect->setClipToAxisRect(true);
        // Times follow the bottom axis and rows the event axis, so scaling the value axes leaves
        // the bars where they are.
        for (QCPItemPosition *corner : {rect->topLeft, rect->bottomRight})
            corner->setAxes(xAxis, eventAxis_);
        // A bar in row 2 reaches from 1.65 to 2.35, which leaves a gap of 0.3 to the next row.
        rect->topLeft->setCoords(chartX(bar.start), bar.row + 0.35);
        rect->bottomRight->setCoords(chartX(bar.end), bar.row - 0.35);
        rect->setBrush(bar.colour);
        rect->setPen(QPen(bar.colour.darker(130)));
        eventItems_.push_back(rect);
        ticker->addTick(bar.row, bar.label);
    }
    eventAxis_->setTicker(ticker);
    if (const auto fixed = eventAxisRange(bars))
        eventAxis_->setRange(fixed->min, fixed->max);
    else
        eventAxis_->setRange(0, bars.isEmpty() ? 1 : bars.last().row + 1);
    eventAxis_->setVisible(true);
    // A starting margin; place() widens it in the next layout if the labels need more.
    axisRect()->setMinimumMargins(QMargins(TEventAxis::minimumMargin, 1, 1, 1));
}

QCPAxis *TGraphChart::eventAxis() const
{
    return eventAxis_;
}

void TGraphChart::showComments(bool on)
{
    commentsShown_ = on;
    rebuildCommentMarks();
    replot();
}

// Marks exist for visible graphs only, so this has to run again whenever visibility or points
// change. removeItem() also deletes the item, so the list is emptied right after.
void TGraphChart::rebuildCommentMarks()
{
    for (QCPItemText *item : commentItems_)
        removeItem(item);
    commentItems_.clear();
    if (!commentsShown_)
        return;
    for (const Line &line : lines_) {
        QCPGraph *graph = line.graph;
        if (!graph->visible())
            continue;
        for (const CommentMark &comment :
             charts::commentMarks(std::as_const(view_).points(line.input.tag()))) {
            auto *mark = new QCPItemText(this);
            // Tied to the graph's own axes, the mark stays at its point while the chart is dragged
            // or zoomed.
            mark->position->setAxes(graph->keyAxis(), graph->valueAxis());
            mark->position->setCoords(comment.x, comment.y);
            mark->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            mark->setText(comment.text); // always drawn as plain text
            mark->setPen(graph->pen());
            mark->setBrush(Qt::white);
            mark->setPadding(QMargins(2, 1, 2, 1));
            commentItems_.push_back(mark);
        }
    }
}

QStringList TGraphChart::commentMarks() const
{
    QStringList texts;
    for (const QCPItemText *item : commentItems_)
        texts << item->text();
    return texts;
}

void TGraphChart::showValues(bool on)
{
    valuesShown_ = on;
    cursor_->setVisible(on);
    if (!on) {
        annotation_->setVisible(false);
        // moveCursor() appends values to the legend names; this puts the plain titles back.
        for (const Line &line : lines_)
            line.graph->setName(line.input.title());
    }
    updateCursorMarks();
    replot();
}

void TGraphChart::moveCursor(double x, const QPointF &pixel, const QString &annotation)
{
    // Remembered so that updateCursorMarks() can place the circles again when other series are
    // shown.
    xval_ = x;
    // The line is endless, so two points with the same x suffice to make it vertical.
    cursor_->point1->setCoords(x, 0);
    cursor_->point2->setCoords(x, 1);
    const QLocale locale;
    for (const Line &line : lines_) {
        if (!line.graph->visible())
            continue;
        const double value = cursorValue(line.input.tag(), x);
        // The legend doubles as the readout: the title is followed by the value with two decimals.
        line.graph->setName(line.input.title() + QStringLiteral("  ") +
                            locale.toString(value, 'f', 2));
    }
    // Outside the visible range, or where x is no valid time, the annotation is hidden and keeps
    // its last text.
    const bool inside = timeOfChartX(x).isValid() && xAxis->range().contains(x);
    annotation_->setVisible(inside && valuesShown_);
    if (inside) {
        annotation_->setText(annotation);
        const double fromLeft = pixel.x() - rect().left();
        // From 200 pixels on, the text goes to the left of the mouse, where it has room: at 250 it
        // ends at 245, while at 100 it starts at 105.
        if (fromLeft >= 200) {
            annotation_->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
            annotation_->position->setCoords(pixel.x() - 5, pixel.y() + 5);
        } else {
            annotation_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
            annotation_->position->setCoords(pixel.x() + 5, pixel.y() + 5);
        }
    }
    updateCursorMarks();
    // Queued, so that several mouse moves in quick succession share one redraw.
    replot(QCustomPlot::rpQueuedReplot);
}

bool TGraphChart::annotationVisible() const
{
    return annotation_->visible();
}

QString TGraphChart::annotationText() const
{
    return annotation_->text();
}

void TGraphChart::updateMarks()
{
    rebuildCommentMarks();
    updateCursorMarks();
}

// Replaces all circles with new ones at xval_, one per visible graph, or leaves none while values
// are off.
void TGraphChart::updateCursorMarks()
{
    for (QCPItemTracer *mark : cursorMarks_)
        removeItem(mark);
    cursorMarks_.clear();
    if (!valuesShown_)
        return;
    for (const Line &line : lines_) {
        QCPGraph *graph = line.graph;
        if (!graph->visible())
            continue;
        auto *mark = new QCPItemTracer(this);
        mark->setStyle(QCPItemTracer::tsCircle);
        mark->setSize(8);
        mark->setPen(QPen(line.input.colour));
        mark->setBrush(line.input.colour);
        mark->position->setAxes(graph->keyAxis(), graph->valueAxis());
        mark->position->setCoords(xval_, cursorValue(line.input.tag(), xval_));
        cursorMarks_.push_back(mark);
    }
}

double TGraphChart::cursorValue(int tag, double x)
{
    // Errors under the cursor are ignored: the value reads 0.
    try {
        // The visible range goes along with the query, so the value is looked up for the window on
        // screen.
        const QCPRange shown = xAxis->range();
        return view_.valueAt(tag, x, shown.lower, shown.upper);
    } catch (const std::exception &) {
        return 0;
    }
}

void TGraphChart::showEvent(QShowEvent *event)
{
    QCustomPlot::showEvent(event);
    // Lays the chart out at the size it is shown with, which in turn starts tiView_.
    replot();
}

} // namespace desktop
