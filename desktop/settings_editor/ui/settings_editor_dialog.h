#pragma once

#include "desktop/core/session/edit_session.h"
#include "desktop/settings_editor/core/editor_rules.h"
#include "desktop/settings_editor/core/light_function_model.h"
#include "desktop/settings_editor/core/mail_program_run.h"
#include "desktop/settings_editor/core/snapshot_row.h"
#include "desktop/settings_editor/core/snapshot_store.h"
#include "desktop/settings_editor/core/snapshot_tables.h"
#include "desktop/settings_editor/core/socket_percents.h"
#include "desktop/settings_editor/core/transfer_watch.h"
#include "platform/firebird/database.h"
#include "platform/firebird/transaction.h"

#include <QDialog>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QTreeView;
class QWidget;
class QSettings;
class QTemporaryDir;

namespace settings_editor {

class SettingsTableModel;

// What the dialog needs from the main window. The questions and boxes are functions so that
// tests can answer them.
struct EditorEnvironment
{
    fb::Database *database = nullptr;
    const TVeridanesList<desktop::RVeridane> *devices = nullptr;
    std::function<bool(const QString &)> sendMessage;
    std::function<bool(QWidget *, const QString &)> confirm;
    std::function<void(QWidget *, const QString &)> showError;
    std::function<void(QWidget *, const QString &)> showInformation;
    std::chrono::milliseconds transferSilence = TransferWatch::DefaultSilence;
    // File dialogs; an empty answer is a cancel.
    std::function<QString(QWidget *, const QString &title, const QString &proposed)> chooseSaveFile;
    std::function<QString(QWidget *, const QString &title)> chooseOpenFile;
    // The mail program gets the prepared message; the user sends it from there.
    QString mailProgram = QStringLiteral("xdg-email");
    QString serviceMailAddress;
    QString versionText;
    // Where the dialog keeps its place and size; nothing kept without it.
    std::shared_ptr<QSettings> windowSettings;
};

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
    int veridaneId() const { return m_veridaneId; }
    const std::vector<SnapshotRow> &snapshots() const { return m_snapshots; }
    std::optional<SnapshotRow> focusedSnapshot() const;
    SnapshotTables &tables() { return m_tables; }
    SettingsTableModel &model(const SettingsTable &table);
    void focusSnapshot(int row);

    // The report of the shown snapshot as a PDF file.
    bool printToPdf(const QString &path);
    // The folder the mailed file lives in until the dialog closes.
    QString mailFolder() const;

    // OK stores the labels and commits; any other close drops everything since the last commit.
    void accept() override;
    void reject() override;

private:
    void buildLayout();
    void restorePlacement();
    void storePlacement();
    QGroupBox *remarkGroup(const QString &caption, int labelGroup, QWidget *extra = nullptr);
    QWidget *tableGroup(const QString &caption, SettingsTable &table, int labelGroup,
                        QWidget *extra = nullptr);
    QWidget *lightFunctionGroup();
    void fillDevices();
    // Reads the chosen device and its snapshots; when they cannot be read the choice goes back.
    void deviceChanged();
    // The list is kept as it is when the snapshots cannot be read.
    void reloadSnapshots(const std::optional<SnapshotKey> &focus);
    void showSnapshots(std::vector<SnapshotRow> rows, const std::optional<SnapshotKey> &focus);
    void showFocused();
    void applyTables();
    void updateButtons();
    void setEditing(bool editing);
    void saveTexts();
    void save();
    void cancelEdit();
    void download();
    void upload();
    void startTransfer(const QString &message);
    void endTransfer();
    void transferSilent();
    // Commits and goes on in a new transaction; false after showing why it failed, the work
    // kept for the user's next try.
    bool commitAndRestart();
    // Runs a read of the store in the session, once more on a fresh link after a lost one.
    template<typename Read>
    auto withStore(Read &&read)
    {
        return m_session.read([&](fb::Transaction &transaction) {
            SnapshotStore store(transaction);
            return read(store);
        });
    }
    bool writeExchangeFile(const QString &path, const SnapshotRow &row);
    void exportSnapshot();
    void importSnapshot();
    void deleteSnapshot();
    void mailSnapshot();
    void printSnapshot();
    QString reportHtml() const;
    std::optional<SnapshotRow> readFocused();
    void showError(const QString &text);
    void showInformation(const QString &text);

    EditorEnvironment m_env;
    std::unique_ptr<QTemporaryDir> m_mailFolder;
    desktop::TEditSession m_session;
    TransferWatch m_watch;
    MailProgramRun m_mailRun;
    Mode m_mode = Mode::Browsing;
    int m_veridaneId = -1;
    int m_deviceIndex = -1; // the device whose snapshots are shown
    QStringList m_socketNames;
    std::vector<SnapshotRow> m_snapshots;
    int m_focused = -1;
    // The row of the last save whose commit did not report stored: its retry starts from it.
    std::optional<SnapshotRow> m_unsettledSave;
    bool m_layoutShown = false;
    bool m_modifiedTexte = false;
    bool m_loading = false;
    SnapshotTables m_tables;
    SettingsVeridaneV26_V27I::rRegelDataV27I m_image;
    SettingsVeridaneV26_V27I::tDosen m_sockets;
    SocketPercents m_socketPercents; // what the rows on each socket show while editing
    std::vector<std::pair<const SettingsTable *, std::unique_ptr<SettingsTableModel>>> m_models;
    std::vector<QTableView *> m_views;
    LightFunctionModel m_lightModel;
    QTreeView *m_lightView = nullptr;
    std::vector<std::pair<int, QLineEdit *>> m_remarkEdits;
    std::vector<QLabel *> m_sensorKinds;
    std::vector<QWidget *> m_sensorGroups;

    QWidget *m_topBar = nullptr;
    QWidget *m_leftPane = nullptr;
    QWidget *m_rightPane = nullptr;
    QWidget *m_layoutArea = nullptr;
    QComboBox *m_devices = nullptr;
    QTableWidget *m_snapshotGrid = nullptr;
    QProgressBar *m_progress = nullptr;
    QLineEdit *m_savedAt = nullptr;
    QLineEdit *m_firmware = nullptr;
    QLineEdit *m_remark = nullptr;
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
