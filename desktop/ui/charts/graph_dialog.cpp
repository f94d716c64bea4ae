#include "desktop/ui/charts/graph_dialog.h"

#include "desktop/core/charts/chart_time.h"
#include "desktop/core/options/fit_to_screen.h"
#include "desktop/ui/charts/auto_refresh.h"
#include "desktop/ui/charts/chart_report.h"
#include "desktop/ui/charts/choice_list.h"
#include "desktop/ui/charts/graph_chart.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace desktop {

using namespace charts;

namespace {

constexpr int startupMs = 100;

// The report page into the printer: the title on top, the chart below, the footer; then the
// screen's layout again.
void printGraph(QCustomPlot &chart, QPrinter &printer)
{
    printChartReport(chart, printer, QStringLiteral("VeriDane Werte"),
                     TdlgGraph::tr("Aufgezeichnete Werte der Veridane-Geräte"));
    chart.replot();
}

// Unticks "Werte Anzeigen" for the printout and ticks it again afterwards.
class ValuesHiddenForPrinting
{
public:
    explicit ValuesHiddenForPrinting(QCheckBox &box)
        : box_(box)
        , was_(box.isChecked())
    {
        box_.setChecked(false);
    }
    ~ValuesHiddenForPrinting() { box_.setChecked(was_); }
    ValuesHiddenForPrinting(const ValuesHiddenForPrinting &) = delete;
    ValuesHiddenForPrinting &operator=(const ValuesHiddenForPrinting &) = delete;

private:
    QCheckBox &box_;
    bool was_;
};

} // namespace

