#pragma once

#include "desktop/core/charts/chart_view.h"
#include "desktop/core/charts/series_list.h"
#include "desktop/ui/charts/axis_arrows.h"

#include <QPointF>
#include <QTimer>
#include <optional>
#include <qcustomplot.h>
#include <vector>

namespace desktop {

class TEventAxis;

// The chart of "Grafik": a curve per input on its value axis under the time axes, the come and
// go events as bars on an axis of their own, the users' comments over their points and the
// value cursor with its date annotation and a circle on each curve shown.
class TGraphChart final : public QCustomPlot
{
    Q_OBJECT

public:
    // The points come from view.
    TGraphChart(charts::ChartView &view, QWidget *parent);

    // A hidden line series per input.
    void addSeries(const charts::SeriesList &series);
    QCPGraph *series(int tag) const;
    // Shows the curves of exactly these tags, in the legend too; then draws.
    void showSeries(const QList<int> &tags);
    // The view's points into the curves.
    void applyView();
    // The value axes as the inputs fix them, for this and every later scaling.
    void setFixedAxes(const charts::FixedAxes &axes);
    // The time axis over the range.
    void showRange(const charts::TimeRange &range);
    // Each value axis fixed, or scaled to the curves shown over the time shown.
    void scaleValueAxes();
    // Pixel columns of the plot laid out at the widget's present size.
    int plotColumns();
    // The time axis at the pixel columns of the plot laid out at the widget's present size.
    charts::PlotWindow plotWindow();
    // The same at the plot's last layout.
    charts::PlotWindow laidOutWindow() const;

    void showEventBars(const QList<charts::EventBar> &bars);
    void clearEventBars();
    int eventBarCount() const { return int(eventItems_.size()); }
    QCPAxis *eventAxis() const;

    // "Kommentare" and "Werte Anzeigen" ticked or not; each draws.
    void showComments(bool on);
    void showValues(bool on);
    // The value cursor to time x at the mouse pixel: the curves' values into the legend, the
    // annotation text beside the mouse while x lies on the time axis.
    void moveCursor(double x, const QPointF &pixel, const QString &annotation);
    // The comment marks and the cursor's circles again, after the points changed.
    void updateMarks();
    // Texts of the comment marks shown, in order.
    QStringList commentMarks() const;
    bool annotationVisible() const;
    QString annotationText() const;

signals:
    // The mouse moved while the values are shown.
    void cursorMoved(double x, const QPointF &pixel);
    // A right click on point index of the series.
    void pointClicked(QCPGraph *series, int index);
    // A zoom, a scroll or a resize came to rest: the points of what is shown may be read.
    void viewSettled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Line
    {
        charts::ChartInput input;
        QCPGraph *graph = nullptr;
    };
    void buildCursor();
    // Keeps room for the value axes' labels beside the plot.
    void keepLabelRoom();
    void rebuildCommentMarks();
    void updateCursorMarks();
    double cursorValue(int tag, double x);

    charts::ChartView &view_;
    std::vector<Line> lines_;
    charts::FixedAxes fixed_;
    TEventAxis *eventAxis_ = nullptr;
    std::optional<TAxisArrows> leftArrows_;
    QCPItemStraightLine *cursor_ = nullptr;
    QCPItemText *annotation_ = nullptr;
    std::vector<QCPItemTracer *> cursorMarks_;
    std::vector<QCPAbstractItem *> eventItems_;
    std::vector<QCPItemText *> commentItems_;
    bool valuesShown_ = false;
    bool commentsShown_ = false;
    // The time under the value cursor.
    double xval_ = 0;
    std::optional<QPointF> rightPressAt_;
    // Waits for the end of a zoom, a scroll or a resize.
    QTimer tiView_;
};

} // namespace desktop
