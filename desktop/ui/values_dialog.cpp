#include "desktop/ui/values_dialog.h"

#include "desktop/core/options/fit_to_screen.h"
#include "desktop/core/options/values_export.h"
#include "desktop/core/options/values_model.h"
#include "desktop/ui/column_delegate.h"
#include "desktop/ui/date_time_field.h"
#include "desktop/ui/record_info_label.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/firebird/error.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace desktop {

TdlgEditValues::TdlgEditValues(fb::Database &database, TUserDialogs &dialogs, OpenFile openFile,
                               QWidget *parent, qint64 rowLimit,
                               std::unique_ptr<QSettings> settings)
    : QDialog(parent)
    , model_(std::make_unique<TValuesModel>(database, rowLimit))
    , settings_(std::move(settings))
    , search_(new QSortFilterProxyModel(this))
    , searchDelay_(new QTimer(this))
    , tiRefresh_(new QTimer(this))
    , dialogs_(dialogs)
    , openFile_(std::move(openFile))
    , cbDevices_(new QComboBox(this))
    , deFrom_(new TDateTimeField(QDate::currentDate().addDays(-30).startOfDay(), this))
    , deTo_(new TDateTimeField(endOfToday(), this))
    , btnRefresh_(new QPushButton(tr("Aktualisieren"), this))
    , btnExport_(new QPushButton(tr("Exportieren"), this))
    , edSearch_(new QLineEdit(this))
    , grid_(new QTableView(this))
    , btnNew_(new QPushButton(tr("Neu"), this))
    , btnDelete_(new QPushButton(tr("Löschen"), this))
    , btnOK_(new QPushButton(tr("&OK"), this))
    , btnCancel_(new QPushButton(tr("&Abbruch"), this))
{
    setWindowTitle(tr("Erfasste Werte"));
    setModal(true);
    resize(1200, 650);

    auto *top = new QHBoxLayout;
    top->addWidget(cbDevices_);
    top->addWidget(new QLabel(tr("Von:"), this));
    top->addWidget(deFrom_);
    top->addWidget(new QLabel(tr("Bis:"), this));
    top->addWidget(deTo_);
    top->addWidget(btnRefresh_);
    top->addWidget(btnExport_);
    top->addStretch();

    // Search in the shown texts of every column; an edited row stays until the next search.
    search_->setSourceModel(model_.get());
    search_->setFilterKeyColumn(-1);
    search_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    search_->setDynamicSortFilter(false);
    edSearch_->setPlaceholderText(tr("Suchtext eingeben..."));
    edSearch_->setClearButtonEnabled(true);
    tiRefresh_->setSingleShot(true);
    tiRefresh_->setInterval(50);
    connect(tiRefresh_, &QTimer::timeout, this, &TdlgEditValues::tiRefreshTimer);
    searchDelay_->setSingleShot(true);
    searchDelay_->setInterval(400);
    auto *searchPanel = new QHBoxLayout;
    searchPanel->addWidget(new QLabel(tr("Suchen:"), this));
    searchPanel->addWidget(edSearch_, 1);

    grid_->setModel(search_);
    grid_->setItemDelegate(new TColumnDelegate(*model_, grid_));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    laRecord_ = new TRecordInfoLabel(grid_, this);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnNew_);
    bottom->addWidget(btnDelete_);
    bottom->addWidget(laRecord_);
    bottom->addStretch();
    bottom->addWidget(btnOK_);
    bottom->addWidget(btnCancel_);
    btnOK_->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(searchPanel);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    cbDevices_->addItems(model_->deviceNames());
    connect(cbDevices_, &QComboBox::currentIndexChanged, this, &TdlgEditValues::LoadValues);
    connect(btnRefresh_, &QPushButton::clicked, this, &TdlgEditValues::btnRefreshClick);
    connect(btnExport_, &QPushButton::clicked, this, &TdlgEditValues::btnExportClick);
    connect(btnOK_, &QPushButton::clicked, this, &TdlgEditValues::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &TdlgEditValues::reject);
    connect(edSearch_, &QLineEdit::textEdited, searchDelay_, qOverload<>(&QTimer::start));
    connect(edSearch_, &QLineEdit::returnPressed, this, &TdlgEditValues::applySearch);
    connect(searchDelay_, &QTimer::timeout, this, &TdlgEditValues::applySearch);
    connect(btnNew_, &QPushButton::clicked, this, [this] {
        if (!model_->loadedDevice())
            return;
        // A new row holds no search text: the search ends so that the row can be seen.
        if (!edSearch_->text().isEmpty()) {
            edSearch_->clear();
            applySearch();
        }
        focusModelRow(model_->addRow(), TValuesModel::FirstInputColumn);
        // What the user types next belongs in the new row, not to the button (Return would
        // add another row).
        grid_->setFocus(Qt::OtherFocusReason);
    });
    connect(btnDelete_, &QPushButton::clicked, this, [this] {
        const QString error = model_->removeRows(chosenRows());
        if (!error.isEmpty())
            dialogs_.error(this, error);
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                if (!previous.isValid() || closing_)
                    return;
                const QString error = model_->storeRow(search_->mapToSource(previous).row());
                if (!error.isEmpty())
                    dialogs_.error(this, error); // the row stays in edit for a correction
            });
    LoadValues();
    QTimer::singleShot(100, this, &TdlgEditValues::tiStartupTimer);
}

