/*
 * Keeps an editable grid of database rows in step with the session's transaction. Three parallel
 * lists hold each row as shown, as last written to the transaction, and as last read or committed;
 * the pending, new and refused sets hold indexes into them. setData changes only the shown values
 * and marks the row pending, and storeRow then writes it through the session. The session reports
 * back through rowRefused and rowsCommitted, which adjust the other two lists. Whatever adds or
 * removes a row must change all the lists and sets together.
 */
#include "desktop/core/options/row_edit_model.h"

#include "platform/firebird/error.h"

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace desktop {

TRowEditModel::TRowEditModel(TEditSession &session, QList<ColumnSpec> columns, QObject *parent,
                             bool watchNow)
    : QAbstractTableModel(parent)
    , session_(session)
    , columns_(std::move(columns))
{
    if (watchNow)
        watchSession();
}

TRowEditModel::~TRowEditModel()
{
    // The session must not call a model that is gone. After an earlier unwatch by a subclass this
    // does nothing.
    unwatchSession();
}

void TRowEditModel::watchSession()
{
    if (!watching_)
        session_.watch(this);
    watching_ = true;
}

void TRowEditModel::unwatchSession()
{
    if (watching_)
        session_.unwatch(this);
    watching_ = false;
}

// Replaces the shown rows and drops all edits not yet stored. nextId_ runs on across resets, so a
// report about a row from before the reset matches none of the new ones.
void TRowEditModel::resetRows(QList<QVariantList> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    written_ = rows_;
    read_ = rows_;
    ids_.clear();
    for (qsizetype i = 0; i < rows_.size(); ++i)
        ids_.append(nextId_++);
    pending_.clear();
    newRows_.clear();
    refused_.clear();
    endResetModel();
}

// The empty written_ and read_ entries say that the database does not have the row yet. It is
// pending from the start, so storeRow inserts it even if the user never edits it.
int TRowEditModel::appendNewRow(QVariantList values)
{
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    rows_.append(std::move(values));
    written_.append(QVariantList());
    read_.append(QVariantList());
    ids_.append(nextId_++);
    newRows_.insert(row);
    pending_.insert(row);
    endInsertRows();
    return row;
}

// The key joins the model's address in hex with the row's id, as in "5f10:3". Models on the same
// session thus stay apart, and the key still fits after rows above are removed, which an index
// would not.
SessionRow TRowEditModel::sessionRow(int row) const
{
    return {QStringLiteral("%1:%2").arg(quintptr(this), 0, 16).arg(ids_.at(row)), rowName(row)};
}

// An empty list stands for "no row" and is passed on without calling stored(). A new row gives
// empty, empty, values; the removal of a stored row gives values, values, empty.
SessionWrite TRowEditModel::rowWrite(int row, bool removed) const
{
    const auto values = [this](const QVariantList &list) {
        return list.isEmpty() ? QVariantList() : stored(list);
    };
    return RowWrite(table(), sessionRow(row), values(read_.at(row)), values(written_.at(row)),
                    removed ? QVariantList() : stored(rows_.at(row)));
}

// Puts a row back in edit after its write was not made. If it was read as A and written as B,
// written_ returns to A while the screen keeps B, and the next storeRow writes B again.
void TRowEditModel::rowRefused(const SessionRow &refused)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (sessionRow(row).key != refused.key)
            continue;
        // The transaction does not hold the row as the user left it: the user's values stay,
        // to be stored again or given up with Cancel.
        written_[row] = read_.at(row);
        // With nothing read or committed, the next store has to be an insert again.
        if (read_.at(row).isEmpty())
            newRows_.insert(row);
        pending_.insert(row);
        refused_.insert(row);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

// What the transaction held is now committed, so it becomes the state that later writes start from
// and that a later refusal returns to.
void TRowEditModel::rowsCommitted()
{
    for (int row = 0; row < rowCount(); ++row)
        if (!pending_.contains(row))
            read_[row] = written_.at(row);
}

// Turns the error into the session's result and, for a text that is too long, names the column.
// The message gives only lengths, so the first text column of exactly the actual length is taken:
// for 27 against 20, the first one with 27 characters. If none matches, the session's own text
// stands.
SessionResult TRowEditModel::failureOf(int row, const fb::Error &error)
{
    SessionResult result = session_.failure(error, sessionRow(row));
    // "expected length 20, actual 27": the column whose text has the actual length.
    static const QRegularExpression lengths(
        QStringLiteral("expected length (\\d+), actual (\\d+)"));
    const QRegularExpressionMatch match = lengths.match(error.message());
    if (!result.connectionLost && match.hasMatch()) {
        const int limit = match.captured(1).toInt();
        const int actual = match.captured(2).toInt();
        for (int column = 0; column < columnCount(); ++column) {
            const QVariant &v = rows_.at(row).at(column);
            if (columns_.at(column).kind == ColumnKind::Text && !fb::isNull(v) &&
                v.toString().size() == actual) {
                result.refusal =
                    tr("%1: höchstens %2 Zeichen").arg(columns_.at(column).caption).arg(limit);
                break;
            }
        }
    }
    return result;
}

// Ends in one of three ways: the row is stored; the session keeps the failed write and the row
// counts as written, though a text is returned; or the row is refused and stays pending with its
// values. A row without edits returns "" at once.
QString TRowEditModel::storeRow(int row)
{
    if (!pending_.contains(row))
        return {};
    const bool isNew = newRows_.contains(row);
    try {
        writeRow(row, isNew);
    } catch (const fb::Error &e) {
        // Asked before failureOf calls the session again, so that the answer belongs to this
        // write.
        const bool kept = session_.lastWriteKept();
        const SessionResult result = failureOf(row, e);
        if (kept) {
            // The session keeps the row's write and makes it on the next use.
            written_[row] = rows_.at(row);
            // The row leaves the edit state here; a later rowRefused for it brings that state
            // back.
            pending_.remove(row);
            newRows_.remove(row);
            return result.userText();
        }
        // Only a new row gets this hook, where a subclass can prepare the row for its next try. A
        // RowConflict skips it.
        if (isNew && !dynamic_cast<const RowConflict *>(&e)) {
            try {
                insertRefused(row);
            } catch (const fb::Error &) {
                // The refusal is what the user needs to see; the retry asks again.
            }
        }
        // pending_ and newRows_ stay as they are, so the next storeRow makes the same kind of
        // write again.
        refused_.insert(row);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return result.userText();
    }
    pending_.remove(row);
    newRows_.remove(row);
    refused_.remove(row);
    written_[row] = rows_.at(row);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return {};
}

QString TRowEditModel::storeAll()
{
    // One row refused does not keep the others from being stored.
    QString first;
    for (int row = 0; row < rowCount(); ++row) {
        const QString error = storeRow(row);
        // The caller gets the first error only; rows that fail later still have their state set by
        // storeRow.
        if (first.isEmpty())
            first = error;
    }
    return first;
}

QString TRowEditModel::removeRows(QList<int> rows)
{
    // Going from the highest index down keeps the remaining indexes valid, and duplicates must go
    // because a removed index would then mean the next row: {2, 5, 2} becomes 5, 2. A refusal ends
    // the loop, with the rows above already removed and those below untouched.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString keptText;
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        // A new row is not in the database, so it only leaves the model.
        if (!newRows_.contains(row)) {
            try {
                deleteRow(row);
            } catch (const fb::Error &e) {
                const bool kept = session_.lastWriteKept();
                const SessionResult result = failureOf(row, e);
                if (!kept)
                    return result.userText();
                // Kept by the session: the deletion is made on the next use.
                keptText = result.userText();
            }
        }
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        written_.removeAt(row);
        read_.removeAt(row);
        ids_.removeAt(row);
        // The sets hold indexes, so those above the removed row move down by one: removing 3 turns
        // {1, 3, 5} into {1, 4}.
        const auto shifted = [row](const QSet<int> &set) {
            QSet<int> result;
            for (const int r : set)
                if (r != row)
                    result.insert(r > row ? r - 1 : r);
            return result;
        };
        pending_ = shifted(pending_);
        newRows_ = shifted(newRows_);
        refused_ = shifted(refused_);
        endRemoveRows();
    }
    return keptText;
}

int TRowEditModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TRowEditModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TRowEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columns_.value(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// For a single column 1e39 is rejected, as a float ends near 3.4e38; a double column takes it.
bool NumberFits(const ColumnSpec &spec, double number)
{
    if (!std::isfinite(number))
        return false;
    return !spec.single || std::abs(number) <= double(std::numeric_limits<float>::max());
}

QVariant TRowEditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return {};
    const ColumnSpec &spec = columns_.at(index.column());
    const QVariant &v = rows_.at(index.row()).at(index.column());
    if (role == Qt::EditRole) // a time kept to 1/10000 s is shown and edited to the ms
        return spec.kind == ColumnKind::DateTime && !fb::isNull(v) ? QVariant(v.toDateTime()) : v;
    // Edit values were answered above, so the mark changes only how the row looks. Roles other
    // than these two go on to the column's kind.
    if (refused_.contains(index.row())) {
        if (role == Qt::ToolTipRole)
            return tr("Nicht gespeichert");
        if (role == Qt::ForegroundRole)
            return QColor(Qt::red);
    }
    switch (spec.kind) {
    case ColumnKind::Check:
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case ColumnKind::Number2:
    case ColumnKind::Number3:
        if (role == Qt::DisplayRole && !fb::isNull(v))
            return QLocale().toString(v.toDouble(), 'f', spec.kind == ColumnKind::Number2 ? 2 : 3);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case ColumnKind::Colour:
        if (role == Qt::DecorationRole || role == Qt::BackgroundRole)
            return ColourFromStored(v.toInt());
        return {};
    case ColumnKind::Picture:
        if (role == Qt::DecorationRole && !fb::isNull(v)) {
            // Bytes that do not decode as an image leave the cell empty; others are scaled to a
            // height of 32 with their proportions kept.
            const QImage image = QImage::fromData(v.toByteArray());
            return image.isNull() ? QVariant() : QVariant(image.scaledToHeight(32));
        }
        return {};
    case ColumnKind::Choice:
        if (role == Qt::DisplayRole)
            return spec.choices.value(v.toInt());
        return {};
    case ColumnKind::DateTime:
        if (role == Qt::DisplayRole && !fb::isNull(v))
            return QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat) +
                   QLatin1Char(' ') + v.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
        return {};
    default:
        if (role == Qt::DisplayRole)
            return fb::isNull(v) ? QVariant() : v;
        return {};
    }
}

