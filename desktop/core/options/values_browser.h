#pragma once

#include "desktop/core/options/values_model.h"

#include <QDateTime>
#include <QModelIndexList>
#include <QSortFilterProxyModel>
#include <memory>

namespace desktop {

// What a load of the values grid came to, for the dialog to show.
struct ValuesLoad
{
    enum class Result
    {
        Loaded,
        Cleared,     // no device of that name: no rows
        TooManyRows, // the range holds more rows than the limit: no rows
        Failed,      // error says why
        Refused,     // a row of the shown device was refused (error): its rows stay shown
    };
    Result result = Result::Cleared;
    QString error;
};

// The rows of the recorded values as the grid shows them: the values model of one device and
// range, seen through the search (rows with the search text in one of their cells), and which
// device of the list the shown rows belong to. Edits of rows about to be hidden stay in the
// transaction; a refused row keeps the device and the search as they were, so that it stays
// in sight for a correction.
class TValuesBrowser
{
public:
    TValuesBrowser(fb::Database &database, qint64 rowLimit);
    ~TValuesBrowser();

    TValuesModel &model() { return *model_; }
    QSortFilterProxyModel &shownRows() { return *search_; }
    // The index in the device list of the rows shown.
    int shownDevice() const { return shownDevice_; }

    // The device at `index` of the list, named `name`, was chosen: its rows between from and to.
    ValuesLoad chooseDevice(int index, const QString &name, const QDateTime &from,
                            const QDateTime &to);
    // The rows of the loaded device (of `name` when none is loaded) again, for a new range.
    ValuesLoad reload(const QString &name, const QDateTime &from, const QDateTime &to);

    enum class Search
    {
        Unchanged,
        Applied,
        Refused, // a pending row was refused: `error` says why and the search stays
    };
    Search search(const QString &text, QString *error);

    // Model rows of the chosen grid rows (the current one when none is selected), in order.
    QList<int> modelRows(const QModelIndexList &selectedRows, const QModelIndex &current) const;

private:
    ValuesLoad load(int device, const QDateTime &from, const QDateTime &to);

    std::unique_ptr<TValuesModel> model_;
    std::unique_ptr<QSortFilterProxyModel> search_;
    int shownDevice_ = 0;
};

} // namespace desktop
