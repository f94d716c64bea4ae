/*
 * Shows recorded values in an editable grid and handles loading, searching, editing, exporting and
 * closing around one TValuesBrowser. The rows live in its model and the grid sees them through the
 * filter shownRows(), so indexes are mapped when they pass between the two. Choosing a device
 * loads at once, a refresh stores pending edits and then loads from a timer, and both end in
 * showLoad. Leaving a row stores it, accept commits and reject rolls back; closing_ keeps the
 * dialog's own moves in the grid from storing rows.
 */
#include "desktop/ui/values_dialog.h"

#include "desktop/core/app/dialog_placement.h"
#include "desktop/core/options/fit_to_screen.h"
#include "desktop/core/options/values_export.h"
#include "desktop/ui/column_delegate.h"
#include "desktop/ui/date_time_field.h"
#include "desktop/ui/record_info_label.h"
#include "desktop/ui/user_dialogs.h"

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

namespace {

// Read in tiStartupTimer and written in the destructor; both must use the same group, or a stored
// placement is not found again.
const QString placementGroup = QStringLiteral("dlgEditValues");

} // namespace

TdlgEditValues::TdlgEditValues(fb::Database &database, TUserDialogs &dialogs, OpenFile openFile,
                               QWidget *parent, qint64 rowLimit,
                               std::unique_ptr<QSettings> settings)
    : QDialog(parent)
    , browser_(std::make_unique<TValuesBrowser>(database, rowLimit))
    , settings_(std::move(settings))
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

    edSearch_->setPlaceholderText(tr("Suchtext eingeben..."));
    edSearch_->setClearButtonEnabled(true);
    tiRefresh_->setSingleShot(true);
    tiRefresh_->setInterval(50);
    connect(tiRefresh_, &QTimer::timeout, this, &TdlgEditValues::tiRefreshTimer);
    searchDelay_->setSingleShot(true);
    // Typing restarts this timer with every edit: three letters typed 200 ms apart lead to one
    // search, 400 ms after the last letter.
    searchDelay_->setInterval(400);
    auto *searchPanel = new QHBoxLayout;
    searchPanel->addWidget(new QLabel(tr("Suchen:"), this));
    searchPanel->addWidget(edSearch_, 1);

    // Must come before the connection to selectionModel() below, because setModel gives the view a
    // new selection model.
    grid_->setModel(&shownRows());
    grid_->setItemDelegate(new TColumnDelegate(model(), grid_));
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

    // Filled before currentIndexChanged is connected: adding the first entry to an empty list
    // selects it and would already start a load. The single first load is the LoadValues call at
    // the end of the constructor.
    cbDevices_->addItems(model().deviceNames());
    connect(cbDevices_, &QComboBox::currentIndexChanged, this, &TdlgEditValues::LoadValues);
    connect(btnRefresh_, &QPushButton::clicked, this, &TdlgEditValues::btnRefreshClick);
    connect(btnExport_, &QPushButton::clicked, this, &TdlgEditValues::btnExportClick);
    connect(btnOK_, &QPushButton::clicked, this, &TdlgEditValues::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &TdlgEditValues::reject);
    connect(edSearch_, &QLineEdit::textEdited, searchDelay_, qOverload<>(&QTimer::start));
    connect(edSearch_, &QLineEdit::returnPressed, this, &TdlgEditValues::applySearch);
    connect(searchDelay_, &QTimer::timeout, this, &TdlgEditValues::applySearch);
    connect(btnNew_, &QPushButton::clicked, this, [this] {
        if (!model().loadedDevice())
            return;
        // A new row holds no search text: the search ends so that the row can be seen.
        if (!edSearch_->text().isEmpty()) {
            edSearch_->clear();
            applySearch();
        }
        // addRow returns a row of the model, but the grid counts only filtered rows, hence
        // mapFromSource. With a search still active the new row could be filtered out, and the
        // mapped index would be invalid.
        const int row = model().addRow();
        grid_->setCurrentIndex(
            shownRows().mapFromSource(model().index(row, TValuesModel::FirstInputColumn)));
        // What the user types next belongs in the new row, not to the button (Return would
        // add another row).
        grid_->setFocus(Qt::OtherFocusReason);
    });
    // The rows are passed as model rows, not as grid rows: under a filter, the first row shown may
    // be row 40 of the model.
    connect(btnDelete_, &QPushButton::clicked, this, [this] {
        const QString error = model().removeRows(
            browser_->modelRows(grid_->selectionModel()->selectedRows(), grid_->currentIndex()));
        if (!error.isEmpty())
            dialogs_.error(this, error);
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                // There is no previous row when the first row becomes current, and nothing is to
                // be stored while closing_ is set.
                if (!previous.isValid() || closing_)
                    return;
                const QString error = model().storeRow(shownRows().mapToSource(previous).row());
                if (!error.isEmpty())
                    dialogs_.error(this, error); // the row stays in edit for a correction
            });
    LoadValues();
    QTimer::singleShot(100, this, &TdlgEditValues::tiStartupTimer);
}

