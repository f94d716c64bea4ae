/*
 * Runs backup, restore, shutdown and the return online through the server's service manager. A
 * ServiceLink attaches, a start block names the action and its parameters, and query is then
 * called in a loop, because the service runs on its own and shows its output, its requests and its
 * end in the answers. Backup data travels inside those queries, so it is read from and written to
 * the caller's QIODevice and not a file on the server. An answer is a run of tagged items, read up
 * to isc_info_end.
 */
#include "platform/firebird_services/service_manager.h"

#include "platform/firebird/client.h"
#include "platform/firebird/database.h"

#include <QByteArray>
#include <QtEndian>
#include <firebird/Interface.h>
#include <ibase.h>

namespace fb {

using namespace Firebird;
using detail::guarded;
using detail::master;
using detail::Owned;
using detail::Ref;
using detail::Status;
using detail::util;

namespace {

// Largest piece of backup data sent in one query: 32768 bytes, which fits the 16-bit length
// written before it.
constexpr int chunkSize = 32 * 1024;
// Answers travel with a 16-bit length: a larger buffer would be cut to its low 16 bits.
constexpr unsigned resultSize = 60 * 1024;

// One attachment to the service manager of the database's server.
class ServiceLink
{
public:
    explicit ServiceLink(const ConnectionParams &params)
    {
        Status status;
        Owned<IXpbBuilder> spb(util()->getXpbBuilder(&status, IXpbBuilder::SPB_ATTACH, nullptr, 0));
        const QByteArray user = params.user.toUtf8();
        const QByteArray password = params.password.toUtf8();
        spb->insertString(&status, isc_spb_user_name, user.constData());
        spb->insertString(&status, isc_spb_password, password.constData());
        // The name holds only server and port, for example db1/3050:service_mgr: the service
        // manager belongs to the server, and the database is named later, in the start block.
        const QByteArray name =
            QStringLiteral("%1/%2:service_mgr").arg(params.server).arg(params.port).toUtf8();
        Ref<IProvider> provider(master()->getDispatcher());
        service_.reset(provider->attachServiceManager(
            &status, name.constData(), spb->getBufferLength(&status), spb->getBuffer(&status)));
    }
    ~ServiceLink()
    {
        if (service_) {
            try {
                Status status;
                // release() is reached only after a good detach; a destructor must not throw, so a
                // failed one is swallowed.
                service_->detach(&status);
                service_.release();
            } catch (const FbException &) {
                // released below
            }
        }
    }

    void start(IXpbBuilder *spb)
    {
        // Returns once the service is under way, not when it is done; the caller has to query it
        // to its end.
        Status status;
        service_->start(&status, spb->getBufferLength(&status), spb->getBuffer(&status));
    }

