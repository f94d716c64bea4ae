/*
 * Reads and writes snapshots, device names, socket names and labels through a transaction that the
 * caller owns. Reads turn result rows into plain values by column position; the snapshot and label
 * writes take their statements from the builders in snapshot_writes. Nothing here commits, so the
 * writes take effect with the caller's transaction. Database errors pass to the caller, except in
 * storeLabel(), which logs them and returns false. SaveBase() stands beside the class and uses a
 * short-lived store inside a session read.
 */
#include "desktop/settings_editor/core/snapshot_store.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/snapshot_writes.h"
#include "platform/firebird/error.h"
#include "platform/logging/logger.h"

namespace settings_editor {

namespace {

SnapshotRow rowOf(const fb::Row &r)
{
    auto text = [](const QVariant &v) {
        return fb::isNull(v) ? QString() : v.toString();
    };
    auto bytes = [](const QVariant &v) {
        return fb::isNull(v) ? QByteArray() : v.toByteArray();
    };
    // The indexes 0 to 8 follow the column order of SnapshotColumns(); a change there has to be
    // made here as well.
    SnapshotRow row;
    row.veridaneId = r.value(0).toInt();
    row.gespeichertAm = r.value(1).toDateTime();
    // The value as read is kept beside the QDateTime so that key() can later bind exactly what the
    // database returned.
    row.storedAt = r.value(1);
    row.firmware = text(r.value(2));
    row.fwTyp = r.value(3).toInt();
    row.fwVersion = r.value(4).toInt();
    row.controlData = bytes(r.value(5));
    row.socketData = bytes(r.value(6));
    row.bemerkungen = text(r.value(7));
    // NULL stays an invalid variant, since 0 would mean StatusDownloaded and PlanSave would then
    // accept the row.
    row.status = fb::isNull(r.value(8)) ? QVariant() : QVariant(r.value(8).toInt());
    return row;
}

} // namespace

SnapshotStore::SnapshotStore(fb::Transaction &transaction)
    : m_transaction(transaction)
{}

QStringList SnapshotStore::activeDeviceNames()
{
    QStringList names;
    for (const fb::Row &row : m_transaction.query(QStringLiteral(
             "SELECT BEZEICHNUNG FROM VERIDANE WHERE AKTIV = TRUE ORDER BY BEZEICHNUNG"))) {
        names << row.value(0).toString();
    }
    return names;
}

std::optional<int> SnapshotStore::deviceId(const QString &name)
{
    const fb::Rows rows = m_transaction.query(
        QStringLiteral("SELECT VERIDANE_ID FROM VERIDANE WHERE BEZEICHNUNG = ?"), {name});
    // A name borne by several devices is treated like an unknown one, so that no device is picked
    // by chance.
    if (rows.size() != 1) {
        return std::nullopt;
    }
    return rows.first().value(0).toInt();
}

// Gives either the "not selected" entry alone, when the device has no names, or that entry
// followed by 16 names, so that socket k stands at index k.
QStringList SnapshotStore::socketNames(int veridaneId)
{
    QStringList names{EditorTexts::tr("Nicht ausgewählt")};
    const fb::Rows rows = m_transaction.query(
        QStringLiteral("SELECT DOSE, BEZEICHNUNG FROM GERAETE_DOSEN_BEZEICHNUNG "
                       "WHERE VERIDANE_ID = ? ORDER BY DOSE"),
        {veridaneId});
    if (rows.isEmpty()) {
        return names;
    }
    for (int k = 1; k <= 16; ++k) {
        // Rows are taken by position; DOSE serves to sort them. When there are fewer than 16, the
        // last one repeats: with 3 rows, sockets 4 to 16 get the third name. Rows after the
        // sixteenth are ignored.
        const fb::Row &row = rows.at(std::min<qsizetype>(k, rows.size()) - 1);
        names << (fb::isNull(row.value(1)) ? QString() : row.value(1).toString());
    }
    return names;
}

std::vector<SnapshotRow> SnapshotStore::snapshots(int veridaneId)
{
    std::vector<SnapshotRow> rows;
    for (const fb::Row &row :
         m_transaction.query(QStringLiteral("SELECT %1 FROM GERAETE_EINSTELLUNGEN WHERE "
                                            "VERIDANE_ID = ? ORDER BY GESPEICHERT_AM DESC")
                                 .arg(SnapshotColumns()),
                             {veridaneId})) {
        rows.push_back(rowOf(row));
    }
    return rows;
}

std::optional<SnapshotRow> SnapshotStore::snapshot(const SnapshotKey &key)
{
    const fb::Rows rows = m_transaction.query(
        QStringLiteral("SELECT %1 FROM GERAETE_EINSTELLUNGEN WHERE VERIDANE_ID = ? AND "
                       "GESPEICHERT_AM = ?")
            .arg(SnapshotColumns()),
        {key.veridaneId, key.boundTime()});
    if (rows.size() != 1) {
        return std::nullopt;
    }
    return rowOf(rows.first());
}

void SnapshotStore::insert(const SnapshotRow &row)
{
    run(SnapshotInsert(row));
}

// The row already holds its new time, so the old key is needed to find the stored one.
void SnapshotStore::update(const SnapshotKey &oldKey, const SnapshotRow &row)
{
    const desktop::SqlStatement update = SnapshotUpdateStatement(oldKey, row);
    m_transaction.execute(update.sql, update.params);
}

void SnapshotStore::remove(const SnapshotKey &key)
{
    // SnapshotRemove() takes a row, so one is made with just the three key fields. storedAt has to
    // be among them, or the key would lose the exact time.
    SnapshotRow row;
    row.veridaneId = key.veridaneId;
    row.gespeichertAm = key.gespeichertAm;
    row.storedAt = key.storedAt;
    run(SnapshotRemove(row));
}

void SnapshotStore::run(const desktop::SessionWrite &write)
{
    m_transaction.execute(write.write.sql, write.write.params);
}

// A missing row and a NULL label both give an empty string.
QString SnapshotStore::label(int veridaneId, int group, int row)
{
    const fb::Rows rows = m_transaction.query(
        QStringLiteral("SELECT BEZEICHNUNG FROM GERAETE_SENSOR_BEZEICHNUNG WHERE VERIDANE_ID = ? "
                       "AND SENSOR = ? AND VORGANG = ?"),
        {veridaneId, group, row});
    return rows.size() == 1 && !fb::isNull(rows.first().value(0)) ? rows.first().value(0).toString()
                                                                  : QString();
}

QHash<QPair<int, int>, QString> SnapshotStore::labels(int veridaneId)
{
    QHash<QPair<int, int>, QString> labels;
    const QHash<QPair<int, int>, QVariant> rows = labelRows(veridaneId);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // NULL labels are left out here. labelRows() keeps them, so its callers can tell a row
        // without text from no row at all.
        if (!fb::isNull(it.value())) {
            labels.insert(it.key(), it.value().toString());
        }
    }
    return labels;
}

