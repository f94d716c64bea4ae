#pragma once

#include "desktop/core/charts/chart_data.h"
#include "desktop/core/charts/chart_view.h"
#include "platform/firebird/database.h"

#include <QDialog>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCPItemTracer;
class QCPAbstractItem;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;
class QToolButton;

namespace desktop {

class TEventAxis;

// The questions the chart asks about comments, behind an interface so that tests answer.
class TChartQuestions
{
public:
    virtual ~TChartQuestions() = default;
    virtual bool confirm(QWidget *parent, const QString &text) = 0;
    // Nothing when cancelled.
    virtual std::optional<QString> askText(QWidget *parent, const QString &caption,
                                           const QString &prompt, int maxLength) = 0;
    virtual void error(QWidget *parent, const QString &text) = 0;
};

// Boxes on the screen.
class TScreenChartQuestions final : public TChartQuestions
{
public:
    bool confirm(QWidget *parent, const QString &text) override;
    std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &prompt,
                                   int maxLength) override;
    void error(QWidget *parent, const QString &text) override;
};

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

    // One line series per charted input.
    struct RSeries
    {
        int AID = 0;
        std::array<QCPGraph *, 8> LineSeries{};
        std::array<bool, 8> AxisLeft{};
        std::array<double, 8> AxisMin{};
        std::array<double, 8> AxisMax{};
    };

    void btnRefreshClick();
    void pageLeft();
    void pageRight();
    void zoomReset();
    void setRange(const charts::TimeRange &range);
    charts::TimeRange range() const;
    // Ticks exactly the entries of these tags.
    void setChoice(const QList<int> &tags);
    QList<int> choice() const;

    // The value cursor moved to time x at the pixel position.
    void ChartTool1Change(double x, const QPointF &pixel);
    // A right click on point index of the series (while comments are shown).
    void ChartClickSeries(QCPGraph *series, int index);
    // The report page into the printer; the title on top, the chart below, the footer.
    void printTo(QPrinter &printer);
    // Prints into a PDF file without the preview.
    bool printToPdf(const QString &file);
    void btnDruckenClick();

    // For tests and the main window.
    QCustomPlot &chart() const { return *chart_; }
    QCPGraph *series(int tag) const;
    const std::vector<RSeries> &SeriesList() const { return SeriesList_; }
    bool noDataNoticeVisible() const;
    QCheckBox &cbShowValues() const { return *cbShowValues_; }
    QCheckBox &cbComment() const { return *cbComment_; }
    QCheckBox &cbSensors() const { return *cbSensors_; }
    QCheckBox &cbAutomaticRefresh() const { return *cbAutomaticRefresh_; }
    QCPAxis *eventAxis() const;
    int eventBarCount() const { return int(eventItems_.size()); }
    // Texts of the comment marks shown, in order.
    QStringList commentMarks() const;
    double xval() const { return xval_; }
    bool annotationVisible() const;
    QString annotationText() const;
    const charts::ChartView &view() const { return view_; }
    // The last refresh's read and draw times.
    qint64 lastLoadMs() const { return lastLoadMs_; }
    qint64 lastDrawMs() const { return lastDrawMs_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void CheckSeries();
    void FillCheckBoxList();
    void restoreNormalPlacement();
    void tiStartupTimer();
    void ccbChooseValuesChange();
    void cbRefreshingTimeChanged();
    void cbAutomaticRefreshChange();
    void tiDataRefreshTimer();
    void cbShowValuesChange();
    void cbCommentClick();
    void buildEventBars();
    void clearEventBars();
    void buildLeftAxisArrows();
    void placeLeftAxisArrows();
    void rebuildCommentMarks();
    void scaleValueAxes();
    void restoreLegendTitles();
    void updateCursorMarks();
    void storeChoiceAndPlacement();
    void applyView();
    void reloadView();
    int plotColumns(double lower, double upper) const;
    double cursorValue(int tag, double x);
    RSeries *seriesOf(int deviceId);
    const charts::ChartInput *inputOf(int tag) const;

    fb::Database &database_;
    charts::ChartData data_;
    TChartQuestions &questions_;
    std::unique_ptr<QSettings> settings_;

    QListWidget *ccbChooseValues_ = nullptr;
    QDateTimeEdit *deFrom_ = nullptr;
    QDateTimeEdit *deTo_ = nullptr;
    QPushButton *btnRefresh_ = nullptr;
    QCheckBox *cbShowValues_ = nullptr;
    QCheckBox *cbComment_ = nullptr;
    QCheckBox *cbSensors_ = nullptr;
    QCheckBox *cbAutomaticRefresh_ = nullptr;
    QDoubleSpinBox *seInterval_ = nullptr;
    QLabel *lblMin_ = nullptr;
    QComboBox *cbRefreshingTime_ = nullptr;
    QLabel *lblNoData_ = nullptr;
    QCustomPlot *chart_ = nullptr;
    TEventAxis *eventAxis_ = nullptr;
    QToolButton *btnLeftAxisUp_ = nullptr;
    QToolButton *btnLeftAxisDown_ = nullptr;
    QCPItemStraightLine *cursor_ = nullptr;
    QCPItemText *annotation_ = nullptr;
    std::vector<QCPItemTracer *> cursorMarks_;
    std::vector<QCPAbstractItem *> eventItems_;
    std::vector<QCPItemText *> commentItems_;

    QList<charts::ChartInput> inputs_;
    std::vector<RSeries> SeriesList_;
    // Points of every series as loaded, by tag: the chart's own copy is what is drawn.
    charts::ChartView view_;
    charts::AxisRange leftFixed_;
    charts::AxisRange rightFixed_;
    double xval_ = 0;
    std::optional<QPointF> rightPressAt_;
    bool Update_ = false;
    bool startupDone_ = false;
    qint64 lastLoadMs_ = 0;
    qint64 lastDrawMs_ = 0;
    QTimer tiStartup_;
    QTimer tiDataRefresh_;
    // After a zoom, a scroll or a resize: the points of what is shown.
    QTimer tiView_;
};

} // namespace desktop