TdlgGraph::TdlgGraph(fb::Database &database, TChartQuestions &questions,
                     std::unique_ptr<QSettings> settings, QWidget *parent)
    : QDialog(parent)
    , data_(database)
    , questions_(questions)
    , placement_(std::move(settings))
    , view_(data_)
    , comments_(data_, view_)
{
    setObjectName(QStringLiteral("dlgGraph"));
    setWindowTitle(tr("Grafik"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // Opening: presets without a refresh, the initial range, the series, the choice, a refresh.
    buildControls();
    setRange(initialRange(QDateTime::currentDateTime()));
    CheckSeries();
    ccbChooseValues_->FillCheckBoxList(series_.inputs());
    // Before the window is shown: a shown maximised window given its normal geometry keeps
    // its content at that size under some window managers (openbox), in the top-left corner.
    if (const auto stored = placement_.load(); stored && !stored->geometry.isEmpty())
        restoreGeometry(stored->geometry);
    // The refresh waits for the window's place (the caller's size, maximised, the start-up's
    // placement): read before, the range would be read again at the width of the plot shown.
    showTitle(range());
    lblNoData_->setVisible(false);
    chart_->setFixedAxes(series_.fixedAxes());
    chart_->showRange(range());
    QTimer::singleShot(startupMs, this, &TdlgGraph::tiStartupTimer);
}

TdlgGraph::~TdlgGraph()
{
    if (startupDone_)
        placement_.store({choice(), isMaximized(), saveGeometry()});
}

void TdlgGraph::buildControls()
{
    auto *top = new QGridLayout;
    ccbChooseValues_ = new TChoiceList(this);
    connect(ccbChooseValues_, &QListWidget::itemChanged, this, &TdlgGraph::ccbChooseValuesChange);
    top->addWidget(ccbChooseValues_, 0, 0, 2, 1);

    deFrom_ = new QDateTimeEdit(this);
    deTo_ = new QDateTimeEdit(this);
    for (QDateTimeEdit *edit : {deFrom_, deTo_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(dateTimeFormat());
    }
    top->addWidget(new QLabel(tr("Von:"), this), 0, 1);
    top->addWidget(deFrom_, 0, 2);
    top->addWidget(new QLabel(tr("Bis:"), this), 1, 1);
    top->addWidget(deTo_, 1, 2);

    btnRefresh_ = new QPushButton(tr("Aktualisieren"), this);
    connect(btnRefresh_, &QPushButton::clicked, this, &TdlgGraph::btnRefreshClick);
    auto *left = new QPushButton(QStringLiteral("<"), this);
    left->setToolTip(tr("Eine Seite nach links verschieben"));
    connect(left, &QPushButton::clicked, this, &TdlgGraph::pageLeft);
    auto *right = new QPushButton(QStringLiteral(">"), this);
    right->setToolTip(tr("Eine Seite nach rechts verschieben"));
    connect(right, &QPushButton::clicked, this, &TdlgGraph::pageRight);
    auto *hundred = new QPushButton(QStringLiteral("100%"), this);
    hundred->setObjectName(QStringLiteral("btnZoomReset"));
    auto *print = new QPushButton(tr("&Drucken"), this);
    connect(print, &QPushButton::clicked, this, &TdlgGraph::btnDruckenClick);
    top->addWidget(btnRefresh_, 0, 3);
    auto *paging = new QHBoxLayout;
    paging->addWidget(left);
    paging->addWidget(hundred);
    paging->addWidget(right);
    top->addLayout(paging, 1, 3);

    cbShowValues_ = new QCheckBox(tr("Werte Anzeigen"), this);
    cbComment_ = new QCheckBox(tr("Kommentare"), this);
    cbSensors_ = new QCheckBox(tr("Sensorlogging"), this);
    auto *automatic = new QCheckBox(tr("Automatische Aktualisierung"), this);
    connect(cbComment_, &QCheckBox::toggled, this, &TdlgGraph::cbCommentClick);
    connect(cbSensors_, &QCheckBox::toggled, this, &TdlgGraph::btnRefreshClick);
    top->addWidget(cbShowValues_, 0, 4);
    top->addWidget(cbComment_, 1, 4);
    top->addWidget(cbSensors_, 0, 5);
    top->addWidget(automatic, 1, 5);

    auto *interval = new QDoubleSpinBox(this);
    interval->setDecimals(1);
    interval->setMinimum(0.1);
    interval->setMaximum(1440);
    interval->setSingleStep(0.1);
    interval->setValue(1.0);
    auto *minutes = new QLabel(tr("Min."), this);
    auto *presets = new QComboBox(this);
    auto *automaticFields = new QHBoxLayout;
    automaticFields->addWidget(interval);
    automaticFields->addWidget(minutes);
    automaticFields->addWidget(presets);
    top->addLayout(automaticFields, 1, 6);
    top->addWidget(print, 0, 7);
    for (QWidget *w : {static_cast<QWidget *>(interval), static_cast<QWidget *>(minutes),
                       static_cast<QWidget *>(presets)})
        w->setVisible(false);
    top->setColumnStretch(8, 1);
    autoRefresh_ = new TAutoRefresh(
        {automatic, interval, presets, {interval, minutes, presets}, {btnRefresh_, deFrom_, deTo_}},
        this);
    connect(autoRefresh_, &TAutoRefresh::rangeDue, this, [this](const TimeRange &due) {
        setRange(due);
        btnRefreshClick();
    });

    lblNoData_ = new QLabel(tr("für den gewählten Zeitraum sind keine Daten vorhanden!"), this);
    lblNoData_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

    chart_ = new TGraphChart(view_, this);
    connect(cbShowValues_, &QCheckBox::toggled, chart_, &TGraphChart::showValues);
    connect(chart_, &TGraphChart::cursorMoved, this, &TdlgGraph::ChartTool1Change);
    connect(chart_, &TGraphChart::pointClicked, this, &TdlgGraph::ChartClickSeries);
    // After a zoom, a scroll or a resize.
    connect(chart_, &TGraphChart::viewSettled, this, [this] { showView(false); });
    // "100%": the zoom and the scroll undone, the value axes scaled to the whole range.
    connect(hundred, &QPushButton::clicked, chart_, [this] {
        chart_->showRange(range());
        showView(true);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblNoData_);
    layout->addWidget(chart_, 1);
}

void TdlgGraph::CheckSeries()
{
    try {
        series_ = SeriesList(data_.loadInputs());
    } catch (const std::exception &e) {
        questions_.error(this, QString::fromUtf8(e.what()));
    }
    chart_->addSeries(series_);
}

void TdlgGraph::tiStartupTimer()
{
    if (const std::optional<GraphPlacement> stored = placement_.load()) {
        setChoice(stored->choice);
        if (stored->maximised) {
            if (!isMaximized())
                setWindowState(windowState() | Qt::WindowMaximized);
        } else if (!stored->geometry.isEmpty()) {
            restoreGeometry(stored->geometry);
        }
    }
    if (!(windowState() & Qt::WindowMaximized)) {
        if (const QScreen *screen = this->screen())
            setGeometry(FitToScreen(geometry(), screen->availableGeometry()));
    }
    if (choice().isEmpty() && ccbChooseValues_->count() > 0)
        ccbChooseValues_->item(0)->setCheckState(Qt::Checked);
    startupDone_ = true;
    // The refresh waits for the plot to come to rest at the window's new place, which reaches
    // the widgets with the window's next resize, and with the curves in the legend (an empty
    // legend leaves the plot a fraction of its width): read before, the range would be read
    // again at the width of the plot shown.
    chart_->replot();
}

void TdlgGraph::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown after the start-up: once the layout of the shown window has been applied.
    if (startupDone_ && firstRefreshDue_)
        QTimer::singleShot(0, this, &TdlgGraph::firstRefresh);
}

void TdlgGraph::firstRefresh()
{
    if (firstRefreshDue_)
        btnRefreshClick();
}

void TdlgGraph::setChoice(const QList<int> &tags)
{
    ccbChooseValues_->setChoice(tags);
}

QList<int> TdlgGraph::choice() const
{
    return ccbChooseValues_->choice();
}

void TdlgGraph::ccbChooseValuesChange()
{
    chart_->showSeries(choice());
}

QCustomPlot &TdlgGraph::chart() const
{
    return *chart_;
}

QCPGraph *TdlgGraph::series(int tag)
{
    firstRefresh();
    return chart_->series(tag);
}

void TdlgGraph::setRange(const TimeRange &range)
{
    deFrom_->setDateTime(range.from);
    deTo_->setDateTime(range.to);
}

TimeRange TdlgGraph::range() const
{
    return {deFrom_->dateTime(), deTo_->dateTime()};
}

bool TdlgGraph::noDataNoticeVisible() const
{
    return !lblNoData_->isHidden();
}

void TdlgGraph::showTitle(const TimeRange &range)
{
    setWindowTitle(tr("Grafik vom ") + dateTimeText(range.from) + QStringLiteral("  -  ") +
                   dateTimeText(range.to));
}

void TdlgGraph::btnRefreshClick()
{
    firstRefreshDue_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TimeRange r = range();
    showTitle(r);
    // The notice is set once: each change of what the window shows lays it out again.
    bool noData = true;
    try {
        // The event axis first: it takes room from the plot.
        if (cbSensors_->isChecked()) {
            chart_->showEventBars(
                buildEventBars(data_.loadEvents(r), r, QDateTime::currentDateTime()));
        } else {
            chart_->clearEventBars();
        }
        chart_->setFixedAxes(series_.fixedAxes());
        chart_->showRange(r);
        // What the screen can show of the range: every row, or per pixel column what every
        // row would draw there.
        QElapsedTimer clock;
        clock.start();
        noData = view_.load(series_.devices(), r, chart_->plotWindow()) == 0;
        lastLoadMs_ = clock.elapsed();
        lblNoData_->setVisible(noData);
        chart_->applyView();
        chart_->scaleValueAxes();
        chart_->updateMarks();
    } catch (const std::exception &e) {
        lblNoData_->setVisible(noData);
        QApplication::restoreOverrideCursor();
        questions_.error(this, QString::fromUtf8(e.what()));
        return;
    }
    chart_->replot();
    QApplication::restoreOverrideCursor();
}

void TdlgGraph::showView(bool scaleAxes)
{
    if (firstRefreshDue_) {
        if (startupDone_ && isVisible())
            firstRefresh();
        return;
    }
    if (series_.entries().empty())
        return;
    // After a zoom or a scroll the plot is laid out already; laying it out again would wait
    // for rest once more.
    const PlotWindow window = scaleAxes ? chart_->plotWindow() : chart_->laidOutWindow();
    // Each drawing lays the chart out again, and each layout waits to come to rest: a view
    // that holds what is shown is left as it is.
    const bool covered = view_.covers(range(), window);
    if (covered && !scaleAxes)
        return;
    if (!covered) {
        try {
            view_.load(series_.devices(), range(), window);
        } catch (const std::exception &e) {
            questions_.error(this, QString::fromUtf8(e.what()));
            return;
        }
        chart_->applyView();
    }
    if (scaleAxes)
        chart_->scaleValueAxes();
    chart_->updateMarks();
    chart_->replot();
}

QCPAxis *TdlgGraph::eventAxis() const
{
    return chart_->eventAxis();
}

int TdlgGraph::eventBarCount() const
{
    return chart_->eventBarCount();
}

QStringList TdlgGraph::commentMarks() const
{
    return chart_->commentMarks();
}

bool TdlgGraph::annotationVisible() const
{
    return chart_->annotationVisible();
}

QString TdlgGraph::annotationText() const
{
    return chart_->annotationText();
}

void TdlgGraph::cbCommentClick()
{
    chart_->showComments(cbComment_->isChecked());
}

void TdlgGraph::ChartTool1Change(double x, const QPointF &pixel)
{
    chart_->moveCursor(x, pixel,
                       tr("Datum / Zeit:") + QLatin1Char('\n') + dateTimeText(timeOfChartX(x)));
}

void TdlgGraph::ChartClickSeries(QCPGraph *graph, int index)
{
    if (!graph || !cbComment_->isChecked())
        return;
    const QString noRow = tr("Zu diesem Zeitpunkt ist kein Wert gespeichert.");
    try {
        const std::optional<CommentTarget> target =
            comments_.target(graph->property("tag").toInt(), index);
        // The point may have gone to the instant of its row.
        chart_->applyView();
        if (!target)
            return;
        if (!target->existing.isEmpty()) {
            if (!questions_.confirm(this, tr("Wollen sie den bestehenden Kommentar \"%1\" "
                                             "wirklich entfernen?")
                                              .arg(target->existing)))
                return;
            if (!comments_.store(*target, QString()))
                throw std::runtime_error(noRow.toStdString());
        } else {
            const std::optional<QString> text = questions_.askText(
                this,
                tr("Einfügen am %1")
                    .arg(target->at.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"))),
                tr("Kommentar"), maxCommentLength);
            if (!text)
                return;
            if (!comments_.store(*target, *text))
                throw std::runtime_error(noRow.toStdString());
        }
    } catch (const std::exception &e) {
        questions_.error(this, QString::fromUtf8(e.what()));
        return;
    }
    chart_->showComments(true);
}

void TdlgGraph::pageLeft()
{
    setRange(charts::pageLeft(range()));
    btnRefreshClick();
}

void TdlgGraph::pageRight()
{
    setRange(charts::pageRight(range()));
    btnRefreshClick();
}

bool TdlgGraph::printToPdf(const QString &file)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    setUpReportPage(printer);
    {
        const ValuesHiddenForPrinting hidden(*cbShowValues_);
        printGraph(*chart_, printer);
    }
    return QFileInfo(file).size() > 0;
}

void TdlgGraph::btnDruckenClick()
{
    const ValuesHiddenForPrinting hidden(*cbShowValues_);
    QPrinter printer(QPrinter::HighResolution);
    setUpReportPage(printer);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { printGraph(*chart_, *target); });
    preview.exec();
}

} // namespace desktop
