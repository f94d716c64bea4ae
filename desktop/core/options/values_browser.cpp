/*
 * Shows the rows of one device through a search filter and decides when that view may change.
 * Choosing a device or applying a new search first has the model store its pending edits, and a
 * refused row ends the call before anything on screen moves. Only then are rows loaded or the
 * filter set. Database errors come back as a result with a text for the user.
 */
#include "desktop/core/options/values_browser.h"

#include "platform/firebird/error.h"

#include <QRegularExpression>
#include <algorithm>

namespace desktop {

TValuesBrowser::TValuesBrowser(fb::Database &database, qint64 rowLimit)
    : model_(std::make_unique<TValuesModel>(database, rowLimit))
    , search_(std::make_unique<QSortFilterProxyModel>())
{
    // Search in the shown texts of every column; an edited row stays until the next search.
    search_->setSourceModel(model_.get());
    search_->setFilterKeyColumn(-1);
    search_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    search_->setDynamicSortFilter(false);
}

TValuesBrowser::~TValuesBrowser() = default;

// Translates the model's result into the dialog's. The error text is filled by the model only for
// Failed.
ValuesLoad TValuesBrowser::load(int device, const QDateTime &from, const QDateTime &to)
{
    ValuesLoad outcome;
    switch (model_->load(device, from, to, &outcome.error)) {
    case TValuesModel::LoadResult::Loaded:
        outcome.result = ValuesLoad::Result::Loaded;
        break;
    case TValuesModel::LoadResult::TooManyRows:
        outcome.result = ValuesLoad::Result::TooManyRows;
        break;
    case TValuesModel::LoadResult::Failed:
        outcome.result = ValuesLoad::Result::Failed;
        break;
    }
    return outcome;
}

ValuesLoad TValuesBrowser::chooseDevice(int index, const QString &name, const QDateTime &from,
                                        const QDateTime &to)
{
    // Storing comes before the load, because the load empties the model and edits still pending
    // there would go with it.
    const QString pending = model_->storeAll();
    if (!pending.isEmpty())
        return {ValuesLoad::Result::Refused, pending};
    std::optional<int> device;
    try {
        device = model_->deviceId(name);
    } catch (const fb::Error &e) {
        return {ValuesLoad::Result::Refused, model_->failureText(e)};
    }
    // Set only once the pending rows are stored and the name is looked up. After Refused,
    // shownDevice() therefore still gives the old index, and the caller can set its list back to
    // it.
    shownDevice_ = index;
    if (!device) {
        model_->clear();
        return {ValuesLoad::Result::Cleared, {}};
    }
    return load(*device, from, to);
}

ValuesLoad TValuesBrowser::reload(const QString &name, const QDateTime &from, const QDateTime &to)
{
    try {
        // The loaded device wins over the name. A load that failed or found too many rows leaves
        // no device loaded, so a narrower range after it goes by the name again.
        const std::optional<int> device =
            model_->loadedDevice() ? model_->loadedDevice() : model_->deviceId(name);
        if (device)
            return load(*device, from, to);
        return {ValuesLoad::Result::Cleared, {}};
    } catch (const fb::Error &e) {
        return {ValuesLoad::Result::Failed, model_->failureText(e)};
    }
}

TValuesBrowser::Search TValuesBrowser::search(const QString &text, QString *error)
{
    // The filter keeps a fixed string in escaped form, so the new text is escaped before
    // comparing: "1.5" is held as "1\.5".
    if (search_->filterRegularExpression().pattern() == QRegularExpression::escape(text))
        return Search::Unchanged;
    const QString pending = model_->storeAll();
    if (!pending.isEmpty()) {
        if (error)
            *error = pending;
        return Search::Refused;
    }
    search_->setFilterFixedString(text);
    return Search::Applied;
}

// Translates grid rows into model rows, which differ as soon as the search hides something: with
// model rows 0 and 1 hidden, grid row 0 is model row 2. Sorting makes the result independent of
// the order of selection.
QList<int> TValuesBrowser::modelRows(const QModelIndexList &selectedRows,
                                     const QModelIndex &current) const
{
    QList<int> rows;
    for (const QModelIndex &index : selectedRows)
        rows << search_->mapToSource(index).row();
    if (rows.isEmpty() && current.isValid())
        rows << search_->mapToSource(current).row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace desktop
