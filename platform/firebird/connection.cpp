/*
 * Holds one server attachment that is made on demand: open() attaches when none is held,
 * attachment() goes through open(), and run() drops a lost attachment so that the next use
 * attaches again. The pointer changes only under attachmentMutex_, which abort() also takes from
 * other threads. close() and drop() put their blocking call between beginGoodbye() and
 * endGoodbye(), so that abort() leaves it alone. The generation counter rises as attachments come
 * and go, which lets holders of older handles notice that theirs are dead.
 */
#include "platform/firebird/connection.h"

#include "platform/firebird/statement.h"
#include "platform/firebird/transaction.h"

#include <ibase.h>
#include <utility>

namespace fb::detail {

using namespace Firebird;

Connection::Connection(ConnectionParams params)
    : params_(std::move(params))
{}

Connection::~Connection()
{
    try {
        close();
    } catch (const Error &) {
        // Closing at destruction has nobody to report to; the server drops the attachment.
    }
}

std::string Connection::buildDpb(int pageSize) const
{
    Status status;
    Owned<IXpbBuilder> builder(util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0));
    const QByteArray user = params_.user.toUtf8();
    const QByteArray password = params_.password.toUtf8();
    const QByteArray charset = params_.charset.toUtf8();
    builder->insertString(&status, isc_dpb_user_name, user.constData());
    builder->insertString(&status, isc_dpb_password, password.constData());
    builder->insertString(&status, isc_dpb_lc_ctype, charset.constData());
    builder->insertInt(&status, isc_dpb_connect_timeout, params_.connectTimeoutSeconds);
    // open() passes 0, so an attach carries only login, character set and timeout. create() with
    // 16384, say, also sends the page size, the new database's default character set and the
    // dialect.
    if (pageSize > 0) {
        builder->insertInt(&status, isc_dpb_page_size, pageSize);
        builder->insertString(&status, isc_dpb_set_db_charset, charset.constData());
        builder->insertInt(&status, isc_dpb_sql_dialect, 3);
    }
    // Copied with an explicit length, since the block is binary and may contain zero bytes; the
    // builder's own buffer goes with the builder.
    return std::string(reinterpret_cast<const char *>(builder->getBuffer(&status)),
                       builder->getBufferLength(&status));
}

void Connection::open()
{
    if (attachment_)
        return;
    const QString context = QStringLiteral("cannot connect to %1").arg(params_.describe());
    guarded(context, [&] {
        const std::string dpb = buildDpb(0);
        Status status;
        Ref<IProvider> provider(master()->getDispatcher());
        // The temporary from toUtf8() lives until the end of this full expression, so its pointer
        // holds for the whole call.
        replace(Ref<IAttachment>(provider->attachDatabase(
            &status, params_.connectionString().toUtf8().constData(), unsigned(dpb.size()),
            reinterpret_cast<const unsigned char *>(dpb.data()))));
    });
    ++generation_;
}

void Connection::create(int pageSize)
{
    // The old attachment goes first, so a failed creation leaves the connection closed.
    close();
    const QString context = QStringLiteral("cannot create database %1").arg(params_.describe());
    guarded(context, [&] {
        const std::string dpb = buildDpb(pageSize);
        Status status;
        Ref<IProvider> provider(master()->getDispatcher());
        replace(Ref<IAttachment>(provider->createDatabase(
            &status, params_.connectionString().toUtf8().constData(), unsigned(dpb.size()),
            reinterpret_cast<const unsigned char *>(dpb.data()))));
    });
    ++generation_;
}

Statement &Connection::cachedStatement(const std::shared_ptr<Connection> &self, const QString &sql,
                                       const Transaction &transaction)
{
    // The key is the exact text, so different spacing makes a second entry. The Statement is
    // constructed before emplace() runs; if that throws, no entry is left behind.
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, std::make_unique<Statement>(self, sql, transaction)).first;
    return *it->second;
}

void Connection::clearStatements()
{
    statements_.clear();
}

void Connection::close()
{
    clearStatements();
    Firebird::IAttachment *attachment = beginGoodbye();
    if (!attachment)
        return;
    // Raised before the detach, so handles count as dead even when the detach throws.
    ++generation_;
    try {
        guarded(QStringLiteral("cannot disconnect from %1").arg(params_.describe()), [&] {
            Status status;
            attachment->detach(&status);
        });
    } catch (const Error &) {
        // After a failure the reference is still held here and reset() gives it back; on both
        // paths attachment_ ends up empty.
        endGoodbye().reset();
        throw;
    }
    endGoodbye().release(); // detach released the interface
}

void Connection::drop()
{
    clearStatements();
    // A failed open throws here, before goodbye_ is set, so the flag is not left standing.
    this->attachment(); // opens it when needed
    Firebird::IAttachment *attachment = beginGoodbye();
    try {
        run(QStringLiteral("cannot drop database %1").arg(params_.describe()), [&] {
            Status status;
            attachment->dropDatabase(&status);
        });
    } catch (const Error &) {
        endGoodbye().reset();
        throw;
    }
    endGoodbye().release(); // dropDatabase released the interface
    ++generation_;
}

IAttachment *Connection::beginGoodbye()
{
    const std::lock_guard lock(attachmentMutex_);
    // Set under the same lock abort() takes: a cancel has either finished before the detach or
    // drop starts, or sees the flag and stays away.
    goodbye_ = attachment_ != nullptr;
    return attachment_.get();
}

Ref<IAttachment> Connection::endGoodbye()
{
    const std::lock_guard lock(attachmentMutex_);
    goodbye_ = false;
    return std::move(attachment_);
}

IAttachment *Connection::attachment()
{
    open();
    return attachment_.get();
}

void Connection::forget()
{
    takeAttachment().reset();
    ++generation_;
}

void Connection::replace(Ref<IAttachment> attachment)
{
    // Declared outside the locked block, so the old attachment is released after the mutex is free
    // and cannot hold up abort().
    Ref<IAttachment> previous;
    {
        const std::lock_guard lock(attachmentMutex_);
        previous = std::exchange(attachment_, std::move(attachment));
    }
}

Ref<IAttachment> Connection::takeAttachment()
{
    const std::lock_guard lock(attachmentMutex_);
    return std::move(attachment_);
}

void Connection::abort() noexcept
{
    const std::lock_guard lock(attachmentMutex_);
    // The client library frees the link's state as a detach or drop ends, and a cancel that
    // meets that end works on freed memory; a goodbye is therefore never cut.
    if (!attachment_ || goodbye_)
        return;
    try {
        // The client library closes its socket at once; the server rolls back what was open.
        Status status;
        attachment_->cancelOperation(&status, fb_cancel_abort);
    } catch (const FbException &) {
        // Nothing more can be done to a link that is gone.
    }
}

} // namespace fb::detail
