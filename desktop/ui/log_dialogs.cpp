/*
 * Shows log rows of a time range in a grid and lets the user delete some of them. The base dialog
 * does all the work on a TEventLogModel; the two subclasses only choose the model, the start date
 * and which date fields empty the grid. Deletions stay pending in the model until accept() commits
 * or reject() rolls them back. The ShowLogging functions open a database for one run of a dialog
 * and turn connection errors into a message.
 */
#include "desktop/ui/log_dialogs.h"

#include "desktop/core/options/logging_model.h"
#include "desktop/core/options/logging_sensor_model.h"
#include "desktop/ui/date_time_field.h"
#include "desktop/ui/record_info_label.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/firebird/error.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace desktop {

TLogDialog::TLogDialog(std::unique_ptr<TEventLogModel> model, TUserDialogs &dialogs,
                       const QDateTime &from, QWidget *parent)
    : QDialog(parent)
    , model_(std::move(model))
    , dialogs_(dialogs)
    , deFrom_(new TDateTimeField(from, this))
    , deTo_(new TDateTimeField(endOfToday(), this))
    , btnRefresh_(new QPushButton(tr("Aktualisieren"), this))
    , btnDelete_(new QPushButton(tr("Löschen"), this))
    , btnOK_(new QPushButton(tr("&OK"), this))
    , btnCancel_(new QPushButton(tr("&Abbruch"), this))
    , grid_(new QTableView(this))
{
    setModal(true);
    resize(900, 600);

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(tr("Filter:"), this));
    filter->addSpacing(12);
    filter->addWidget(new QLabel(tr("Von:"), this));
    filter->addWidget(deFrom_);
    filter->addWidget(new QLabel(tr("Bis:"), this));
    filter->addWidget(deTo_);
    filter->addWidget(btnRefresh_);
    filter->addStretch();

    // The view does not own the model; model_ does.
    grid_->setModel(model_.get());
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // deleteSelected() relies on this: selectedRows() reports only rows whose cells are all
    // selected.
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    laRecord_ = new TRecordInfoLabel(grid_, this);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnDelete_);
    bottom->addWidget(laRecord_);
    bottom->addStretch();
    bottom->addWidget(btnOK_);
    bottom->addWidget(btnCancel_);
    btnOK_->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    connect(btnRefresh_, &QPushButton::clicked, this, &TLogDialog::btnRefreshClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TLogDialog::deleteSelected);
    connect(btnOK_, &QPushButton::clicked, this, &TLogDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &TLogDialog::reject);

    // The first load comes last because it needs the dates, the grid with its model and the
    // dialogs. The subclasses connect the date fields after it, so building the dialog never
    // closes the loaded model.
    btnRefreshClick();
}

// Defined here because the header only forward-declares the model, and unique_ptr needs the
// complete type to delete it.
TLogDialog::~TLogDialog() = default;

QDateTimeEdit *TLogDialog::deFrom() const
{
    return deFrom_->edit();
}

QDateTimeEdit *TLogDialog::deTo() const
{
    return deTo_->edit();
}

void TLogDialog::showError(const QString &text)
{
    dialogs_.error(this, text);
}

void TLogDialog::btnRefreshClick()
{
    // An empty text means success. A failed load is reported, but the steps below still run on
    // whatever rows the model holds.
    const QString error = model_->open(deFrom_->dateTime(), deTo_->dateTime());
    if (!error.isEmpty())
        showError(error);
    // Making a cell current also selects its row, so pressing the delete button straight after a
    // refresh asks about the first row.
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 0));
    fitColumns();
}

// With five columns the loop sizes 0 to 3; with no columns it does not run.
void TLogDialog::fitColumns()
{
    // Every column but the last shows its caption and its texts whole; the last takes the rest.
    for (int column = 0; column + 1 < model_->columnCount(); ++column)
        grid_->resizeColumnToContents(column);
}

void TLogDialog::deleteSelected()
{
    // Plain row numbers are taken before the model changes. They come in the order the selection
    // reports them, which need not be ascending.
    QList<int> rows;
    for (const QModelIndex &index : grid_->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && grid_->currentIndex().isValid())
        rows << grid_->currentIndex().row();
    if (rows.isEmpty())
        return;
    if (!dialogs_.confirm(this, tr("%n Datensatz/Datensätze löschen?", nullptr, int(rows.size()))))
        return;
    const DeleteRowsResult result = model_->deleteRows(rows);
    // An error takes precedence over the count of missing rows, so at most one message appears.
    if (!result.error.isEmpty())
        showError(result.error);
    else if (result.missing > 0)
        showError(
            tr("%n Datensatz/Datensätze waren nicht mehr vorhanden.", nullptr, result.missing));
}

void TLogDialog::accept()
{
    const SessionResult result = model_->commit();
    if (!result.stored()) {
        showError(result.userText());
        return; // stays open; the deletions are kept to retry or cancel
    }
    // Reached only after a successful commit, so an Accepted result means the deletions are
    // stored.
    QDialog::accept();
}

void TLogDialog::reject()
{
    // Unlike accept(), a failure here is shown but does not keep the dialog open.
    const QString text = model_->rollback().userText();
    if (!text.isEmpty())
        showError(text);
    QDialog::reject();
}

// The range starts at midnight one month back. addMonths clamps to the month's length: from 31
// March it goes to the last day of February.
TdlgLogging::TdlgLogging(fb::Database &database, TUserDialogs &dialogs, QWidget *parent)
    : TLogDialog(std::make_unique<TLoggingModel>(database), dialogs,
                 QDate::currentDate().addMonths(-1).startOfDay(), parent)
{
    setWindowTitle(tr("Programmlogging"));
    connect(deFrom(), &QDateTimeEdit::dateTimeChanged, this, [this] { model()->close(); });
    connect(deTo(), &QDateTimeEdit::dateTimeChanged, this, [this] { model()->close(); });
}

// Seven days back from midnight plus today: opened on 10 May, the range runs from 3 May 00:00 to
// the end of 10 May, eight calendar days.
TdlgLogging_Sensor::TdlgLogging_Sensor(fb::Database &database, TUserDialogs &dialogs,
                                       QWidget *parent)
    : TLogDialog(std::make_unique<TLoggingSensorModel>(database,
                                                       [] { return QDateTime::currentDateTime(); }),
                 dialogs, QDate::currentDate().addDays(-7).startOfDay(), parent)
{
    setWindowTitle(tr("Logging Sensoren"));
    connect(deFrom(), &QDateTimeEdit::dateTimeChanged, this, [this] { model()->close(); });
}

namespace {

// The database is declared before the dialog, so the dialog and its model with the transaction are
// destroyed while the connection still exists. After an fb::Error the caller gets Rejected, the
// same result as a cancel.
template<typename Dialog>
int showLogDialog(QWidget *parent, const fb::ConnectionParams &params, TUserDialogs &dialogs)
{
    try {
        fb::Database database(params);
        database.open();
        Dialog dialog(database, dialogs, parent);
        return dialog.exec();
    } catch (const fb::Error &e) {
        dialogs.error(parent, QString::fromUtf8(e.what()));
        return QDialog::Rejected;
    }
}

} // namespace

int ShowLoggingDialog(QWidget *parent, const fb::ConnectionParams &params, TUserDialogs &dialogs)
{
    return showLogDialog<TdlgLogging>(parent, params, dialogs);
}

int ShowLoggingSensorDialog(QWidget *parent, const fb::ConnectionParams &params,
                            TUserDialogs &dialogs)
{
    return showLogDialog<TdlgLogging_Sensor>(parent, params, dialogs);
}

} // namespace desktop
