#pragma once

#include "desktop/core/session/edit_session.h"
#include "desktop/settings_editor/core/snapshot_exchange.h"
#include "desktop/settings_editor/core/snapshot_row.h"
#include "desktop/settings_editor/core/snapshot_store.h"
#include "desktop/settings_editor/core/snapshot_tables.h"
#include "desktop/settings_editor/core/socket_percents.h"
#include "shared/settings_snapshot_codec.h"

#include <QMap>
#include <QStringList>
#include <optional>
#include <vector>

// The settings editor's work without widgets, all in the dialog's one edit session: the chosen
// device and its snapshots, the focused one decoded into tables, the user's labels, save,
// import and delete. Actions hand back what the dialog tells the user; nothing is thrown but
// where said.
namespace settings_editor {

// How showing the focused snapshot went.
struct ShowResult
{
    enum class Kind
    {
        Nothing,         // no snapshot is focused
        UnknownFirmware, // its settings cannot be shown
        Shown,
    };
    Kind kind = Kind::Nothing;
    QString error; // the labels could not be read: the settings are shown without them
};

// What a save did.
struct SaveResult
{
    enum class Kind
    {
        NoLayout, // nothing to save: edit mode ends
        Failed,   // `error` tells why; edit mode stays for another try
        Refused,  // nothing of the snapshot is stored, `information` tells why; edit mode ends
                  // and the labels and the rest of the session are committed
        Stored,   // stored and committed; edit mode ends
    };
    Kind kind = Kind::NoLayout;
    QString error;       // for Refused: the commit's failure, if any
    QString information; // for Refused
    SnapshotKey focus;   // the row to focus after Refused or Stored
};

class SnapshotEditor
{
public:
    // Throws fb::Error when the session cannot start.
    explicit SnapshotEditor(fb::Database &database);

    // Throws fb::Error.
    QStringList activeDeviceNames();
    // Stores the labels typed for the device shown so far, then reads the named device and its
    // snapshots. On a failure the device shown so far stays and the text to show comes back.
    QString chooseDevice(const QString &name);
    int veridaneId() const { return m_veridaneId; }

    const std::vector<SnapshotRow> &snapshots() const { return m_snapshots; }
    // Reads the device's snapshots again. On a failure the list is kept as it was (an empty one
    // would look like deleted snapshots) and the text to show comes back.
    QString reloadSnapshots();
    // The list's row of `key`, else the first row; -1 for an empty list.
    int rowOf(const std::optional<SnapshotKey> &key) const;
    int focusedRow() const { return m_focused; }
    std::optional<SnapshotRow> focused() const;
    // Another row gets the focus: the labels typed for the one before are stored first.
    // False when the row already had it.
    bool moveFocus(int row);
    // Sets the focus without storing labels (the list was just read).
    void setFocus(int row) { m_focused = row; }

    // Decodes the focused snapshot into the tables; `noSockets` is the socket choice of a device
    // without socket names.
    ShowResult showFocused(const QString &noSockets);
    bool layoutShown() const { return m_layoutShown; }
    SnapshotTables &tables() { return m_tables; }
    SocketPercents &socketPercents() { return m_socketPercents; }
    // A remark as its field shows it, whether typed or set.
    void setRemark(int group, const QString &text) { m_remarks[group] = text; }
    // The user typed a label or a remark.
    void labelsEdited() { m_labelsEdited = true; }
    // Writes the labels typed since the last store into the session; ones that cannot be
    // written now are all written by the next store.
    void storeLabels();

    // Encodes the tables and stores them as the plan for the focused row says, with the labels,
    // and commits. `deviceFirmware` is what the device reports now.
    SaveResult save(const QString &deviceFirmware);
    // Ends edit mode without a save: the labels are stored; the row to focus comes back.
    std::optional<SnapshotKey> cancelEdit();
    // Stores the labels and commits, going on in a new transaction; the failure's text or "".
    QString commitAndContinue();
    // OK: the labels and everything since the last commit.
    desktop::SessionResult commit();
    // Any other close: drops everything since the last commit; the text to show or "".
    QString rollback();

    // The focused row as the transaction holds it now; the text to show when there is none.
    std::optional<SnapshotRow> readFocused(QString &error);
    // Deletes the focused row (uncommitted until OK or the next save), then stores the labels;
    // the failure's text or "".
    QString removeFocused();
    // Reads an exchange file as a new snapshot of the device and writes it (uncommitted until
    // OK or the next save, written again after a lost link).
    ImportResult importFile(const QString &path);

    // The printed report of the shown snapshot, headed by the chosen device's name.
    QString reportHtml() const;

private:
    // Runs a read of the store in the session, once more on a fresh link after a lost one.
    template<typename Read>
    auto withStore(Read &&read)
    {
        return m_session.read([&](fb::Transaction &transaction) {
            SnapshotStore store(transaction);
            return read(store);
        });
    }

    desktop::TEditSession m_session;
    int m_veridaneId = -1;
    QString m_deviceName;
    QStringList m_socketNames;
    std::vector<SnapshotRow> m_snapshots;
    int m_focused = -1;
    // The row of the last save whose commit did not report stored: its retry starts from it.
    std::optional<SnapshotRow> m_unsettledSave;
    bool m_layoutShown = false;
    bool m_labelsEdited = false;
    SnapshotTables m_tables;
    QMap<int, QString> m_remarks;
    SettingsVeridaneV26_V27I::rRegelDataV27I m_image;
    SettingsVeridaneV26_V27I::tDosen m_sockets;
    SocketPercents m_socketPercents; // what the rows on each socket show while editing
};

// The label groups that have a remark, in the order their labels are stored.
std::vector<int> RemarkGroups();

// Writes the exchange file of `row` whole or not at all; the failure's text or "".
QString WriteExchangeFile(const QString &path, const SnapshotRow &row);

} // namespace settings_editor
