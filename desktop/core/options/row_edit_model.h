#pragma once

#include "desktop/core/session/edit_session.h"
#include "desktop/core/session/row_writes.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QStringList>

namespace desktop {

// How a column is shown and edited.
enum class ColumnKind
{
    ReadOnly,
    Check,
    Text,
    Integer,
    Number2, // shown and edited as "0.00"
    Number3, // shown and edited as "0.000"
    Colour,  // a colour in the database's BGR integer form
    Picture, // an image file's bytes
    Choice,  // an index into the column's choices
    DateTime,
};

struct ColumnSpec
{
    QString caption;
    ColumnKind kind = ColumnKind::ReadOnly;
    int minimum = 0;
    int maximum = 0;
    int maxLength = 0; // text columns
    QStringList choices;
    bool nullable = false; // number columns: an emptied cell stores NULL
    bool single = false;   // number columns: a FLOAT column (single precision)
};

// Whether a number fits its column: finite, and within a FLOAT's range for a single column.
bool NumberFits(const ColumnSpec &spec, double number);

// A grid of database rows edited in the dialog's session: edits stay in the model until a row
// is stored (storeRow), which writes the row's whole effect so far (RowWrite). A row the
// database refuses, or that another user changed meanwhile, stays in edit with its values,
// marked as not stored, and the error goes back to the caller.
class TRowEditModel : public QAbstractTableModel, private SessionRows
{
    Q_OBJECT

public:
    // `watchNow` false: a subclass that holds the session itself watches it once it is made.
    TRowEditModel(TEditSession &session, QList<ColumnSpec> columns, QObject *parent = nullptr,
                  bool watchNow = true);
    ~TRowEditModel() override;

    const QList<ColumnSpec> &columns() const { return columns_; }
    bool isPending(int row) const { return pending_.contains(row); }
    bool hasPending() const { return !pending_.isEmpty(); }
    // Not stored as the user left it: refused, or changed by another user meanwhile.
    bool isRefused(int row) const { return refused_.contains(row); }
    QVariant value(int row, int column) const { return rows_.at(row).value(column); }

    // Stores one row when it has edits; returns the database's error or "".
    QString storeRow(int row);
    // Stores every row with edits, stopping at the first error.
    QString storeAll();
    // Deletes rows (stored ones through deleteRow); returns the database's error or "".
    QString removeRows(QList<int> rows);
    // What a failed read of the dialog means for the user's work, as the user is told.
    QString failureText(const fb::Error &error) { return session_.failure(error).userText(); }
    // The name of a row in a text for the user.
    virtual QString rowName(int row) const = 0;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    // For reads; writes go through execute() so that they survive a lost link.
    fb::Transaction &transaction() { return session_.transaction(); }
    qint64 execute(const QString &sql, const QVariantList &params)
    {
        return session_.execute(sql, params);
    }
    qint64 execute(const SessionWrite &write) { return session_.execute(write); }
    TEditSession &session() { return session_; }
    // Told of refused and committed rows; a subclass holding the session unwatches first.
    void watchSession();
    void unwatchSession();
    // Replaces all rows (each with one value per column, then any hidden key values).
    void resetRows(QList<QVariantList> rows);
    // Appends a row that is stored with insertRow; returns its index.
    int appendNewRow(QVariantList values);
    bool isNewRow(int row) const { return newRows_.contains(row); }
    void setValue(int row, int column, const QVariant &value) { rows_[row][column] = value; }
    // The row as the transaction holds it (empty for a new row).
    const QVariantList &written(int row) const { return written_.at(row); }

    // The table and a grid row's values in its column order.
    virtual RowTable table() const = 0;
    virtual QVariantList stored(const QVariantList &row) const = 0;
    // The row's whole effect so far, or its removal.
    SessionWrite rowWrite(int row, bool removed = false) const;

    // Writes the row; throws fb::Error when the database refuses it.
    virtual void writeRow(int row, bool isNew)
    {
        Q_UNUSED(isNew)
        execute(rowWrite(row));
    }
    // Deletes a stored row; throws fb::Error when the database refuses it.
    virtual void deleteRow(int row) { Q_UNUSED(row) }
    // After a refused insert (another user may have taken the key).
    virtual void insertRefused(int row) { Q_UNUSED(row) }

private:
    void rowRefused(const SessionRow &row) override;
    void rowsCommitted() override;
    SessionRow sessionRow(int row) const;
    // A failed write of the row, as the user is told: the column named where a text was too
    // long for the database.
    SessionResult failureOf(int row, const fb::Error &error);

    TEditSession &session_;
    QList<ColumnSpec> columns_;
    QList<QVariantList> rows_;
    QList<QVariantList> written_;
    QList<QVariantList> read_; // as the dialog read it, or as last committed
    QList<int> ids_;           // stays with the row while it is edited
    int nextId_ = 0;
    QSet<int> pending_;
    QSet<int> newRows_;
    QSet<int> refused_;
    bool watching_ = false;
};

// Colours are stored as 0x00BBGGRR.
QColor ColourFromStored(int stored);
int StoredFromColour(const QColor &colour);

} // namespace desktop
