#include "desktop/core/options/edit_session.h"

namespace desktop {

TEditSession::TEditSession(fb::Database &database)
    : database_(database)
    , transaction_(begin())
{}

fb::Transaction TEditSession::begin()
{
    return database_.begin({fb::Isolation::ReadCommitted, false, 10});
}

fb::Transaction &TEditSession::transaction()
{
    if (!ended_ && !transaction_.isActive()) {
        // Built aside: a failure half way leaves nothing half made for the next try.
        fb::Transaction fresh = begin();
        for (const Write &write : writes_)
            fresh.execute(write.sql, write.params);
        transaction_ = std::move(fresh);
    }
    return transaction_;
}

qint64 TEditSession::execute(const QString &sql, const QVariantList &params)
{
    const qint64 rows = transaction().execute(sql, params);
    writes_.append({sql, params});
    return rows;
}

void TEditSession::commit()
{
    transaction().commit();
    ended_ = true;
    writes_.clear();
}

void TEditSession::rollback() noexcept
{
    ended_ = true;
    writes_.clear();
    try {
        if (transaction_.isActive())
            transaction_.rollback();
    } catch (const fb::Error &) {
        // A lost link ends the transaction on the server as well.
    }
}

} // namespace desktop
