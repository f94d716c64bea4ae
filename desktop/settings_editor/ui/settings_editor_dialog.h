#pragma once

#include "desktop/settings_editor/core/editor_rules.h"
#include "desktop/settings_editor/core/snapshot_editor.h"
#include "desktop/settings_editor/core/transfer_watch.h"
#include "desktop/settings_editor/ui/editor_environment.h"
#include "desktop/settings_editor/ui/snapshot_file_actions.h"
#include "platform/firebird/database.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

namespace settings_editor {

class SettingsLayoutPanel;
class SettingsTableModel;

// The settings editor: the snapshots of one device, the focused one decoded into the tables,
// edit and save, and the service's settings transfers.
class TdlgEditVeridaneProperties : public QDialog
{
    Q_OBJECT

public:
    explicit TdlgEditVeridaneProperties(EditorEnvironment environment, QWidget *parent = nullptr);
    ~TdlgEditVeridaneProperties() override;

    // The service's answers, from the message dispatcher.
    void RefreshItems();
    void RefreshProgress(int count);
    void FinishCommunication();
    // The main window's device list changed (online state, firmware).
    void DevicesChanged();

    enum class Mode
    {
        Browsing,
        Editing,
        Transferring,
    };
    Mode mode() const { return m_mode; }
    int veridaneId() const { return m_editor.veridaneId(); }
    const std::vector<SnapshotRow> &snapshots() const { return m_editor.snapshots(); }
    std::optional<SnapshotRow> focusedSnapshot() const { return m_editor.focused(); }
    SnapshotTables &tables() { return m_editor.tables(); }
    SettingsTableModel &model(const SettingsTable &table);

    // The report of the shown snapshot as a PDF file.
    bool printToPdf(const QString &path);
    // The folder the mailed file lives in until the dialog closes.
    QString mailFolder() const { return m_files.mailFolder(); }

    // OK stores the labels and commits; any other close drops everything since the last commit.
    void accept() override;
    void reject() override;

private:
    void buildLayout();
    // Reads the chosen device and its snapshots; when they cannot be read the choice goes back.
    void deviceChanged();
    // The list is kept as it is when the snapshots cannot be read.
    void reloadSnapshots(const std::optional<SnapshotKey> &focus);
    void showSnapshots(const std::optional<SnapshotKey> &focus);
    void showFocused();
    void updateButtons();
    void setEditing(bool editing);
    void save();
    void cancelEdit();
    void upload();
    void startTransfer(const QString &message);
    void endTransfer();
    void showError(const QString &text);

    EditorEnvironment m_env;
    SnapshotEditor m_editor;
    SnapshotFileActions m_files;
    TransferWatch m_watch;
    Mode m_mode = Mode::Browsing;
    int m_deviceIndex = -1; // the device whose snapshots are shown
    bool m_loading = false;
    // Goes before the editor whose tables its models show; the dialog's other widgets stay
    // until the dialog itself goes.
    std::unique_ptr<SettingsLayoutPanel> m_layoutPanel;

    QWidget *m_topBar = nullptr;
    QWidget *m_leftPane = nullptr;
    QWidget *m_rightPane = nullptr;
    QComboBox *m_devices = nullptr;
    QTableWidget *m_snapshotGrid = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_upload = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_email = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace settings_editor
