#pragma once

#include "db/program_options.h"
#include "desktop/core/session/edit_session.h"

#include <QMap>
#include <QVariant>

namespace desktop {

// An option row as stored (a protected row in its protected form).
struct StoredOption
{
    QVariant name;
    QVariant value;
};

// Every option row as the transaction holds it, by number.
QMap<int, StoredOption> StoredOptions(fb::Transaction &transaction);

// The write of one option row. Made again it changes nothing; its undo puts the row back as
// `before` holds it (or removes it), which changes nothing where the write did not arrive.
SessionWrite OptionWrite(const db::ProgramOptionsStore &store, db::OptionId id,
                         const QString &value, const QMap<int, StoredOption> &before);

} // namespace desktop
