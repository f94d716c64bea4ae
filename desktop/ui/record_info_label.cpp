/*
 * Shows which row of a grid has the focus and how many rows its model holds. The constructor ties
 * refresh to the model's resets, layout and row changes and to the focus moving; refresh then
 * reads the grid anew and keeps no count of its own.
 */
#include "desktop/ui/record_info_label.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QTableView>

namespace desktop {

TRecordInfoLabel::TRecordInfoLabel(QTableView *grid, QWidget *parent)
    : QLabel(parent)
    , grid_(grid)
{
    setObjectName(QStringLiteral("laRecord"));
    const QAbstractItemModel *model = grid_->model();
    connect(model, &QAbstractItemModel::modelReset, this, &TRecordInfoLabel::refresh);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TRecordInfoLabel::refresh);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TRecordInfoLabel::refresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TRecordInfoLabel::refresh);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TRecordInfoLabel::refresh);
    refresh();
}

void TRecordInfoLabel::refresh()
{
    const QModelIndex current = grid_->currentIndex();
    // Qt counts rows from 0: row index 4 among 10 rows reads "5 von 10"; no current row reads "0
    // von 10".
    setText(tr("Datensatz %1 von %2")
                .arg(current.isValid() ? current.row() + 1 : 0)
                .arg(grid_->model()->rowCount()));
}

void TRecordInfoLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

} // namespace desktop