TdlgEditValues::~TdlgEditValues()
{
    storePlacement();
}

QDateTimeEdit *TdlgEditValues::deFrom() const
{
    return deFrom_->edit();
}

QDateTimeEdit *TdlgEditValues::deTo() const
{
    return deTo_->edit();
}

void TdlgEditValues::focusModelRow(int modelRow, int column)
{
    grid_->setCurrentIndex(search_->mapFromSource(model_->index(modelRow, column)));
}

void TdlgEditValues::applySearch()
{
    searchDelay_->stop();
    if (search_->filterRegularExpression().pattern() ==
        QRegularExpression::escape(edSearch_->text()))
        return;
    // Edits of the rows about to be hidden stay in the transaction; a refused row keeps the
    // search as it was so that the row stays in sight.
    const QString pending = model_->storeAll();
    if (!pending.isEmpty()) {
        dialogs_.error(this, pending);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    search_->setFilterFixedString(edSearch_->text());
    QApplication::restoreOverrideCursor();
    if (search_->rowCount() > 0)
        grid_->setCurrentIndex(search_->index(search_->rowCount() - 1, 0));
    laRecord_->refresh();
}

void TdlgEditValues::tiStartupTimer()
{
    if (settings_) {
        settings_->beginGroup(QStringLiteral("dlgEditValues"));
        const QByteArray geometry = settings_->value(QStringLiteral("Geometry")).toByteArray();
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        if (settings_->value(QStringLiteral("Maximized"), false).toBool())
            setWindowState(windowState() | Qt::WindowMaximized);
        settings_->endGroup();
    }
    if (!isMaximized() && screen())
        setGeometry(FitToScreen(geometry(), screen()->availableGeometry()));
    startupDone_ = true;
}

void TdlgEditValues::storePlacement()
{
    if (!settings_ || !startupDone_)
        return; // an early close keeps what was stored
    settings_->beginGroup(QStringLiteral("dlgEditValues"));
    settings_->setValue(QStringLiteral("Geometry"), saveGeometry());
    settings_->setValue(QStringLiteral("Maximized"), isMaximized());
    settings_->endGroup();
    settings_->sync();
}

void TdlgEditValues::load(int device)
{
    QString error;
    switch (model_->load(device, deFrom_->dateTime(), deTo_->dateTime(), &error)) {
    case TValuesModel::LoadResult::Loaded:
        if (search_->rowCount() > 0)
            grid_->setCurrentIndex(search_->index(search_->rowCount() - 1, 0));
        break;
    case TValuesModel::LoadResult::TooManyRows:
        QApplication::beep();
        dialogs_.error(this, tr("Wählen sie einen anderen Datumsbereich aus. Die Abfrage ergab "
                                "mehr wie 500'000 Datensätze und kann desshalb nicht angezeigt "
                                "werden."));
        break;
    case TValuesModel::LoadResult::Failed:
        dialogs_.error(this, error);
        break;
    }
}

void TdlgEditValues::LoadValues()
{
    // Edits of the rows shown so far stay in the transaction; a refused row is reported and
    // stays in sight with its device.
    const QString pending = model_->storeAll();
    if (!pending.isEmpty()) {
        dialogs_.error(this, pending);
        showShownDevice();
        return;
    }
    std::optional<int> device;
    try {
        device = model_->deviceId(cbDevices_->currentText());
    } catch (const fb::Error &e) {
        dialogs_.error(this, model_->failureText(e));
        showShownDevice();
        return;
    }
    shownDevice_ = cbDevices_->currentIndex();
    if (!device) {
        model_->clear();
        return;
    }
    load(*device);
}

void TdlgEditValues::showShownDevice()
{
    const QSignalBlocker block(cbDevices_);
    cbDevices_->setCurrentIndex(shownDevice_);
}

void TdlgEditValues::btnRefreshClick()
{
    const QString pending = model_->storeAll();
    if (!pending.isEmpty()) {
        dialogs_.error(this, pending);
        return;
    }
    if (refreshing())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    enableTopBar(false);
    tiRefresh_->start();
}

void TdlgEditValues::tiRefreshTimer()
{
    tiRefresh_->stop();
    try {
        const std::optional<int> device = model_->loadedDevice()
                                              ? model_->loadedDevice()
                                              : model_->deviceId(cbDevices_->currentText());
        if (device)
            load(*device);
    } catch (const fb::Error &e) {
        dialogs_.error(this, model_->failureText(e));
    }
    QApplication::restoreOverrideCursor();
    enableTopBar(true);
}

bool TdlgEditValues::refreshing() const
{
    return tiRefresh_->isActive();
}

void TdlgEditValues::enableTopBar(bool enabled)
{
    for (QWidget *widget :
         std::initializer_list<QWidget *>{cbDevices_, deFrom_, deTo_, btnRefresh_, btnExport_})
        widget->setEnabled(enabled);
}

QList<int> TdlgEditValues::chosenRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : grid_->selectionModel()->selectedRows())
        rows << search_->mapToSource(index).row();
    if (rows.isEmpty() && grid_->currentIndex().isValid())
        rows << search_->mapToSource(grid_->currentIndex()).row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TdlgEditValues::btnExportClick()
{
    const QList<int> rows = chosenRows();
    const QString file = dialogs_.saveFileName(
        this, tr("Datei speichern..."), tr("Excel-Dateien (*.csv);;Excel-Arbeitsmappen (*.xlsx)"),
        QStringLiteral("csv"), QStringLiteral("Veridanewerte"));
    if (file.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool xlsx =
        QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    const QString error = xlsx ? ExportXlsx(*model_, rows, file) : ExportCsv(*model_, rows, file);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        dialogs_.error(this, tr("Achtung! Die Daten konnten nicht exportiert werden. Eventuell "
                                "sind es zu viele Werte, wenn möglich definieren sie einen Filter "
                                "und die Daten einzugrenzen."));
        return; // nothing to open
    }
    if (openFile_ && !openFile_(QUrl::fromLocalFile(file))) {
        QApplication::beep();
        dialogs_.error(this, tr("Die Datei %1 konnte nicht mit Excelt geöffnet werden!").arg(file));
    }
}