QHash<QPair<int, int>, QVariant> SnapshotStore::labelRows(int veridaneId)
{
    QHash<QPair<int, int>, QVariant> rows;
    for (const fb::Row &row : m_transaction.query(
             QStringLiteral("SELECT SENSOR, VORGANG, BEZEICHNUNG FROM GERAETE_SENSOR_BEZEICHNUNG "
                            "WHERE VERIDANE_ID = ?"),
             {veridaneId})) {
        // The key is the pair of group and row, in that order, the same order in which label() and
        // storeLabel() take them.
        rows.insert({row.value(0).toInt(), row.value(1).toInt()}, row.value(2));
    }
    return rows;
}

bool SnapshotStore::storeLabel(int veridaneId, int group, int row, const QString &text)
{
    try {
        // Written in the caller's transaction, never taken back by a session.
        run(LabelWrite(veridaneId, group, row, text, std::nullopt));
        // True means the statement was executed, not that it has been committed.
        return true;
    } catch (const fb::Error &error) {
        logging::logError(QStringLiteral("Label %1/%2 of device %3 not stored: %4")
                              .arg(group)
                              .arg(row)
                              .arg(veridaneId)
                              .arg(error.message()));
        return false;
    }
}

// Picks the row a save starts from. With an unsettled row given, the database decides: if a row
// with its key exists, that stored state is used, otherwise the focused row. Without one there is
// no read at all.
SnapshotRow SaveBase(desktop::TEditSession &session, const SnapshotRow &focused,
                     const std::optional<SnapshotRow> &unsettled)
{
    if (!unsettled)
        return focused;
    const std::optional<SnapshotRow> stored = session.read([&](fb::Transaction &transaction) {
        return SnapshotStore(transaction).snapshot(unsettled->key());
    });
    return stored ? *stored : focused;
}

} // namespace settings_editor
