#pragma once

#include "desktop/core/session/edit_session.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QStringList>

namespace desktop {

// What a delete of several rows did: rows the database no longer held are counted apart.
struct DeleteRowsResult
{
    int deleted = 0;
    int missing = 0;
    QString error;
    bool ok() const { return error.isEmpty() && missing == 0; }
};

// A read-only log table of a date range, newest first, whose rows can be deleted. It holds the
// dialog's edit session from construction to commit() or rollback(); destroyed without a
// commit, it rolls back, so a dialog closed in any other way keeps nothing.
class TEventLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TEventLogModel(fb::Database &database, QObject *parent = nullptr);
    ~TEventLogModel() override;

    // Reads the rows between from and to (both inclusive). Returns the text for the user or "".
    QString open(const QDateTime &from, const QDateTime &to);
    // Empties the table until the next open.
    void close();
    bool isOpen() const { return open_; }

    // Deletes the given rows in the transaction and drops them from the table.
    DeleteRowsResult deleteRows(QList<int> rows);

    // OK and Cancel: what became of the deletions.
    SessionResult commit();
    SessionResult rollback();
    bool isActive() const { return session_.isActive(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    fb::Transaction &transaction() { return session_.transaction(); }

    virtual QStringList headers() const = 0;
    // Reads the rows of the range into the subclass's storage, newest first.
    virtual void loadRows(const QDateTime &from, const QDateTime &to) = 0;
    virtual void clearRows() = 0;
    virtual int storedRows() const = 0;
    virtual QVariant cell(int row, int column) const = 0;
    // The delete of one row, how to tell it is done and how to take it back.
    virtual SessionWrite deletion(int row) const = 0;
    virtual void dropRow(int row) = 0;

private:
    TEditSession session_;
    bool open_ = false;
};

// Date and time as the log grids show them.
QString LogTimeText(const QDateTime &when);

} // namespace desktop