void TdlgEditValues::accept()
{
    // Moving off the rows closes an open cell editor into the model; commit stores the rows.
    const QPersistentModelIndex focused = grid_->currentIndex();
    closing_ = true;
    grid_->setCurrentIndex({});
    closing_ = false;
    const QString error = model_->commit();
    if (!error.isEmpty()) {
        // The dialog stays: the user goes on where they were.
        grid_->setCurrentIndex(focused);
        dialogs_.error(this, error);
        return;
    }
    QDialog::accept();
}

void TdlgEditValues::reject()
{
    const QString text = model_->rollback();
    if (!text.isEmpty())
        dialogs_.error(this, text);
    QDialog::reject();
}

int ShowEditValuesDialog(QWidget *parent, const fb::ConnectionParams &params, TUserDialogs &dialogs,
                         TdlgEditValues::OpenFile openFile, std::unique_ptr<QSettings> settings)
{
    try {
        fb::Database database(params);
        database.open();
        TdlgEditValues dialog(database, dialogs, std::move(openFile), parent,
                              TValuesModel::defaultRowLimit, std::move(settings));
        return dialog.exec();
    } catch (const std::exception &e) {
        dialogs.error(parent, QString::fromUtf8(e.what()));
        return QDialog::Rejected;
    }
}

} // namespace desktop
