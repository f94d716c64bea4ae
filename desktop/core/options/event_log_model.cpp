/*
 * Carries the steps the log tables share: a subclass supplies the query, the row storage and the
 * statements that delete a row, and the code here joins them to Qt's model notifications and the
 * edit session. open() fills the storage inside a session read, deleteRows() makes deletions in
 * the session and takes the rows out of view, and commit() or rollback() settles them. Row numbers
 * are positions in the subclass's storage, so a removal shifts the rows below it.
 */
#include "desktop/core/options/event_log_model.h"

#include "platform/firebird/error.h"

#include <QLocale>
#include <algorithm>

namespace desktop {

TEventLogModel::TEventLogModel(fb::Database &database, QObject *parent)
    : QAbstractTableModel(parent)
    , session_(database)
{}

TEventLogModel::~TEventLogModel() = default;

QString TEventLogModel::open(const QDateTime &from, const QDateTime &to)
{
    beginResetModel();
    clearRows();
    open_ = false;
    QString error;
    try {
        session_.read([&](fb::Transaction &) {
            // Emptied inside the callback too, so that a run following a partial one would not
            // append to its rows.
            clearRows();
            loadRows(from, to);
            return 0;
        });
        open_ = true;
    } catch (const fb::Error &e) {
        clearRows();
        error = session_.failure(e).userText();
    }
    endResetModel();
    return error;
}

void TEventLogModel::close()
{
    beginResetModel();
    clearRows();
    open_ = false;
    endResetModel();
}

DeleteRowsResult TEventLogModel::deleteRows(QList<int> rows)
{
    DeleteRowsResult result;
    // Highest row first: removing a row renumbers only those after it, which are already done.
    // Rows {2, 5, 2} become 5, 2; unique() needs the sorted order to drop the repeat.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        if (row < 0 || row >= storedRows())
            continue;
        try {
            if (session_.execute(deletion(row)) > 0)
                ++result.deleted;
            else
                ++result.missing;
        } catch (const fb::Error &e) {
            const bool kept = session_.lastWriteKept();
            result.error = session_.failure(e).userText();
            // A lost link: the session keeps the deletion and makes it with the next OK.
            if (!kept)
                break;
        }
        // Reached by deleted, missing and kept rows alike. A kept one is in neither count; only
        // the error tells of it.
        beginRemoveRows({}, row, row);
        dropRow(row);
        endRemoveRows();
    }
    return result;
}

SessionResult TEventLogModel::commit()
{
    return session_.commit();
}

SessionResult TEventLogModel::rollback()
{
    return session_.rollback();
}

int TEventLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : storedRows();
}

int TEventLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers().size());
}

QVariant TEventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant TEventLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= storedRows())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row(), index.column());
    return {};
}

QString LogTimeText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    return QLocale().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace desktop
