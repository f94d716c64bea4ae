/*
 * Reads one device's chart rows from Firebird over a connection of its own and reports how many
 * came and how long that took. Errors surface as exceptions, because Status holds a
 * ThrowStatusWrapper, so the calls are not followed by checks. The clock starts after attaching
 * and is read once the cursor is closed, which leaves connecting, commit and detach out of the
 * time.
 */
#include "bench/plain_fetch.h"

#include <QElapsedTimer>
#include <cstring>
#include <firebird/Interface.h>
#include <ibase.h>
#include <stdexcept>
#include <vector>

namespace bench_support {

using namespace Firebird;

namespace {

IMaster *master()
{
    return fb_get_master_interface();
}

class Status
{
public:
    Status()
        : wrapper_(master()->getStatus())
    {}
    ~Status() { wrapper_.dispose(); }
    ThrowStatusWrapper *operator&() { return &wrapper_; }

private:
    ThrowStatusWrapper wrapper_;
};

// Firebird counts the fraction of a second in units of 0.1 ms, hence msec * 10: 250 ms become
// 2500. Date and time are taken as t holds them, with no change of time zone.
ISC_TIMESTAMP timestampOf(IUtil *util, const QDateTime &t)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = util->encodeDate(unsigned(t.date().year()), unsigned(t.date().month()),
                                         unsigned(t.date().day()));
    ts.timestamp_time =
        util->encodeTime(unsigned(t.time().hour()), unsigned(t.time().minute()),
                         unsigned(t.time().second()), unsigned(t.time().msec() * 10));
    return ts;
}

} // namespace

PlainFetch plainChartFetch(const fb::ConnectionParams &params, int deviceId, const QDateTime &from,
                           const QDateTime &to)
{
    Status status;
    IUtil *util = master()->getUtilInterface();
    IProvider *provider = master()->getDispatcher();
    IXpbBuilder *dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, params.user.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_password, params.password.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    IAttachment *attachment =
        provider->attachDatabase(&status, params.connectionString().toUtf8().constData(),
                                 dpb->getBufferLength(&status), dpb->getBuffer(&status));
    dpb->dispose();

    QElapsedTimer clock;
    clock.start();
    // Read-only, read committed with record versions: a row that another transaction is changing
    // is read in its last committed version, without waiting.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                 isc_tpb_rec_version};
    ITransaction *tr = attachment->startTransaction(&status, sizeof tpb, tpb);
    IStatement *statement = attachment->prepare(
        &status, tr, 0,
        "SELECT DATUM_ZEIT, INPUT1, INPUT2, INPUT3, INPUT4, INPUT5, INPUT6, INPUT7, INPUT8, "
        "TEXT1, TEXT2, TEXT3, TEXT4, TEXT5, TEXT6, TEXT7, TEXT8 FROM KURVENAUFZEICHNUNG "
        "WHERE VERIDANE_ID = ? AND DATUM_ZEIT BETWEEN ? AND ? ORDER BY DATUM_ZEIT",
        SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *in = statement->getInputMetadata(&status);
    // The zero fill matters: the message has a null indicator beside each value, and 0 there means
    // not null. put() fills in the values alone.
    std::vector<unsigned char> input(in->getMessageLength(&status), 0);
    const auto put = [&](unsigned i, const void *value, size_t size) {
        std::memcpy(&input[in->getOffset(&status, i)], value, size);
    };
    // Sent as two bytes, so deviceId must fit a short (at most 32767).
    const short id = short(deviceId);
    const ISC_TIMESTAMP tsFrom = timestampOf(util, from);
    const ISC_TIMESTAMP tsTo = timestampOf(util, to);
    put(0, &id, sizeof id);
    put(1, &tsFrom, sizeof tsFrom);
    put(2, &tsTo, sizeof tsTo);
    IMessageMetadata *out = statement->getOutputMetadata(&status);
    std::vector<unsigned char> row(out->getMessageLength(&status));
    IResultSet *cursor = statement->openCursor(&status, tr, in, input.data(), out, 0);
    PlainFetch result;
    // After the last row the result is no longer RESULT_OK. Each row overwrites the one before,
    // since only the count is kept.
    while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK)
        ++result.rows;
    cursor->close(&status);
    result.seconds = clock.elapsed() / 1000.0;
    out->release();
    in->release();
    statement->free(&status);
    tr->commit(&status);
    attachment->detach(&status);
    return result;
}

} // namespace bench_support