// browser_ is a member and is destroyed before the QDialog base deletes the child widgets. The
// grid can therefore still report a change of row while its model goes away, and closing_ stops
// the handler from storing then. Until tiStartupTimer has run, the window has only its initial
// size, which must not replace a stored placement.
TdlgEditValues::~TdlgEditValues()
{
    closing_ = true;               // the rows go before the grid
    if (settings_ && startupDone_) // an early close keeps what was stored
        StoreDialogPlacement(*settings_, placementGroup, {saveGeometry(), isMaximized()});
}

QDateTimeEdit *TdlgEditValues::deFrom() const
{
    return deFrom_->edit();
}

void TdlgEditValues::applySearch()
{
    // Enter can arrive while the typing delay still runs; without the stop the same search would
    // run a second time.
    searchDelay_->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const TValuesBrowser::Search search = browser_->search(edSearch_->text(), &error);
    QApplication::restoreOverrideCursor();
    // Only a refusal is reported. Any result other than Applied leaves the current row and the
    // record label as they are.
    if (search == TValuesBrowser::Search::Refused)
        dialogs_.error(this, error);
    if (search != TValuesBrowser::Search::Applied)
        return;
    // The last row shown becomes current: with 3 hits that is row 2. With no hits there is no row
    // to choose.
    if (shownRows().rowCount() > 0)
        grid_->setCurrentIndex(shownRows().index(shownRows().rowCount() - 1, 0));
    laRecord_->refresh();
}