// Checks and converts a value by the column's kind before it touches the row; a false return
// leaves cell and pending state unchanged. Nothing is written to the database here.
bool TRowEditModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const ColumnSpec &spec = columns_.at(index.column());
    QVariant stored = value;
    if (spec.kind == ColumnKind::Check) {
        // A partly checked state counts as unchecked, since only Qt::Checked gives true.
        if (role == Qt::CheckStateRole)
            stored = value.toInt() == Qt::Checked;
        else
            stored = value.toBool();
    } else if (role != Qt::EditRole) {
        return false;
    } else if (spec.kind == ColumnKind::Integer || spec.kind == ColumnKind::Choice) {
        // Both limits are inclusive and default to 0, so a column must set them to accept anything
        // but 0. For a choice the maximum is the last valid index.
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < spec.minimum || number > spec.maximum)
            return false;
        stored = number;
    } else if ((spec.kind == ColumnKind::Number2 || spec.kind == ColumnKind::Number3) &&
               spec.nullable && fb::isNull(value)) {
        // This case comes before the number branch, which would refuse an emptied cell because it
        // does not parse.
        stored = QVariant::fromValue(nullptr);
    } else if (spec.kind == ColumnKind::Number2 || spec.kind == ColumnKind::Number3) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !NumberFits(spec, number))
            return false;
        stored = number;
    } else if (spec.kind == ColumnKind::Text) {
        // No more than the column holds.
        if (spec.maxLength > 0 && value.toString().size() > spec.maxLength)
            return false;
        // Text that is too long was refused above, not cut; a maxLength of 0 means no limit.
        stored = value.toString();
    } else if (spec.kind == ColumnKind::DateTime) {
        // A stored 10:15:30.1234 is edited as 10:15:30.123. Closing the editor unchanged reports
        // success but does not make the row pending, so the last digit survives.
        const QDateTime when = value.toDateTime();
        if (!when.isValid())
            return false;
        // The same time to the ms: the stored time stays whole (1/10000 s included).
        if (rows_.at(index.row()).at(index.column()).toDateTime() == when)
            return true;
        stored = when;
    }
    // Colour and Picture have no branch above, so their values must already arrive in the stored
    // form.
    rows_[index.row()][index.column()] = stored;
    pending_.insert(index.row());
    emit dataChanged(index, index);
    return true;
}

// setData relies on these flags: a ReadOnly column has neither the editable nor the checkable one
// and is turned away there.
Qt::ItemFlags TRowEditModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (columns_.at(index.column()).kind) {
    case ColumnKind::ReadOnly:
        return base;
    case ColumnKind::Check:
        return base | Qt::ItemIsUserCheckable;
    default:
        return base | Qt::ItemIsEditable;
    }
}

// The lowest byte is red: 0x0080FF gives red 255, green 128, blue 0. Bits above the lower 24 are
// ignored.
QColor ColourFromStored(int stored)
{
    return QColor(stored & 0xff, (stored >> 8) & 0xff, (stored >> 16) & 0xff);
}

// Reverses ColourFromStored; the colour's alpha is not kept.
int StoredFromColour(const QColor &colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

} // namespace desktop
