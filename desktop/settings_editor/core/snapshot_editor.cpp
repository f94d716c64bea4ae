/*
 * Moves a settings snapshot from the database into editable tables and back. Choosing a device
 * fills the row list, showing the focused row decodes it into an image, socket data and tables,
 * and a save lets the encoder apply the tables to that same image, so a snapshot has to be shown
 * before it is saved. Labels take their own path: typing only sets a flag, and the texts are
 * written into the session before the device or focus changes and before each commit. Except when
 * listing the device names, a database error is caught here and goes through the session, which
 * supplies the text for the user.
 */
#include "desktop/settings_editor/core/snapshot_editor.h"

#include "desktop/settings_editor/core/editor_rules.h"
#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/snapshot_decoder.h"
#include "desktop/settings_editor/core/snapshot_encoder.h"
#include "desktop/settings_editor/core/snapshot_report.h"
#include "desktop/settings_editor/core/snapshot_save.h"
#include "desktop/settings_editor/core/snapshot_writes.h"
#include "platform/firebird/error.h"

#include <QFile>
#include <QSaveFile>

namespace settings_editor {

using namespace SettingsVeridaneV26_V27I;

SnapshotEditor::SnapshotEditor(fb::Database &database)
    : m_session(database)
{}

QStringList SnapshotEditor::activeDeviceNames()
{
    return withStore([](SnapshotStore &store) { return store.activeDeviceNames(); });
}

// Everything is read into a local first and the members are assigned only once the whole read has
// succeeded, so a failure leaves the former device complete. The focus index is not touched; the
// caller sets it for the new list.
QString SnapshotEditor::chooseDevice(const QString &name)
{
    // The texts belong to the device they were typed for.
    storeLabels();
    struct DeviceRead
    {
        int veridaneId = -1;
        QStringList socketNames;
        std::vector<SnapshotRow> snapshots;
    };
    DeviceRead read;
    try {
        read = withStore([&name](SnapshotStore &store) {
            DeviceRead device;
            // An unknown name gives -1 and skips the other two reads. The editor then holds empty
            // lists, and storeLabels returns early because of the negative id.
            device.veridaneId = store.deviceId(name).value_or(-1);
            if (device.veridaneId >= 0) {
                device.socketNames = store.socketNames(device.veridaneId);
                device.snapshots = store.snapshots(device.veridaneId);
            }
            return device;
        });
    } catch (const fb::Error &error) {
        return m_session.failure(error).userText();
    }
    m_veridaneId = read.veridaneId;
    m_deviceName = name;
    m_socketNames = std::move(read.socketNames);
    m_snapshots = std::move(read.snapshots);
    return {};
}

// Without a chosen device the list simply becomes empty. The focus index stays as it was and may
// now point at another row or past the end, so the caller takes the key before the reload and
// finds the row again with rowOf.
QString SnapshotEditor::reloadSnapshots()
{
    std::vector<SnapshotRow> rows;
    if (m_veridaneId >= 0) {
        try {
            rows =
                withStore([this](SnapshotStore &store) { return store.snapshots(m_veridaneId); });
        } catch (const fb::Error &error) {
            return m_session.failure(error).userText();
        }
    }
    m_snapshots = std::move(rows);
    return {};
}

int SnapshotEditor::rowOf(const std::optional<SnapshotKey> &key) const
{
    // A missing key ends the loop before the first comparison. With three rows, the key of the
    // last one gives 2, and an unknown or missing key gives 0.
    for (std::size_t row = 0; key && row < m_snapshots.size(); ++row) {
        if (m_snapshots[row].key() == *key) {
            return static_cast<int>(row);
        }
    }
    return m_snapshots.empty() ? -1 : 0;
}

// Hands out a copy, so a caller can go on using the row after m_snapshots has been replaced.
std::optional<SnapshotRow> SnapshotEditor::focused() const
{
    // Covers both -1 and an index left from a longer list: focus 4 with three rows counts as no
    // focus.
    if (m_focused < 0 || m_focused >= static_cast<int>(m_snapshots.size())) {
        return std::nullopt;
    }
    return m_snapshots[static_cast<std::size_t>(m_focused)];
}

bool SnapshotEditor::moveFocus(int row)
{
    if (row == m_focused) {
        return false;
    }
    // The tables still hold the texts of the row shown so far. Once showFocused has replaced the
    // tables and cleared the flag, those texts could no longer be stored.
    storeLabels();
    m_focused = row;
    return true;
}

ShowResult SnapshotEditor::showFocused(const QString &noSockets)
{
    ShowResult result;
    const std::optional<SnapshotRow> focused = this->focused();
    const std::optional<SettingsLayout> layout = focused ? LayoutOf(*focused) : std::nullopt;
    if (!layout) {
        // The tables keep the content of the snapshot shown before. Clearing this flag stops
        // storeLabels from writing that content as labels.
        m_layoutShown = false;
        result.kind = focused ? ShowResult::Kind::UnknownFirmware : ShowResult::Kind::Nothing;
        return result;
    }
    // Image and sockets are kept as members because save encodes on top of them; whatever the
    // tables cannot show survives only there.
    m_image = DecodeControlData(QByteArrayView(focused->controlData), *layout);
    m_sockets = DecodeSocketData(QByteArrayView(focused->socketData));
    QHash<QPair<int, int>, QString> labels;
    try {
        labels = withStore([this](SnapshotStore &store) { return store.labels(m_veridaneId); });
    } catch (const fb::Error &error) {
        // The settings are still shown, without labels.
        result.error = m_session.failure(error).userText();
    }
    DecodeContext context;
    context.isV27I = *layout == SettingsLayout::V27I;
    context.fwTyp = focused->fwTyp;
    context.fwVersion = focused->fwVersion;
    context.dadSpez = focused->firmware.contains(QLatin1String("DAD"));
    context.socketNames = m_socketNames.isEmpty() ? QStringList{noSockets} : m_socketNames;
    // The callback refers to the local hash, so it may be called only until this function returns.
    // A pair without a label gives an empty string.
    context.label = [&labels](int group, int k) {
        return labels.value({group, k});
    };
    m_tables = DecodeSnapshot(m_image, m_sockets, context);
    m_socketPercents.reset(m_sockets, m_tables.all());
    m_layoutShown = true;
    // The tables now show the labels as read, so there is nothing to write until the user types
    // again.
    m_labelsEdited = false;
    result.kind = ShowResult::Kind::Shown;
    return result;
}

// Writes the whole set of labels and remarks, not just the changed ones. The flag is cleared first
// and set again on any failure. Errors are not handed back: callers carry on, and the next store
// tries again.
void SnapshotEditor::storeLabels()
{
    if (!m_labelsEdited || m_veridaneId < 0 || !m_layoutShown) {
        return;
    }
    m_labelsEdited = false;
    // The session keeps the labels for a retry after a lost link; one that cannot be written
    // now leaves them all to the next store.
    bool stored = true;
    // The labels as the transaction holds them, for a Cancel to put back.
    QHash<QPair<int, int>, QVariant> before;
    try {
        before = withStore([this](SnapshotStore &store) { return store.labelRows(m_veridaneId); });
    } catch (const fb::Error &error) {
        m_session.failure(error);
        m_labelsEdited = true;
        return;
    }
    auto storeLabel = [&](int group, int row, const QString &text) {
        // After the first failure the remaining labels are skipped. Those already written do no
        // harm, as the next store walks through all of them again.
        if (!stored) {
            return;
        }
        const auto found = before.constFind({group, row});
        try {
            // No entry in `before` is passed as nullopt, which keeps a label without a row apart
            // from a row whose stored value is null.
            m_session.execute(LabelWrite(
                m_veridaneId, group, row, text,
                found == before.cend() ? std::nullopt : std::optional<QVariant>(found.value())));
        } catch (const fb::Error &error) {
            m_session.failure(error);
            stored = false;
            m_labelsEdited = true;
        }
    };
    // A label is filed under the number in its Vorgang cell, not under its position in the table.
    // Row 0 of a group is where its remark goes.
    auto storeTable = [&](int group, const SettingsTable &table) {
        for (int row = 0; row < table.rowCount(); ++row) {
            storeLabel(group, table.value(row, QStringLiteral("Vorgang")).toInt(),
                       table.value(row, QStringLiteral("Bezeichnung")).toString());
        }
    };
    // Sensor groups count from 1, the table array from 0: group 3 is stored from sensors[2].
    for (int s = 1; s <= SensorInputs; ++s) {
        storeTable(s, m_tables.sensors[static_cast<std::size_t>(s - 1)]);
    }
    const std::pair<int, const SettingsTable *> groups[] = {
        {GroupStroemung, &m_tables.current},
        {GroupTagNacht, &m_tables.dayNight},
        {GroupMondphase, &m_tables.moon},
        {GroupFutterpause, &m_tables.feedingPause},
        {GroupLichtfunktion, &m_tables.lightFunction},
        {GroupZeitschaltuhr, &m_tables.timer},
        {GroupIntervall, &m_tables.interval}};
    for (const auto &[group, table] : groups) {
        storeTable(group, *table);
    }
    for (const int group : RemarkGroups()) {
        storeLabel(group, 0, m_remarks.value(group));
    }
}

// Encodes, finds the row to start from, plans, writes and commits, in that order. Every return
// before the commit leaves the kind at Failed, apart from a row without a layout, which has
// nothing to save.
SaveResult SnapshotEditor::save(const QString &deviceFirmware)
{
    SaveResult result;
    const std::optional<SnapshotRow> focused = this->focused();
    const std::optional<SettingsLayout> layout = focused ? LayoutOf(*focused) : std::nullopt;
    if (!layout) {
        return result;
    }
    result.kind = SaveResult::Kind::Failed; // until stored; edit mode stays for another try
    // Encoding comes before any write, so an invalid cell ends the save with the session
    // untouched.
    const EncodeResult encoded =
        EncodeSnapshot(m_tables, m_image, m_sockets,
                       {*layout == SettingsLayout::V27I,
                        HasSecondAlarmLimits(focused->fwTyp, focused->fwVersion)});
    if (!encoded.ok()) {
        result.error = encoded.error;
        return result;
    }
    // Marks the labels even if none was typed, so that the commit below writes the full set
    // together with the snapshot.
    m_labelsEdited = true;
    SnapshotRow base;
    try {
        // Plan and update both build on this row instead of the focused copy, because an earlier
        // attempt may already have put its own row into the transaction.
        base = SaveBase(m_session, *focused, m_unsettledSave);
    } catch (const fb::Error &error) {
        result.error = m_session.failure(error).userText();
        return result;
    }
    const SaveStep step =
        PlanSave(base, EncodeControlData(encoded.image, *layout), EncodeSocketData(encoded.sockets),
                 deviceFirmware, QDateTime::currentDateTime());
    if (step.kind == SaveStep::Kind::Refused) {
        // Nothing of the snapshot is stored, but edit mode ends as after any save: the labels
        // and everything else of the transaction become permanent.
        result.kind = SaveResult::Kind::Refused;
        result.error = commitAndContinue();
        result.information = step.message;
        result.focus = focused->key();
        return result;
    }
    // An update meets no row where another user changed or removed the snapshot meanwhile.
    const desktop::SessionWrite write = step.kind == SaveStep::Kind::Insert
                                            ? SnapshotInsert(step.row)
                                            : SnapshotUpdate(base, step.row);
    try {
        m_session.execute(write);
    } catch (const fb::Error &error) {
        // A kept insert is in the transaction the next use builds: the next save starts there.
        if (m_session.lastWriteKept()) {
            m_unsettledSave = step.row;
        }
        result.error = m_session.failure(error, write.row).userText();
        return result;
    }
    // Has to be set before the commit. If the commit fails, the next save starts from this row; it
    // is forgotten only after the commit has reported no error.
    m_unsettledSave = step.row;
    result.error = commitAndContinue();
    if (!result.error.isEmpty()) {
        return result; // the tables stay as the user left them
    }
    m_unsettledSave.reset();
    result.kind = SaveResult::Kind::Stored;
    // Takes the key of the written row, since after an insert the focus belongs on the new
    // snapshot and not on the one that was edited.
    result.focus = step.row.key();
    return result;
}

// Nothing is committed here: the labels wait in the open transaction for OK or the next save, and
// a rollback drops them.
std::optional<SnapshotKey> SnapshotEditor::cancelEdit()
{
    m_unsettledSave.reset();
    const std::optional<SnapshotRow> focused = this->focused();
    storeLabels();
    return focused ? std::optional(focused->key()) : std::nullopt;
}

// The labels go first so that they belong to the transaction being committed. A label that cannot
// be written does not hold back the commit; its flag stays set for the next store.
QString SnapshotEditor::commitAndContinue()
{
    storeLabels();
    return m_session.commitAndContinue().userText();
}

desktop::SessionResult SnapshotEditor::commit()
{
    storeLabels();
    return m_session.commit();
}

QString SnapshotEditor::rollback()
{
    return m_session.rollback().userText();
}

// Looks the row up by its key, so the result can differ from the copy in the list. With no focus
// `error` is left as it came, so the caller should pass it in empty.
std::optional<SnapshotRow> SnapshotEditor::readFocused(QString &error)
{
    const std::optional<SnapshotRow> focused = this->focused();
    if (!focused) {
        return std::nullopt;
    }
    try {
        std::optional<SnapshotRow> row =
            withStore([&focused](SnapshotStore &store) { return store.snapshot(focused->key()); });
        if (!row) {
            error = EditorTexts::tr("Der Datensatz wurde nicht gefunden.");
        }
        return row;
    } catch (const fb::Error &e) {
        error = m_session.failure(e).userText();
        return std::nullopt;
    }
}

// The list still contains the row afterwards, and the caller has to reload it. If the delete
// fails, the labels are not stored and stay marked.
QString SnapshotEditor::removeFocused()
{
    const std::optional<SnapshotRow> focused = this->focused();
    if (!focused) {
        return {};
    }
    try {
        m_session.execute(SnapshotRemove(*focused));
    } catch (const fb::Error &error) {
        return m_session.failure(error).userText();
    }
    storeLabels();
    return {};
}

ImportResult SnapshotEditor::importFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt, EditorTexts::tr("Die Datei %1 konnte nicht gelesen werden: %2")
                                  .arg(path, file.errorString())};
    }
    if (file.size() > MaxExchangeFileSize) {
        return {
            std::nullopt,
            EditorTexts::tr("Die Datei kann nicht importiert werden: sie ist größer als 1 MB.")};
    }
    // Reads at most one byte more than the limit. A file that grows after the size check cannot
    // fill the memory, yet its excess still shows in the length of the data.
    ImportResult result = ReadExchangeXml(file.read(MaxExchangeFileSize + 1), m_veridaneId,
                                          QDateTime::currentDateTime());
    if (!result.row) {
        return result;
    }
    try {
        m_session.execute(SnapshotInsert(*result.row));
    } catch (const fb::Error &error) {
        return {std::nullopt, m_session.failure(error).userText()};
    }
    return result;
}

