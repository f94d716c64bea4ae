#pragma once

#include "desktop/core/session/edit_session.h"

#include <QStringList>

namespace desktop {

// A table as a grid writes its rows: the columns in the order of a row's values, which of them
// are the key, and which are not compared (blobs).
struct RowTable
{
    QString table;
    QStringList columns;
    QList<int> key;
    QList<int> uncompared{};
};

// The write of one grid row, carrying the row's whole effect in the dialog. `read` is the row
// as the dialog read it (empty for a row added in the dialog), `held` as the live transaction
// holds it (empty while not written), `wanted` as the user left it (empty: removed).
// Every statement is keyed on the row as last seen and compares its values, so that a row
// another user changed or removed meanwhile is met by no statement: the made-again form starts
// from `read` and sets only the columns the user changed; the undo starts from `wanted`.
SessionWrite RowWrite(const RowTable &table, const SessionRow &row, const QVariantList &read,
                      const QVariantList &held, const QVariantList &wanted);

} // namespace desktop
