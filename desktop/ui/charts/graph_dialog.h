#pragma once

#include "desktop/core/charts/chart_data.h"
#include "desktop/core/charts/chart_view.h"
#include "desktop/core/charts/comment_edit.h"
#include "desktop/core/charts/graph_placement.h"
#include "desktop/core/charts/series_list.h"
#include "desktop/ui/charts/chart_questions.h"
#include "platform/firebird/database.h"

#include <QDialog>
#include <QSettings>
#include <memory>

class QCheckBox;
class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace desktop {

class TAutoRefresh;
class TChoiceList;
class TGraphChart;

// "Grafik": the stored values of the active inputs as time curves, with value cursor,
// comments, come and go events as bars, paging, automatic refresh and printing.
class TdlgGraph : public QDialog
{
    Q_OBJECT

public:
    // settings keeps the choice and the placement ("dlgGraph" group).
    TdlgGraph(fb::Database &database, TChartQuestions &questions,
              std::unique_ptr<QSettings> settings, QWidget *parent = nullptr);
    ~TdlgGraph() override;

    void btnRefreshClick();
    void pageLeft();
    void pageRight();
    void setRange(const charts::TimeRange &range);
    charts::TimeRange range() const;
    // Ticks exactly the entries of these tags.
    void setChoice(const QList<int> &tags);
    QList<int> choice() const;

    // The value cursor moved to time x at the pixel position.
    void ChartTool1Change(double x, const QPointF &pixel);
    // A right click on point index of the series (while comments are shown).
    void ChartClickSeries(QCPGraph *series, int index);
    // Prints into a PDF file without the preview.
    bool printToPdf(const QString &file);
    void btnDruckenClick();

    // For tests and the main window.
    QCustomPlot &chart() const;
    // Asked before the window has its place, the points are read at the plot's present width.
    QCPGraph *series(int tag);
    bool noDataNoticeVisible() const;
    QCheckBox &cbShowValues() const { return *cbShowValues_; }
    QCheckBox &cbComment() const { return *cbComment_; }
    QCheckBox &cbSensors() const { return *cbSensors_; }
    QCPAxis *eventAxis() const;
    int eventBarCount() const;
    // Texts of the comment marks shown, in order.
    QStringList commentMarks() const;
    bool annotationVisible() const;
    QString annotationText() const;
    const charts::ChartView &view() const { return view_; }
    // The last refresh's read time.
    qint64 lastLoadMs() const { return lastLoadMs_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void showTitle(const charts::TimeRange &range);
    // The refresh of the opening, once the window has its place and the plot its width.
    void firstRefresh();
    void CheckSeries();
    void tiStartupTimer();
    void ccbChooseValuesChange();
    void cbCommentClick();
    // The points of what the plot shows, read unless what is loaded draws them; with the
    // value axes scaled to them when asked.
    void showView(bool scaleAxes);

    charts::ChartData data_;
    TChartQuestions &questions_;
    charts::GraphPlacementStore placement_;
    charts::ChartView view_;
    charts::CommentEditor comments_;
    charts::SeriesList series_;

    TChoiceList *ccbChooseValues_ = nullptr;
    QDateTimeEdit *deFrom_ = nullptr;
    QDateTimeEdit *deTo_ = nullptr;
    QPushButton *btnRefresh_ = nullptr;
    QCheckBox *cbShowValues_ = nullptr;
    QCheckBox *cbComment_ = nullptr;
    QCheckBox *cbSensors_ = nullptr;
    QLabel *lblNoData_ = nullptr;
    TGraphChart *chart_ = nullptr;
    TAutoRefresh *autoRefresh_ = nullptr;
    bool startupDone_ = false;
    bool firstRefreshDue_ = true;
    qint64 lastLoadMs_ = 0;
};

} // namespace desktop
