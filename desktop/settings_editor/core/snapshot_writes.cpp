/*
 * Builds the SQL writes for snapshot rows and labels as values; nothing here runs a statement. A
 * session write pairs its statement with an undo and, for snapshots, a query that tells whether it
 * is stored. Column list, parameter list and placeholders are matched by position alone, so a new
 * column has to be added to SnapshotColumns, paramsOf, the INSERT's placeholders and the UPDATE's
 * SET list at the same place in each.
 */
#include "desktop/settings_editor/core/snapshot_writes.h"

#include "desktop/core/session/row_writes.h"
#include "desktop/settings_editor/core/editor_texts.h"

namespace settings_editor {

// SnapshotUpdate splits this text at comma plus space, so that exact separator has to stay between
// the names.
QString SnapshotColumns()
{
    return QStringLiteral("VERIDANE_ID, GESPEICHERT_AM, FIRMWARE, FW_TYP, FW_VERSION, "
                          "CONTROL_DATA, SOCKET_DATA, BEMERKUNGEN, STATUS");
}

namespace {

QVariantList paramsOf(const SnapshotRow &row)
{
    // A status that was never set is an invalid QVariant; it is bound as an explicit null instead.
    const QVariant null = QVariant::fromValue(nullptr);
    return {row.veridaneId, row.key().boundTime(), row.firmware,
            row.fwTyp,      row.fwVersion,         row.controlData,
            row.socketData, row.bemerkungen,       row.status.isValid() ? row.status : null};
}

desktop::SqlStatement insertOf(const SnapshotRow &row)
{
    return {QStringLiteral("INSERT INTO GERAETE_EINSTELLUNGEN (%1) VALUES (?, ?, ?, ?, ?, ?, ?, "
                           "?, ?)")
                .arg(SnapshotColumns()),
            paramsOf(row)};
}

// The leading space matters because the text is appended straight to a statement; its two
// placeholders are filled by keyOf, device first.
const QString byKey = QStringLiteral(" WHERE VERIDANE_ID = ? AND GESPEICHERT_AM = ?");

QVariantList keyOf(const SnapshotKey &key)
{
    return {key.veridaneId, key.boundTime()};
}

// Names the snapshot for the user; `what` keeps writes of one snapshot apart in the session.
desktop::SessionRow rowOf(const QString &what, const SnapshotKey &key)
{
    return {QStringLiteral("GERAETE_EINSTELLUNGEN:%1:%2:%3")
                .arg(what)
                .arg(key.veridaneId)
                .arg(key.boundTime().toString()),
            EditorTexts::tr("Einstellungen vom %1").arg(SavedAtText(key.gespeichertAm))};
}

} // namespace

// IS NOT DISTINCT FROM treats two nulls as equal. With a plain equals sign, a row without firmware
// or remark would never be counted and the insert would look as if it had not been stored.
desktop::SessionWrite SnapshotInsert(const SnapshotRow &row)
{
    // With its remark and firmware: another transfer may store a row at the same second.
    return {insertOf(row),
            {QStringLiteral("SELECT COUNT(*) FROM GERAETE_EINSTELLUNGEN") + byKey +
                 QStringLiteral(" AND FIRMWARE IS NOT DISTINCT FROM ? AND BEMERKUNGEN IS NOT "
                                "DISTINCT FROM ?"),
             keyOf(row.key()) + QVariantList{row.firmware, row.bemerkungen}},
            {QStringLiteral("DELETE FROM GERAETE_EINSTELLUNGEN") + byKey, keyOf(row.key())},
            rowOf(QStringLiteral("insert"), row.key()),
            {},
            1};
}

// The key columns are bound twice: the nine SET values carry the new key and the two WHERE values
// the old one, eleven in all, so a changed save time still finds its row.
desktop::SqlStatement SnapshotUpdateStatement(const SnapshotKey &oldKey, const SnapshotRow &row)
{
    return {QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET VERIDANE_ID = ?, GESPEICHERT_AM = ?, "
                           "FIRMWARE = ?, FW_TYP = ?, FW_VERSION = ?, CONTROL_DATA = ?, "
                           "SOCKET_DATA = ?, BEMERKUNGEN = ?, STATUS = ?") +
                byKey,
            paramsOf(row) + keyOf(oldKey)};
}

desktop::SessionWrite SnapshotUpdate(const SnapshotRow &before, const SnapshotRow &row)
{
    // Keyed on every column as the editor read it: a snapshot another user changed or removed
    // meanwhile is met by no statement, and theirs stays.
    static const desktop::RowTable table{QStringLiteral("GERAETE_EINSTELLUNGEN"),
                                         SnapshotColumns().split(QStringLiteral(", ")),
                                         {0, 1}};
    // The positions 0 and 1 above are VERIDANE_ID and GESPEICHERT_AM in the split column list.
    const QVariantList read = paramsOf(before);
    return desktop::RowWrite(table, rowOf(QStringLiteral("update"), before.key()), read, read,
                             paramsOf(row));
}

desktop::SessionWrite SnapshotRemove(const SnapshotRow &row)
{
    // RDB$DATABASE holds exactly one row, so the check yields 1 once the snapshot is gone and 0
    // while it is still there, the same sense as the insert's count.
    return {{QStringLiteral("DELETE FROM GERAETE_EINSTELLUNGEN") + byKey, keyOf(row.key())},
            {QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM "
                            "GERAETE_EINSTELLUNGEN") +
                 byKey + QLatin1Char(')'),
             keyOf(row.key())},
            insertOf(row),
            rowOf(QStringLiteral("remove"), row.key()),
            {},
            1};
}

desktop::SessionWrite LabelWrite(int veridaneId, int group, int row, const QString &text,
                                 const std::optional<QVariant> &before)
{
    const QVariantList key{veridaneId, group, row};
    const QString upsert = QStringLiteral(
        "UPDATE OR INSERT INTO GERAETE_SENSOR_BEZEICHNUNG (VERIDANE_ID, SENSOR, VORGANG, "
        "BEZEICHNUNG) VALUES (?, ?, ?, ?) MATCHING (VERIDANE_ID, SENSOR, VORGANG)");
    // An empty optional means there was no row, so the undo deletes it; an optional holding a null
    // means a row without text, and the undo writes that null back.
    desktop::SqlStatement undo =
        before ? desktop::SqlStatement{upsert, key + QVariantList{*before}}
               : desktop::SqlStatement{QStringLiteral("DELETE FROM GERAETE_SENSOR_BEZEICHNUNG "
                                                      "WHERE VERIDANE_ID = ? AND SENSOR = ? AND "
                                                      "VORGANG = ?"),
                                       key};
    // Made again it changes nothing; its undo changes nothing where it did not arrive.
    return {{upsert, key + QVariantList{text.isNull() ? QString(QLatin1String("")) : text}},
            {},
            std::move(undo)};
}

} // namespace settings_editor