// The heading comes from the row in the list, the body from the tables as they stand, including
// values typed but not yet saved. Without a focused row only the device name is filled in.
QString SnapshotEditor::reportHtml() const
{
    const std::optional<SnapshotRow> focused = this->focused();
    ReportHeader header;
    header.device = m_deviceName;
    if (focused) {
        header.savedAt = SavedAtText(focused->gespeichertAm);
        header.firmware = focused->firmware;
        header.remark = focused->bemerkungen;
    }
    return ReportHtml(m_tables, header, ExpertLevel(m_tables));
}

// storeLabels fetches the remarks by these numbers, so a remark set under any other group would
// not be written.
std::vector<int> RemarkGroups()
{
    std::vector<int> groups;
    for (int s = 1; s <= SensorInputs; ++s) {
        groups.push_back(s);
    }
    for (const int group : {GroupStroemung, GroupTagNacht, GroupMondphase, GroupFutterpause,
                            GroupLichtfunktion, GroupZeitschaltuhr, GroupIntervall}) {
        groups.push_back(group);
    }
    return groups;
}

QString WriteExchangeFile(const QString &path, const SnapshotRow &row)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit. The chain stops
    // at the first step that fails, and leaving the function without a commit discards the
    // temporary file, so an existing target keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteExchangeXml(row)) < 0 ||
        !file.commit()) {
        return EditorTexts::tr("Die Datei %1 konnte nicht geschrieben werden: %2")
            .arg(path, file.errorString());
    }
    return {};
}

} // namespace settings_editor
