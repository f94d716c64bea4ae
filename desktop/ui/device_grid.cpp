/*
 * Sets up three views of the devices on three tabs and keeps their fonts, widths and captions in
 * step. A zoom change passes the new font to the views first and then measures table columns and
 * cards again, since both are measured with that font. The tab order is fixed: overview 0, cards
 * 1, table 2, and the code that sets captions or maps a tab to a view relies on these numbers.
 * Devices are carried from one view to another by their position, not by their row, as each view
 * has its own model.
 */
#include "desktop/ui/device_grid.h"

#include "desktop/core/devices/veridanes_data_source.h"
#include "desktop/ui/banded_header.h"
#include "desktop/ui/device_card_delegate.h"
#include "desktop/ui/overview_card_delegate.h"

#include <QHeaderView>
#include <QListView>
#include <QTableView>

namespace desktop {

namespace {

QListView *makeCardView(QWidget *parent, const QString &name)
{
    auto *view = new QListView(parent);
    view->setObjectName(name);
    view->setViewMode(QListView::IconMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    // Lays the cards out again when the view is resized, so the number of cards in a row follows
    // the window.
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    view->setSpacing(4);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Detailed cards differ in height with the number of named inputs; uniform sizes would let the
    // view apply one card's size to all.
    view->setUniformItemSizes(false);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return view;
}

} // namespace

TDeviceGrid::TDeviceGrid(QWidget *parent)
    : QTabWidget(parent)
    , cvOverview_(makeCardView(this, QStringLiteral("cvOverview")))
    , cvVeridane_(makeCardView(this, QStringLiteral("cvVeridane")))
    , tvVeridane_(new QTableView(this))
    , bandedHeader_(new TBandedHeader(tvVeridane_))
    , cardDelegate_(new TDeviceCardDelegate(this))
    , overviewDelegate_(new TOverviewCardDelegate(this))
{
    setObjectName(QStringLiteral("geVeridane"));
    cvOverview_->setItemDelegate(overviewDelegate_);
    cvVeridane_->setItemDelegate(cardDelegate_);
    tvVeridane_->setObjectName(QStringLiteral("tvVeridane"));
    tvVeridane_->setHorizontalHeader(bandedHeader_);
    tvVeridane_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvVeridane_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvVeridane_->setSelectionMode(QAbstractItemView::SingleSelection);
    tvVeridane_->verticalHeader()->hide();
    tvVeridane_->setWordWrap(false);
    // Row heights come from the default section size that setZoom() sets; the user cannot drag
    // them.
    tvVeridane_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The tabs get no text yet, retranslate() below supplies it. Changing the order here means
    // changing activeView(), setActiveView() and retranslate() as well.
    addTab(cvOverview_, QString());
    addTab(cvVeridane_, QString());
    addTab(tvVeridane_, QString());
    retranslate();
    // Connected after the tabs were added, so that the first tab becoming current during
    // construction does not emit activeViewChanged.
    connect(this, &QTabWidget::currentChanged, this,
            [this] { emit activeViewChanged(activeView()); });
    connect(cvOverview_, &QListView::doubleClicked, this, &TDeviceGrid::cvOverviewDblClick);
}

void TDeviceGrid::setDataSources(TVeridanesDataSource &table, TVeridanesDataSource &cards,
                                 TVeridanesDataSource &overview)
{
    tvVeridane_->setModel(&table);
    cvVeridane_->setModel(&cards);
    cvOverview_->setModel(&overview);
    // A list view shows a single column. The delegates get an index of this column and reach the
    // other fields through its row.
    cvVeridane_->setModelColumn(item::ID);
    cvOverview_->setModelColumn(item::ID);
    // Column visibility survives a model reset only when set again.
    connect(&table, &QAbstractItemModel::modelReset, this, &TDeviceGrid::applyTableLayout);
    // The connection covers later resets only, so the layout is applied once by hand; the model
    // must already be set, as the columns come from it.
    applyTableLayout();
}

void TDeviceGrid::applyTableLayout()
{
    const QList<GridItemDefinition> items = gridItems(GridView::Table);
    // The item id is the column number, so hidden items keep their column and the numbering of the
    // others stays intact.
    for (const GridItemDefinition &definition : items)
        tvVeridane_->setColumnHidden(definition.id, !definition.visible);
    QList<TBandedHeader::Band> bands;
    for (const GridBand &band : tableBands())
        bands.append({band.caption, band.items});
    bandedHeader_->setBands(bands);
    sizeTableColumns();
}

// Gives a column the wider of its sample text and its caption plus 16 pixels: 80 for the sample
// and 100 for the caption make 116. Cell contents are not measured, so the widths stay put while
// values change. Without a model the caption counts as empty.
void TDeviceGrid::sizeTableColumns()
{
    const QFontMetrics metrics(tvVeridane_->font());
    const QFontMetrics header(tvVeridane_->horizontalHeader()->font());
    QAbstractItemModel *model = tvVeridane_->model();
    for (int id = 0; id < item::Count; ++id) {
        const QString caption =
            model ? model->headerData(id, Qt::Horizontal).toString() : QString();
        const int width = qMax(metrics.horizontalAdvance(widestSampleText(id)),
                               header.horizontalAdvance(caption)) +
                          16;
        tvVeridane_->setColumnWidth(id, width);
    }
}

GridView TDeviceGrid::activeView() const
{
    switch (currentIndex()) {
    case 0:
        return GridView::Overview;
    case 1:
        return GridView::Cards;
    // Covers the table's index 2 and also -1, which a tab widget reports when it has no current
    // tab.
    default:
        return GridView::Table;
    }
}

void TDeviceGrid::setActiveView(GridView view)
{
    setCurrentIndex(view == GridView::Overview ? 0 : view == GridView::Cards ? 1 : 2);
}

void TDeviceGrid::setZoom(int sliderPosition)
{
    // Positions outside the slider's range move to its nearest end: with 95 to 115, a 120 becomes
    // 115.
    zoom_ = qBound(zoomSliderMinimum, sliderPosition, zoomSliderMaximum);
    // Starts from the tab widget's own font and replaces only the size, so family and style are
    // kept.
    QFont font = this->font();
    font.setPointSize(gridFontSize(zoom_));
    for (QAbstractItemView *view :
         std::initializer_list<QAbstractItemView *>{cvOverview_, cvVeridane_, tvVeridane_})
        view->setFont(font);
    // Captions are measured with the header's font, so it has to be set before sizeTableColumns()
    // runs.
    tvVeridane_->horizontalHeader()->setFont(font);
    // Row heights are fixed, so they must be set anew for the font: a text height of 20 gives rows
    // of 26.
    tvVeridane_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    sizeTableColumns();
    relayoutCards();
}

void TDeviceGrid::relayoutCards()
{
    // Setting the spacing lays the cards out again with their new sizes.
    cvOverview_->setSpacing(cvOverview_->spacing());
    cvVeridane_->setSpacing(cvVeridane_->spacing());
}

void TDeviceGrid::setCardWidth(int width)
{
    // Zero or a negative width selects the default card width.
    cardDelegate_->setCardWidth(width > 0 ? width : cardViewCardWidth);
    relayoutCards();
}

int TDeviceGrid::cardWidth() const
{
    return cardDelegate_->cardWidth();
}

void TDeviceGrid::setOverviewCardWidth(int width)
{
    // Unlike the detailed cards, no default is put in here: a negative width becomes 0 and is
    // passed on as such.
    overviewDelegate_->setCardWidth(qMax(0, width));
    relayoutCards();
}

int TDeviceGrid::overviewCardWidth() const
{
    return overviewDelegate_->cardWidth();
}

void TDeviceGrid::focusCardOfDevice(int position)
{
    // The tab changes before the device is looked up, so the card view opens even when no card can
    // be focused.
    setActiveView(GridView::Cards);
    auto *cards = qobject_cast<TVeridanesDataSource *>(cvVeridane_->model());
    // The cast gives null while no data source is bound.
    if (!cards)
        return;
    const int row = cards->rowOfDevicePosition(position);
    // A negative row leaves the current card as it was.
    if (row < 0)
        return;
    const QModelIndex index = cards->index(row, item::ID);
    cvVeridane_->setCurrentIndex(index);
    cvVeridane_->scrollTo(index);
}

int TDeviceGrid::focusedCardDevice() const
{
    const QModelIndex current = cvVeridane_->currentIndex();
    if (!current.isValid())
        return -1;
    return current.data(TVeridanesDataSource::DevicePositionRole).toInt();
}

void TDeviceGrid::cvOverviewDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The row clicked belongs to the overview's model and may differ in the card model, so the
    // device position is handed over.
    focusCardOfDevice(index.data(TVeridanesDataSource::DevicePositionRole).toInt());
}

void TDeviceGrid::retranslate()
{
    setTabText(0, GridTexts::overviewTab());
    setTabText(1, GridTexts::cardsTab());
    setTabText(2, GridTexts::tableTab());
    // The bands hold their captions as text, so they are built again to pick up the new language.
    QList<TBandedHeader::Band> bands;
    for (const GridBand &band : tableBands())
        bands.append({band.caption, band.items});
    bandedHeader_->setBands(bands);
    // A translated caption can be longer than the old one, so the columns are measured again.
    sizeTableColumns();
}

} // namespace desktop