    // One query; the answer's items in result.
    void query(const QByteArray &send, const QByteArray &receive, QByteArray &result)
    {
        Status status;
        // Sets the room for the answer, not its length; callers find the end by isc_info_end.
        result.resize(resultSize);
        service_->query(&status, unsigned(send.size()),
                        reinterpret_cast<const unsigned char *>(send.constData()),
                        unsigned(receive.size()),
                        reinterpret_cast<const unsigned char *>(receive.constData()),
                        unsigned(result.size()), reinterpret_cast<unsigned char *>(result.data()));
    }

private:
    Ref<IService> service_;
};

int length2(const char *p)
{
    // Read as unsigned, so a length above 32767 does not turn negative: the bytes 00 F0 give
    // 61440.
    return qFromLittleEndian<quint16>(p);
}

int length4(const char *p)
{
    return int(qFromLittleEndian<quint32>(p));
}

// A query that waits at most a second, so that long runs return to the caller regularly.
QByteArray timeoutItem()
{
    QByteArray send;
    send.append(char(isc_info_svc_timeout));
    char value[4];
    qToLittleEndian<quint32>(1, value);
    send.append(value, 4);
    return send;
}

Owned<IXpbBuilder> startBuilder(Status &status, unsigned char action)
{
    Owned<IXpbBuilder> spb(util()->getXpbBuilder(&status, IXpbBuilder::SPB_START, nullptr, 0));
    // The action comes first in a start block; the parameters the caller adds next belong to it.
    spb->insertTag(&status, action);
    return spb;
}

} // namespace

qint64 backupDatabase(const ConnectionParams &params, QIODevice &out,
                      const ServiceProgress &progress)
{
    return guarded(QStringLiteral("backup of %1").arg(params.describe()), [&]() -> qint64 {
        ServiceLink link(params);
        {
            Status status;
            Owned<IXpbBuilder> spb = startBuilder(status, isc_action_svc_backup);
            const QByteArray database = params.database.toUtf8();
            spb->insertString(&status, isc_spb_dbname, database.constData());
            // With stdout as the file, the service sends the backup through the query answers
            // instead of writing it on the server.
            spb->insertString(&status, isc_spb_bkp_file, "stdout");
            link.start(spb.get());
        }
        // No time-out: each answer then carries a full buffer instead of what happens to be ready.
        const QByteArray send;
        const QByteArray receive(1, char(isc_info_svc_to_eof));
        QByteArray result;
        qint64 written = 0;
        qint64 reported = 0;
        for (;;) {
            link.query(send, receive, result);
            const char *p = result.constData();
            const char *end = p + result.size();
            bool finished = false;
            while (p < end && *p != char(isc_info_end) && *p != 0) {
                const char item = *p++;
                if (item == char(isc_info_svc_to_eof)) {
                    const int length = length2(p);
                    p += 2;
                    // A short write, such as on a full disk, ends the backup; the exception also
                    // destroys the link, which detaches from the service.
                    if (length > 0 && out.write(p, length) != length)
                        throw Error(QStringLiteral("cannot write the backup file: %1")
                                        .arg(out.errorString()));
                    written += length;
                    p += length;
                    // An empty piece alone is not the end: with a truncated, time-out or not-ready
                    // item behind it, the loop queries again.
                    if (length == 0 && *p == char(isc_info_end))
                        finished = true;
                } else if (item == char(isc_info_truncated) || item == char(isc_info_svc_timeout) ||
                           item == char(isc_info_data_not_ready)) {
                    finished = false; // more to come
                } else {
                    throw Error(QStringLiteral("unexpected answer %1 of the service manager")
                                    .arg(int(item)));
                }
            }
            // If the first answer to pass 4 MB brings written to 4200000, the report says 4 MB, as
            // the division drops the fraction. The next is due at 8394304, counted from the last
            // report and not from a multiple of 4 MB.
            if (progress && written - reported >= 4 * 1024 * 1024) {
                reported = written;
                progress(QStringLiteral("%1 MB").arg(written / (1024 * 1024)));
            }
            if (finished)
                break;
        }
        return written;
    });
}

namespace {

// The server sets the pace: an answer asks for a number of bytes, and the next query delivers at
// most that many. The server's messages come in the same answers and go to progress, among the
// megabyte counts.
void runRestore(const ConnectionParams &params, const QString &targetFile, QIODevice &in,
                const ServiceProgress &progress)
{
    guarded(QStringLiteral("restore into %1").arg(targetFile), [&] {
        ServiceLink link(params);
        {
            Status status;
            Owned<IXpbBuilder> spb = startBuilder(status, isc_action_svc_restore);
            spb->insertString(&status, isc_spb_bkp_file, "stdin");
            const QByteArray target = targetFile.toUtf8();
            spb->insertString(&status, isc_spb_dbname, target.constData());
            spb->insertInt(&status, isc_spb_options, isc_spb_res_create);
            link.start(spb.get());
        }
        const char receiveItems[] = {char(isc_info_svc_stdin), char(isc_info_svc_line)};
        const QByteArray receive(receiveItems, sizeof receiveItems);
        QByteArray result;
        // Bytes asked for by the last answer; zero at first, so the opening query carries no data.
        int requested = 0;
        bool inputDone = false;
        qint64 sent = 0;
        qint64 reported = 0;
        for (;;) {
            QByteArray send;
            if (requested > 0) {
                // A request for 100000 bytes is served with at most 32768; the rest waits for
                // further requests.
                const QByteArray data = in.read(std::min(requested, chunkSize));
                // An empty read is taken as the end of the backup and still goes out, as a piece
                // of length 0, which tells the server that no more will come.
                if (data.isEmpty())
                    inputDone = true;
                sent += data.size();
                if (progress && sent - reported >= 4 * 1024 * 1024) {
                    reported = sent;
                    progress(QStringLiteral("%1 MB").arg(sent / (1024 * 1024)));
                }
                send.append(char(isc_info_svc_line));
                char length[2];
                qToLittleEndian<quint16>(quint16(data.size()), length);
                send.append(length, 2);
                send.append(data);
            } else {
                send = timeoutItem();
            }
            send.append(char(isc_info_end));
            link.query(send, receive, result);
            // Cleared after the query so that data goes out only in reply to a fresh request.
            requested = 0;
            bool gotLine = false;
            const char *p = result.constData();
            const char *end = p + result.size();
            while (p < end && *p != char(isc_info_end) && *p != 0) {
                const char item = *p++;
                if (item == char(isc_info_svc_stdin)) {
                    // This item is a bare 4-byte number with no length in front, unlike the text
                    // lines below.
                    requested = length4(p);
                    p += 4;
                } else if (item == char(isc_info_svc_line)) {
                    const int length = length2(p);
                    p += 2;
                    if (length > 0) {
                        gotLine = true;
                        const QString line = QString::fromUtf8(p, length);
                        if (progress)
                            progress(line);
                    }
                    p += length;
                } else if (item == char(isc_info_truncated) || item == char(isc_info_svc_timeout) ||
                           item == char(isc_info_data_not_ready)) {
                    // Not a line, but a sign that the service still runs; without the flag the
                    // loop could end at a mere pause.
                    gotLine = true;
                } else {
                    throw Error(QStringLiteral("unexpected answer %1 of the service manager")
                                    .arg(int(item)));
                }
            }
            // The service has ended when it neither asks for data nor has lines to give.
            if (requested == 0 && !gotLine)
                break;
        }
        // inputDone needs one read past the end, which the server may not ask for; atEnd() covers
        // a backup that was sent whole without it.
        if (!inputDone && !in.atEnd())
            throw Error(QStringLiteral("the server ended the restore before the whole backup "
                                       "was read"));
    });
}

} // namespace

void restoreDatabase(const ConnectionParams &params, const QString &targetFile, QIODevice &in,
                     const ServiceProgress &progress)
{
    try {
        runRestore(params, targetFile, in, progress);
    } catch (const Error &) {
        // A failed restore can leave a partial database behind: it goes.
        try {
            ConnectionParams partial = params;
            partial.database = targetFile;
            Database(partial).drop();
        } catch (const Error &) {
            // none was created
        }
        throw;
    }
}

namespace {

void setShutdown(const ConnectionParams &params, bool shutdown)
{
    guarded(
        QStringLiteral("%1 of %2").arg(shutdown ? "shutdown" : "online", params.describe()), [&] {
            ServiceLink link(params);
            Status status;
            Owned<IXpbBuilder> spb = startBuilder(status, isc_action_svc_properties);
            const QByteArray database = params.database.toUtf8();
            spb->insertString(&status, isc_spb_dbname, database.constData());
            if (shutdown) {
                // Full shutdown lets nobody attach, and the zero below means no grace period: open
                // connections are cut at once.
                const unsigned char mode = isc_spb_prp_sm_full;
                spb->insertBytes(&status, isc_spb_prp_shutdown_mode, &mode, 1);
                spb->insertInt(&status, isc_spb_prp_force_shutdown, 0);
            } else {
                const unsigned char mode = isc_spb_prp_sm_normal;
                spb->insertBytes(&status, isc_spb_prp_online_mode, &mode, 1);
            }
            link.start(spb.get());
            // Wait for the service to end: its status is checked by the query.
            QByteArray result;
            const QByteArray receive(1, char(isc_info_svc_line));
            for (;;) {
                link.query(timeoutItem() + char(isc_info_end), receive, result);
                // A line item of length 0 is the end: the tag is byte 0, its length bytes 1 and 2.
                // A line with text or a time-out answer leads to another query.
                if (result.at(0) == char(isc_info_svc_line) && length2(result.constData() + 1) == 0)
                    break;
            }
        });
}

} // namespace

void shutdownDatabase(const ConnectionParams &params)
{
    setShutdown(params, true);
}

void bringDatabaseOnline(const ConnectionParams &params)
{
    // Goes through the server's service manager, so it works while the database itself refuses
    // connections.
    setShutdown(params, false);
}

} // namespace fb
