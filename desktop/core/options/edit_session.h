#pragma once

#include "platform/firebird/database.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace desktop {

// The one transaction of a modal editing dialog, kept across a lost database link: every write
// is remembered, and when the link was lost the next use begins a fresh transaction and makes
// those writes again, so that a retried OK stores everything the user edited. Commit and
// rollback end it; it never resumes after that.
class TEditSession
{
public:
    // Throws fb::Error when the transaction cannot start.
    explicit TEditSession(fb::Database &database);

    // The live transaction, after a lost link a fresh one holding every write made so far.
    // Throws fb::Error when the database cannot be reached or refuses a write made again.
    fb::Transaction &transaction();
    // Runs a write in the live transaction and remembers it once it succeeded.
    qint64 execute(const QString &sql, const QVariantList &params = {});

    void commit();
    // Never throws: a lost link ends the transaction on the server as well.
    void rollback() noexcept;
    bool isActive() const { return transaction_.isActive(); }

private:
    struct Write
    {
        QString sql;
        QVariantList params;
    };

    fb::Transaction begin();

    fb::Database &database_;
    fb::Transaction transaction_;
    QList<Write> writes_;
    bool ended_ = false;
};

} // namespace desktop