void TdlgEditValues::tiStartupTimer()
{
    const std::optional<DialogPlacement> placement =
        settings_ ? ReadDialogPlacement(*settings_, placementGroup) : std::nullopt;
    if (placement && !placement->geometry.isEmpty())
        restoreGeometry(placement->geometry);
    if (placement && placement->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Runs after the placement is restored, since a stored geometry may come from a larger or
    // missing screen. A maximized window is left alone, as setGeometry would work against that
    // state.
    if (!isMaximized() && screen())
        setGeometry(FitToScreen(geometry(), screen()->availableGeometry()));
    startupDone_ = true;
}

// Common end of LoadValues and tiRefreshTimer: turns the outcome of a load into a selected row or
// a message. After a successful load of 120 rows, row 119 becomes current.
void TdlgEditValues::showLoad(const ValuesLoad &load)
{
    switch (load.result) {
    case ValuesLoad::Result::Loaded:
        if (shownRows().rowCount() > 0)
            grid_->setCurrentIndex(shownRows().index(shownRows().rowCount() - 1, 0));
        break;
    case ValuesLoad::Result::Cleared:
        break;
    case ValuesLoad::Result::TooManyRows:
        QApplication::beep();
        dialogs_.error(this, tr("Wählen sie einen anderen Datumsbereich aus. Die Abfrage ergab "
                                "mehr wie 500'000 Datensätze und kann desshalb nicht angezeigt "
                                "werden."));
        break;
    case ValuesLoad::Result::Failed:
        dialogs_.error(this, load.error);
        break;
    case ValuesLoad::Result::Refused: {
        dialogs_.error(this, load.error);
        // The device list back on the device whose rows the grid shows.
        const QSignalBlocker block(cbDevices_);
        // The signals are blocked because this change would otherwise call LoadValues and start
        // another load while the refused one is still being handled.
        cbDevices_->setCurrentIndex(browser_->shownDevice());
        break;
    }
    }
}

void TdlgEditValues::LoadValues()
{
    showLoad(browser_->chooseDevice(cbDevices_->currentIndex(), cbDevices_->currentText(),
                                    deFrom_->dateTime(), deTo_->dateTime()));
}

void TdlgEditValues::btnRefreshClick()
{
    // Edits are stored before the rows are read again. If one cannot be stored, the refresh ends
    // here, with no wait cursor set and no timer started, and the user can correct the row.
    const QString pending = model().storeAll();
    if (!pending.isEmpty()) {
        dialogs_.error(this, pending);
        return;
    }
    // Override cursors stack, and tiRefreshTimer takes off just one. A second pass before the
    // timer fires would leave the hourglass standing.
    if (refreshing())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    enableTopBar(false);
    // The load waits for the timer so that the event loop can first paint the hourglass and the
    // disabled controls; the load itself then blocks the window.
    tiRefresh_->start();
}

// Second half of btnRefreshClick: loads, then undoes the cursor and the disabled top bar whatever
// the load returned. Once the timer is stopped, refreshing() is false.
void TdlgEditValues::tiRefreshTimer()
{
    tiRefresh_->stop();
    showLoad(browser_->reload(cbDevices_->currentText(), deFrom_->dateTime(), deTo_->dateTime()));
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

void TdlgEditValues::btnExportClick()
{
    // The rows to export are taken from the selection before the save dialog opens.
    const QList<int> rows =
        browser_->modelRows(grid_->selectionModel()->selectedRows(), grid_->currentIndex());
    const QString file = dialogs_.saveFileName(
        this, tr("Datei speichern..."), tr("Excel-Dateien (*.csv);;Excel-Arbeitsmappen (*.xlsx)"),
        QStringLiteral("csv"), QStringLiteral("Veridanewerte"));
    if (file.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The suffix of the file name decides the format, not the filter chosen in the dialog:
    // "Werte.XLSX" becomes a workbook, and any other suffix gives CSV.
    const bool xlsx =
        QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    const QString error = xlsx ? ExportXlsx(model(), rows, file) : ExportCsv(model(), rows, file);
    QApplication::restoreOverrideCursor();
    // The user gets a general text here; the returned error serves only to tell success from
    // failure.
    if (!error.isEmpty()) {
        dialogs_.error(this, tr("Achtung! Die Daten konnten nicht exportiert werden. Eventuell "
                                "sind es zu viele Werte, wenn möglich definieren sie einen Filter "
                                "und die Daten einzugrenzen."));
        return; // nothing to open
    }
    // openFile_ may be empty; the export then ends with the written file. A return of false means
    // that the file could not be opened.
    if (openFile_ && !openFile_(QUrl::fromLocalFile(file))) {
        QApplication::beep();
        dialogs_.error(this, tr("Die Datei %1 konnte nicht mit Excelt geöffnet werden!").arg(file));
    }
}

void TdlgEditValues::accept()
{
    // Moving off the rows closes an open cell editor into the model; commit stores the rows.
    const QPersistentModelIndex focused = grid_->currentIndex();
    // Clearing the current index would make the row handler store the row and report its error,
    // and commit would then meet the same row again. With closing_ set, commit alone stores and
    // reports.
    closing_ = true;
    grid_->setCurrentIndex({});
    // Reset before commit because the dialog may stay open, and later row changes must store
    // again. Going back to focused after an error starts from an invalid index, so the handler
    // stores nothing then.
    closing_ = false;
    const QString error = model().commit();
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
    // A failed rollback is reported but does not keep the dialog open, unlike a failed commit in
    // accept.
    const QString text = model().rollback();
    if (!text.isEmpty())
        dialogs_.error(this, text);
    QDialog::reject();
}

int ShowEditValuesDialog(QWidget *parent, const fb::ConnectionParams &params, TUserDialogs &dialogs,
                         TdlgEditValues::OpenFile openFile, std::unique_ptr<QSettings> settings)
{
    try {
        // Declared before the dialog, so it is destroyed after it: the dialog works on this
        // connection up to its end. An exception from opening or from building the dialog is shown
        // and returns Rejected, which the caller cannot tell from a cancel.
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
