#include "desktop/ui/charts/graph_dialog.h"

#include "desktop/core/charts/chart_time.h"
#include "desktop/ui/charts/chart_hit.h"
#include "desktop/ui/charts/chart_report.h"
#include "desktop/ui/charts/event_axis.h"
#include "desktop/ui/charts/local_time_ticker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <qcustomplot.h>
#include <utility>

namespace desktop {

using namespace charts;

namespace {

constexpr int tagRole = Qt::UserRole + 1;
constexpr int startupMs = 100;
constexpr int firstRefreshMs = 1000;
// Moved farther between press and release, a right click is no click.
constexpr int clickSlopPixels = 3;
// The left value axis' arrow buttons scroll it by a tenth of its range.
constexpr int axisArrowSize = 16;
constexpr double axisArrowStep = 0.1;

// Waits for the end of a zoom, a scroll or a resize before the points are read again.
constexpr int viewSettleMs = 150;

} // namespace

bool TScreenChartQuestions::confirm(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), text) ==
           QMessageBox::Yes;
}

std::optional<QString> TScreenChartQuestions::askText(QWidget *parent, const QString &caption,
                                                      const QString &prompt, int maxLength)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // The caption names the instant the comment goes to: the title bar shows all of it, with
    // room for the window manager's icon and buttons and a title font larger than ours. The
    // dialog takes its size from its layout: the field makes it wide.
    constexpr int titleBarRoom = 160;
    const int title = QFontMetrics(dialog.font()).horizontalAdvance(caption) * 5 / 4;
    if (auto *edit = dialog.findChild<QLineEdit *>()) {
        edit->setMaxLength(maxLength);
        edit->setMinimumWidth(title + titleBarRoom);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void TScreenChartQuestions::error(QWidget *parent, const QString &text)
{
    QApplication::beep();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

TdlgGraph::TdlgGraph(fb::Database &database, TChartQuestions &questions,
                     std::unique_ptr<QSettings> settings, QWidget *parent)
    : QDialog(parent)
    , database_(database)
    , data_(database)
    , questions_(questions)
    , settings_(std::move(settings))
    , view_(data_)
{
    setObjectName(QStringLiteral("dlgGraph"));
    setWindowTitle(tr("Grafik"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    buildControls();

    // Opening: presets without a refresh, the initial range, the series, the choice, a refresh.
    Update_ = true;
    cbRefreshingTime_->addItems(rangePresetTexts());
    cbRefreshingTime_->setCurrentIndex(1);
    Update_ = false;
    setRange(initialRange(QDateTime::currentDateTime()));
    try {
        CheckSeries();
    } catch (const std::exception &e) {
        questions_.error(this, QString::fromUtf8(e.what()));
    }
    FillCheckBoxList();
    restoreNormalPlacement();
    btnRefreshClick();

    tiStartup_.setSingleShot(true);
    tiStartup_.setInterval(startupMs);
    connect(&tiStartup_, &QTimer::timeout, this, &TdlgGraph::tiStartupTimer);
    tiStartup_.start();
    tiDataRefresh_.setSingleShot(true);
    connect(&tiDataRefresh_, &QTimer::timeout, this, &TdlgGraph::tiDataRefreshTimer);
    tiView_.setSingleShot(true);
    tiView_.setInterval(viewSettleMs);
    connect(&tiView_, &QTimer::timeout, this, &TdlgGraph::reloadView);
    connect(chart_->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), &tiView_,
            qOverload<>(&QTimer::start));
    connect(chart_, &QCustomPlot::afterLayout, &tiView_, qOverload<>(&QTimer::start));
}

TdlgGraph::~TdlgGraph()
{
    storeChoiceAndPlacement();
}

void TdlgGraph::buildControls()
{
    auto *top = new QGridLayout;
    ccbChooseValues_ = new QListWidget(this);
    ccbChooseValues_->setObjectName(QStringLiteral("ccbChooseValues"));
    ccbChooseValues_->setMaximumHeight(90);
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
    connect(hundred, &QPushButton::clicked, this, &TdlgGraph::zoomReset);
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
    cbAutomaticRefresh_ = new QCheckBox(tr("Automatische Aktualisierung"), this);
    connect(cbShowValues_, &QCheckBox::toggled, this, &TdlgGraph::cbShowValuesChange);
    connect(cbComment_, &QCheckBox::toggled, this, &TdlgGraph::cbCommentClick);
    connect(cbSensors_, &QCheckBox::toggled, this, &TdlgGraph::btnRefreshClick);
    connect(cbAutomaticRefresh_, &QCheckBox::toggled, this, &TdlgGraph::cbAutomaticRefreshChange);
    top->addWidget(cbShowValues_, 0, 4);
    top->addWidget(cbComment_, 1, 4);
    top->addWidget(cbSensors_, 0, 5);
    top->addWidget(cbAutomaticRefresh_, 1, 5);

    seInterval_ = new QDoubleSpinBox(this);
    seInterval_->setDecimals(1);
    seInterval_->setMinimum(0.1);
    seInterval_->setMaximum(1440);
    seInterval_->setSingleStep(0.1);
    seInterval_->setValue(1.0);
    lblMin_ = new QLabel(tr("Min."), this);
    cbRefreshingTime_ = new QComboBox(this);
    connect(cbRefreshingTime_, &QComboBox::currentIndexChanged, this,
            &TdlgGraph::cbRefreshingTimeChanged);
    auto *automatic = new QHBoxLayout;
    automatic->addWidget(seInterval_);
    automatic->addWidget(lblMin_);
    automatic->addWidget(cbRefreshingTime_);
    top->addLayout(automatic, 1, 6);
    top->addWidget(print, 0, 7);
    for (QWidget *w : {static_cast<QWidget *>(seInterval_), static_cast<QWidget *>(lblMin_),
                       static_cast<QWidget *>(cbRefreshingTime_)})
        w->setVisible(false);
    top->setColumnStretch(8, 1);

    lblNoData_ = new QLabel(tr("für den gewählten Zeitraum sind keine Daten vorhanden!"), this);
    lblNoData_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

    chart_ = new QCustomPlot(this);
    chart_->setObjectName(QStringLiteral("Chart"));
    chart_->setMinimumSize(400, 300);
    chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    chart_->axisRect()->setRangeDragAxes(chart_->xAxis, chart_->yAxis);
    chart_->axisRect()->setRangeZoomAxes(chart_->xAxis, nullptr);
    auto bottom = QSharedPointer<TLocalTimeTicker>::create();
    bottom->setDateTimeFormat(QStringLiteral("hh:mm"));
    chart_->xAxis->setTicker(bottom);
    auto topTicker = QSharedPointer<TLocalTimeTicker>::create();
    topTicker->setDateTimeFormat(QStringLiteral("dd.MM.yy"));
    chart_->xAxis2->setTicker(topTicker);
    chart_->xAxis2->setVisible(true);
    chart_->yAxis2->setVisible(true);
    chart_->yAxis2->setTickLabels(true);
    connect(chart_->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), chart_->xAxis2,
            qOverload<const QCPRange &>(&QCPAxis::setRange));

    eventAxis_ = new TEventAxis(chart_->axisRect());
    chart_->axisRect()->addAxis(QCPAxis::atLeft, eventAxis_);
    eventAxis_->grid()->setVisible(false);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    eventAxis_->setTickLabelFont(small);
    eventAxis_->setVisible(false);

    buildLeftAxisArrows();
    connect(chart_, &QCustomPlot::afterLayout, this, [this] {
        eventAxis_->place();
        placeLeftAxisArrows();
    });

    chart_->legend->setVisible(true);
    chart_->axisRect()->insetLayout()->take(chart_->legend);
    chart_->plotLayout()->addElement(1, 0, chart_->legend);
    chart_->legend->setFillOrder(QCPLegend::foColumnsFirst);
    chart_->legend->setWrap(4);
    chart_->plotLayout()->setRowStretchFactor(1, 0.001);

    cursor_ = new QCPItemStraightLine(chart_);
    cursor_->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    cursor_->setVisible(false);
    annotation_ = new QCPItemText(chart_);
    annotation_->position->setType(QCPItemPosition::ptAbsolute);
    annotation_->setClipToAxisRect(false);
    annotation_->setPadding(QMargins(4, 2, 4, 2));
    annotation_->setBrush(QColor(255, 255, 225));
    annotation_->setPen(QPen(Qt::darkGray));
    annotation_->setTextAlignment(Qt::AlignLeft);
    annotation_->setVisible(false);

    connect(chart_, &QCustomPlot::mouseMove, this, [this](QMouseEvent *event) {
        if (cbShowValues_->isChecked())
            ChartTool1Change(chart_->xAxis->pixelToCoord(event->position().x()), event->position());
    });
    // A right click on a point: press and release at the same place.
    connect(chart_, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) {
        if (event->button() == Qt::RightButton)
            rightPressAt_ = event->position();
    });
    connect(chart_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *event) {
        if (event->button() != Qt::RightButton || !rightPressAt_)
            return;
        const QPointF pressedAt = *std::exchange(rightPressAt_, std::nullopt);
        if ((event->position() - pressedAt).manhattanLength() > clickSlopPixels)
            return;
        if (const auto hit = pointAt(*chart_, event->position(), chart_->selectionTolerance()))
            ChartClickSeries(hit->series, hit->index);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblNoData_);
    layout->addWidget(chart_, 1);
}

void TdlgGraph::CheckSeries()
{
    inputs_ = data_.loadInputs();
    for (const ChartInput &in : inputs_) {
        RSeries *entry = seriesOf(in.deviceId);
        if (!entry) {
            SeriesList_.push_back(RSeries{});
            entry = &SeriesList_.back();
            entry->AID = in.deviceId;
        }
        const int n = in.input - 1;
        QCPGraph *graph =
            chart_->addGraph(chart_->xAxis, in.axisLeft ? chart_->yAxis : chart_->yAxis2);
        graph->setProperty("tag", in.tag());
        graph->setName(in.title());
        graph->setPen(QPen(in.colour, 1)); // cosmetic: wide pens are slow with many points
        graph->setAntialiased(false);
        graph->setVisible(false);
        graph->removeFromLegend();
        entry->LineSeries[n] = graph;
        entry->AxisLeft[n] = in.axisLeft;
        entry->AxisMin[n] = in.axisMin;
        entry->AxisMax[n] = in.axisMax;
    }
}

void TdlgGraph::FillCheckBoxList()
{
    const QSignalBlocker block(ccbChooseValues_);
    ccbChooseValues_->clear();
    for (const ChartInput &in : inputs_) {
        auto *item = new QListWidgetItem(in.longText(), ccbChooseValues_);
        item->setData(tagRole, in.tag());
        item->setToolTip(in.shortText());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TdlgGraph::restoreNormalPlacement()
{
    if (!settings_)
        return;
    settings_->beginGroup(QStringLiteral("dlgGraph"));
    const QByteArray geometry = settings_->value(QStringLiteral("Geometry")).toByteArray();
    settings_->endGroup();
    // Before the window is shown: a shown maximised window given its normal geometry keeps
    // its content at that size under some window managers (openbox), in the top-left corner.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void TdlgGraph::tiStartupTimer()
{
    if (settings_) {
        settings_->beginGroup(QStringLiteral("dlgGraph"));
        QList<int> tags;
        const QStringList stored = settings_->value(QStringLiteral("Choice")).toStringList();
        for (const QString &tag : stored)
            tags << tag.toInt();
        setChoice(tags);
        const bool maximised = settings_->value(QStringLiteral("Maximized"), true).toBool();
        const QByteArray geometry = settings_->value(QStringLiteral("Geometry")).toByteArray();
        settings_->endGroup();
        if (maximised) {
            if (!isMaximized())
                setWindowState(windowState() | Qt::WindowMaximized);
        } else if (!geometry.isEmpty()) {
            restoreGeometry(geometry);
        }
    }
    if (!(windowState() & Qt::WindowMaximized)) {
        if (const QScreen *screen = this->screen()) {
            const QRect available = screen->availableGeometry();
            QRect frame = geometry();
            if (frame.width() > available.width())
                frame.setLeft(available.left()), frame.setWidth(available.width());
            if (frame.height() > available.height())
                frame.setTop(available.top()), frame.setHeight(available.height());
            setGeometry(frame);
        }
    }
    if (choice().isEmpty() && ccbChooseValues_->count() > 0)
        ccbChooseValues_->item(0)->setCheckState(Qt::Checked);
    startupDone_ = true;
}

void TdlgGraph::storeChoiceAndPlacement()
{
    if (!settings_ || !startupDone_)
        return;
    QStringList tags;
    for (int tag : choice())
        tags << QString::number(tag);
    settings_->beginGroup(QStringLiteral("dlgGraph"));
    settings_->setValue(QStringLiteral("Choice"), tags);
    settings_->setValue(QStringLiteral("Geometry"), saveGeometry());
    settings_->setValue(QStringLiteral("Maximized"), isMaximized());
    settings_->endGroup();
    settings_->sync();
}

void TdlgGraph::setChoice(const QList<int> &tags)
{
    for (int i = 0; i < ccbChooseValues_->count(); ++i) {
        QListWidgetItem *item = ccbChooseValues_->item(i);
        item->setCheckState(tags.contains(item->data(tagRole).toInt()) ? Qt::Checked
                                                                       : Qt::Unchecked);
    }
}

QList<int> TdlgGraph::choice() const
{
    QList<int> tags;
    for (int i = 0; i < ccbChooseValues_->count(); ++i) {
        const QListWidgetItem *item = ccbChooseValues_->item(i);
        if (item->checkState() == Qt::Checked)
            tags << item->data(tagRole).toInt();
    }
    return tags;
}

void TdlgGraph::ccbChooseValuesChange()
{
    for (int i = 0; i < ccbChooseValues_->count(); ++i) {
        const QListWidgetItem *item = ccbChooseValues_->item(i);
        QCPGraph *graph = series(item->data(tagRole).toInt());
        if (!graph)
            continue;
        const bool shown = item->checkState() == Qt::Checked;
        graph->setVisible(shown);
        if (shown)
            graph->addToLegend();
        else
            graph->removeFromLegend();
    }
    scaleValueAxes();
    rebuildCommentMarks();
    updateCursorMarks();
    chart_->replot();
}

void TdlgGraph::scaleValueAxes()
{
    // An axis that no input fixed follows the curves shown, as they are ticked and unticked.
    for (auto [axis, fixed] :
         {std::pair{chart_->yAxis, leftFixed_}, std::pair{chart_->yAxis2, rightFixed_}}) {
        if (fixed == AxisRange{})
            axis->rescale(true);
        else
            axis->setRange(fixed.min, fixed.max);
    }
}

QCPGraph *TdlgGraph::series(int tag) const
{
    for (const RSeries &entry : SeriesList_) {
        if (entry.AID != tagDevice(tag) || tagInput(tag) == 0)
            continue;
        return entry.LineSeries[tagInput(tag) - 1];
    }
    return nullptr;
}

TdlgGraph::RSeries *TdlgGraph::seriesOf(int deviceId)
{
    for (RSeries &entry : SeriesList_)
        if (entry.AID == deviceId)
            return &entry;
    return nullptr;
}

const ChartInput *TdlgGraph::inputOf(int tag) const
{
    for (const ChartInput &in : inputs_)
        if (in.tag() == tag)
            return &in;
    return nullptr;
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

void TdlgGraph::btnRefreshClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lblNoData_->setVisible(true);
    const TimeRange r = range();
    setWindowTitle(tr("Grafik vom ") + dateTimeText(r.from) + QStringLiteral("  -  ") +
                   dateTimeText(r.to));

    AxisRange left = resetAxisRange({});
    AxisRange right = resetAxisRange({});
    QElapsedTimer clock;
    clock.start();
    try {
        QList<int> devices;
        for (const RSeries &entry : SeriesList_) {
            for (int n = 0; n < 8; ++n) {
                if (entry.LineSeries[n] && inputFixesAxis(entry.AxisMin[n], entry.AxisMax[n])) {
                    AxisRange &axis = entry.AxisLeft[n] ? left : right;
                    axis = fixAxisRange(axis, entry.AxisMin[n], entry.AxisMax[n]);
                }
            }
            devices << entry.AID;
        }
        // What the screen can show of the range: every row, or per pixel column what every
        // row would draw there.
        if (view_.load(devices, r, std::max(1, chart_->axisRect()->width())) > 0)
            lblNoData_->setVisible(false);
        applyView();
        lastLoadMs_ = clock.restart();
        chart_->xAxis->setRange(chartX(r.from), chartX(r.to));
        leftFixed_ = left;
        rightFixed_ = right;
        scaleValueAxes();
        if (cbSensors_->isChecked()) {
            buildEventBars();
        } else {
            clearEventBars();
        }
        rebuildCommentMarks();
        updateCursorMarks();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        questions_.error(this, QString::fromUtf8(e.what()));
        return;
    }
    chart_->replot();
    lastDrawMs_ = clock.elapsed();
    QApplication::restoreOverrideCursor();
}

void TdlgGraph::applyView()
{
    for (const RSeries &entry : SeriesList_) {
        for (int n = 0; n < 8; ++n) {
            if (!entry.LineSeries[n])
                continue;
            const SeriesPoints &points = view_.points(seriesTag(entry.AID, n + 1));
            entry.LineSeries[n]->setData(points.x, points.y, true);
        }
    }
}

int TdlgGraph::plotColumns(double lower, double upper) const
{
    const double pixels =
        chart_->xAxis->range().size() > 0
            ? std::abs(chart_->xAxis->coordToPixel(upper) - chart_->xAxis->coordToPixel(lower))
            : chart_->axisRect()->width();
    return std::max(1, int(std::lround(pixels)));
}

void TdlgGraph::reloadView()
{
    const TimeRange full = range();
    const QCPRange shown = chart_->xAxis->range();
    // The rows of the range in the fields only, as the refresh reads them.
    const double lower = std::max(shown.lower, chartX(full.from));
    const double upper = std::min(shown.upper, chartX(full.to));
    if (!(upper > lower) || SeriesList_.empty())
        return;
    const TimeRange visible{lower == chartX(full.from) ? full.from : timeOfChartX(lower),
                            upper == chartX(full.to) ? full.to : timeOfChartX(upper)};
    const int columns = plotColumns(lower, upper);
    if (view_.covers(visible, columns))
        return;
    QList<int> devices;
    for (const RSeries &entry : SeriesList_)
        devices << entry.AID;
    try {
        view_.load(devices, visible, columns);
    } catch (const std::exception &e) {
        questions_.error(this, QString::fromUtf8(e.what()));
        return;
    }
    applyView();
    rebuildCommentMarks();
    updateCursorMarks();
    chart_->replot();
}

double TdlgGraph::cursorValue(int tag, double x)
{
    // Errors under the cursor are ignored: the value reads 0.
    try {
        const QCPRange shown = chart_->xAxis->range();
        return view_.valueAt(tag, x, shown.lower, shown.upper);
    } catch (const std::exception &) {
        return 0;
    }
}

void TdlgGraph::clearEventBars()
{
    for (QCPAbstractItem *item : eventItems_)
        chart_->removeItem(item);
    eventItems_.clear();
    eventAxis_->setVisible(false);
    chart_->axisRect()->setMinimumMargins(QMargins(1, 1, 1, 1));
}

void TdlgGraph::buildEventBars()
{
    clearEventBars();
    const QList<EventBar> bars =
        charts::buildEventBars(data_.loadEvents(range()), range(), QDateTime::currentDateTime());
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (const EventBar &bar : bars) {
        auto *rect = new QCPItemRect(chart_);
        rect->setClipToAxisRect(true);
        for (QCPItemPosition *corner : {rect->topLeft, rect->bottomRight})
            corner->setAxes(chart_->xAxis, eventAxis_);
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
    chart_->axisRect()->setMinimumMargins(QMargins(TEventAxis::minimumMargin, 1, 1, 1));
}

QStringList TdlgGraph::commentMarks() const
{
    QStringList texts;
    for (const QCPItemText *item : commentItems_)
        texts << item->text();
    return texts;
}

void TdlgGraph::rebuildCommentMarks()
{
    for (QCPItemText *item : commentItems_)
        chart_->removeItem(item);
    commentItems_.clear();
    if (!cbComment_->isChecked())
        return;
    for (const RSeries &entry : SeriesList_) {
        for (int n = 0; n < 8; ++n) {
            QCPGraph *graph = entry.LineSeries[n];
            if (!graph || !graph->visible())
                continue;
            const SeriesPoints &points = view_.points(seriesTag(entry.AID, n + 1));
            for (auto it = points.comments.cbegin(); it != points.comments.cend(); ++it) {
                const auto at = std::lower_bound(points.x.cbegin(), points.x.cend(), it.key());
                if (it.value().isEmpty() || at == points.x.cend() || *at != it.key())
                    continue;
                auto *mark = new QCPItemText(chart_);
                mark->position->setAxes(graph->keyAxis(), graph->valueAxis());
                mark->position->setCoords(it.key(), points.y[int(at - points.x.cbegin())]);
                mark->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
                mark->setText(it.value()); // always drawn as plain text
                mark->setPen(graph->pen());
                mark->setBrush(Qt::white);
                mark->setPadding(QMargins(2, 1, 2, 1));
                commentItems_.push_back(mark);
            }
        }
    }
}

void TdlgGraph::cbCommentClick()
{
    rebuildCommentMarks();
    chart_->replot();
}

void TdlgGraph::cbShowValuesChange()
{
    const bool on = cbShowValues_->isChecked();
    cursor_->setVisible(on);
    if (!on) {
        annotation_->setVisible(false);
        restoreLegendTitles();
    }
    updateCursorMarks();
    chart_->replot();
}

void TdlgGraph::restoreLegendTitles()
{
    for (const ChartInput &in : inputs_)
        if (QCPGraph *graph = series(in.tag()))
            graph->setName(in.title());
}

void TdlgGraph::ChartTool1Change(double x, const QPointF &pixel)
{
    xval_ = x;
    cursor_->point1->setCoords(x, 0);
    cursor_->point2->setCoords(x, 1);
    const QLocale locale;
    for (const ChartInput &in : inputs_) {
        QCPGraph *graph = series(in.tag());
        if (!graph || !graph->visible())
            continue;
        const double value = cursorValue(in.tag(), x);
        graph->setName(in.title() + QStringLiteral("  ") + locale.toString(value, 'f', 2));
    }
    const QDateTime time = timeOfChartX(x);
    const bool inside = time.isValid() && chart_->xAxis->range().contains(x);
    annotation_->setVisible(inside && cbShowValues_->isChecked());
    if (inside) {
        annotation_->setText(tr("Datum / Zeit:") + QLatin1Char('\n') + dateTimeText(time));
        const double fromLeft = pixel.x() - chart_->rect().left();
        if (fromLeft >= 200) {
            annotation_->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
            annotation_->position->setCoords(pixel.x() - 5, pixel.y() + 5);
        } else {
            annotation_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
            annotation_->position->setCoords(pixel.x() + 5, pixel.y() + 5);
        }
    }
    updateCursorMarks();
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

QCPAxis *TdlgGraph::eventAxis() const
{
    return eventAxis_;
}

bool TdlgGraph::annotationVisible() const
{
    return annotation_->visible();
}

QString TdlgGraph::annotationText() const
{
    return annotation_->text();
}

void TdlgGraph::updateCursorMarks()
{
    for (QCPItemTracer *mark : cursorMarks_)
        chart_->removeItem(mark);
    cursorMarks_.clear();
    if (!cbShowValues_->isChecked())
        return;
    for (const ChartInput &in : inputs_) {
        QCPGraph *graph = series(in.tag());
        if (!graph || !graph->visible())
            continue;
        auto *mark = new QCPItemTracer(chart_);
        mark->setStyle(QCPItemTracer::tsCircle);
        mark->setSize(8);
        mark->setPen(QPen(in.colour));
        mark->setBrush(in.colour);
        mark->position->setAxes(graph->keyAxis(), graph->valueAxis());
        mark->position->setCoords(xval_, cursorValue(in.tag(), xval_));
        cursorMarks_.push_back(mark);
    }
}

void TdlgGraph::ChartClickSeries(QCPGraph *graph, int index)
{
    if (!graph || !cbComment_->isChecked())
        return;
    const int tag = graph->property("tag").toInt();
    const int device = tagDevice(tag);
    const int input = tagInput(tag);
    SeriesPoints &points = view_.points(tag);
    if (input == 0 || index < 0 || index >= points.x.size())
        return;
    const double x = points.x[index];
    const QDateTime at = timeOfChartX(x);
    try {
        const std::optional<QString> existing = data_.comment(device, input, at);
        // In a view per pixel column a point may stand for a column's extremes, not for a row.
        if (!existing && view_.isReduced(device))
            return;
        if (existing && !existing->isEmpty()) {
            if (!questions_.confirm(this, tr("Wollen sie den bestehenden Kommentar \"%1\" "
                                             "wirklich entfernen?")
                                              .arg(*existing)))
                return;
            if (!data_.setComment(device, input, at, QString()))
                throw std::runtime_error(
                    tr("Zu diesem Zeitpunkt ist kein Wert gespeichert.").toStdString());
            points.comments.remove(x);
        } else {
            const std::optional<QString> text = questions_.askText(
                this,
                tr("Einfügen am %1").arg(at.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"))),
                tr("Kommentar"), maxCommentLength);
            if (!text)
                return;
            if (!data_.setComment(device, input, at, *text))
                throw std::runtime_error(
                    tr("Zu diesem Zeitpunkt ist kein Wert gespeichert.").toStdString());
            if (text->isEmpty())
                points.comments.remove(x);
            else
                points.comments.insert(x, *text);
        }
    } catch (const std::exception &e) {
        questions_.error(this, QString::fromUtf8(e.what()));
        return;
    }
    rebuildCommentMarks();
    chart_->replot();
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

void TdlgGraph::zoomReset()
{
    const TimeRange r = range();
    chart_->xAxis->setRange(chartX(r.from), chartX(r.to));
    scaleValueAxes();
    chart_->replot();
}

void TdlgGraph::buildLeftAxisArrows()
{
    for (const auto [arrow, step] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto *button = new QToolButton(chart_);
        button->setArrowType(arrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(axisArrowSize, axisArrowSize);
        connect(button, &QToolButton::clicked, this, [this, step = step] {
            const QCPRange shown = chart_->yAxis->range();
            chart_->yAxis->setRange(shown + step * shown.size() * axisArrowStep);
            chart_->replot();
        });
        (arrow == Qt::UpArrow ? btnLeftAxisUp_ : btnLeftAxisDown_) = button;
    }
}

void TdlgGraph::placeLeftAxisArrows()
{
    // Only the chart on the screen, not a layout for printing.
    if (chart_->viewport() != chart_->rect())
        return;
    // Inside the plot area at the axis' two ends: the labels leave no room outside.
    const QRect plot = chart_->axisRect()->rect();
    const int x = plot.left() + 2;
    btnLeftAxisUp_->move(x, plot.top() + 2);
    btnLeftAxisDown_->move(x, plot.bottom() - axisArrowSize - 1);
}

void TdlgGraph::cbRefreshingTimeChanged()
{
    if (Update_)
        return;
    setRange(presetRange(cbRefreshingTime_->currentIndex(), QDateTime::currentDateTime()));
    btnRefreshClick();
}

void TdlgGraph::cbAutomaticRefreshChange()
{
    const bool on = cbAutomaticRefresh_->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(btnRefresh_), static_cast<QWidget *>(deFrom_),
                       static_cast<QWidget *>(deTo_)})
        w->setEnabled(!on);
    for (QWidget *w : {static_cast<QWidget *>(seInterval_), static_cast<QWidget *>(lblMin_),
                       static_cast<QWidget *>(cbRefreshingTime_)})
        w->setVisible(on);
    if (on) {
        tiDataRefresh_.start(firstRefreshMs);
    } else {
        tiDataRefresh_.stop();
    }
}

void TdlgGraph::tiDataRefreshTimer()
{
    tiDataRefresh_.stop();
    tiDataRefresh_.setInterval(refreshIntervalMs(seInterval_->value()));
    if (cbAutomaticRefresh_->isChecked())
        tiDataRefresh_.start();
    setRange(presetRange(cbRefreshingTime_->currentIndex(), QDateTime::currentDateTime()));
    btnRefreshClick();
}

void TdlgGraph::printTo(QPrinter &printer)
{
    printChartReport(*chart_, printer, QStringLiteral("VeriDane Werte"),
                     tr("Aufgezeichnete Werte der Veridane-Geräte"));
    chart_->replot(); // the screen's layout again
}

bool TdlgGraph::printToPdf(const QString &file)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    setUpReportPage(printer);
    const bool showValues = cbShowValues_->isChecked();
    cbShowValues_->setChecked(false);
    printTo(printer);
    cbShowValues_->setChecked(showValues);
    return QFileInfo(file).size() > 0;
}

void TdlgGraph::btnDruckenClick()
{
    const bool showValues = cbShowValues_->isChecked();
    cbShowValues_->setChecked(false);
    QPrinter printer(QPrinter::HighResolution);
    setUpReportPage(printer);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { printTo(*target); });
    preview.exec();
    cbShowValues_->setChecked(showValues);
}

void TdlgGraph::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    chart_->replot();
}

} // namespace desktop
