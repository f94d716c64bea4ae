#pragma once

#include "db/program_options.h"
#include "desktop/core/session/edit_session.h"

#include <QMap>
#include <QVariant>

namespace desktop {

// Option rows as (ID, PROPERTY_NAME, PROPERTY_VALUE), a protected row in its protected form;
// by number, a row that is not there is missing.
using OptionRows = QMap<int, QVariantList>;

// Every option row as the transaction holds it.
OptionRows StoredOptions(fb::Transaction &transaction);

// The session's name of an option row's write, as OptionWrite gives it; -1 for another row.
int OptionOfRow(const SessionRow &row);

// The option row as it is to be stored with `value` (a protected one in protected form).
QVariantList OptionRow(const db::ProgramOptionsStore &store, db::OptionId id, const QString &value);

// The write of one option row to `wanted` (as OptionRow gives it). `read` is the row as the
// dialog read it (empty: there was none), `held` as the live transaction holds it. Keyed on the
// row as last seen: where another user changed the row meanwhile, the write, its replay after a
// lost link and its undo meet no row, and theirs stays (desktop::RowConflict names the option).
SessionWrite OptionWrite(const QVariantList &wanted, const QVariantList &read,
                         const QVariantList &held);

} // namespace desktop
