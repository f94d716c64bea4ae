/*
 * Shows a device's stored settings snapshots, lets the user edit, print and exchange them, and
 * starts transfers to and from the device. A device choice or reload fills the grid in
 * showSnapshots, which hands the focus to m_editor and lets showFocused fill the panel and set the
 * buttons. m_mode separates browsing, editing and transferring and decides which events may touch
 * the widgets; m_loading silences widget signals during filling. Changes go through m_editor's
 * transaction, which accept() commits and reject() rolls back.
 */
#include "desktop/settings_editor/ui/settings_editor_dialog.h"

#include "desktop/settings_editor/core/editor_rules.h"
#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/window_placement.h"
#include "desktop/settings_editor/ui/report_printing.h"
#include "desktop/settings_editor/ui/settings_layout_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace settings_editor {

namespace {

// Shared by restorePlace and the destructor; both must use the same group, or a stored place is
// not found again.
const QString placeGroup = QStringLiteral("dlgVeridaneProperties");

QString unknownFirmware()
{
    return EditorTexts::tr(
        "Unbekannte Firmware! Die Daten können nicht angezeigt oder bearbeitet werden!");
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    result->setObjectName(name);
    return result;
}

// The kept place, on a smaller screen made smaller.
void restorePlace(QWidget &window, QSettings *settings)
{
    // The window's present geometry is the fallback when there are no settings or nothing usable
    // is kept in them.
    WindowPlace place{window.geometry(), false};
    if (settings) {
        place = ReadWindowPlace(*settings, placeGroup).value_or(place);
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    window.setGeometry(screen
                           ? FitToScreen(place.rect, screen->availableGeometry(), place.maximised)
                           : place.rect);
    // Comes after setGeometry(), so that the window has its normal rectangle to return to when the
    // user ends the maximised state.
    if (place.maximised) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

void printPreview(const QString &html, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpReportPrinter(printer);
    QPrintPreviewDialog preview(&printer, parent);
    // The preview asks for painting again whenever its page setup changes, so the report is laid
    // out anew for the printer it passes. Capturing the HTML by reference holds because exec()
    // returns before the text goes out of scope.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent,
                     [&html](QPrinter *target) { PrintReport(html, *target); });
    preview.exec();
}

} // namespace

// The environment must bring a database, which is dereferenced at once. Devices, sendMessage and
// windowSettings may be missing and are tested before use in this class; the dialog functions are
// filled in by WithStandardDialogs.
TdlgEditVeridaneProperties::TdlgEditVeridaneProperties(EditorEnvironment environment,
                                                       QWidget *parent)
    : QDialog(parent)
    , m_env(WithStandardDialogs(std::move(environment)))
    , m_editor(*m_env.database)
    , m_files(m_editor, m_env, this)
    , m_watch(m_env.transferSilence)
{
    setObjectName(QStringLiteral("dlgEditVeridaneProperties"));
    setWindowTitle(tr("Einstellungen Veridane"));
    connect(&m_watch, &TransferWatch::silent, this, [this] {
        // Outside a transfer the signal is ignored. The widgets are released first, so the editor
        // is no longer locked when the message appears.
        if (m_mode == Mode::Transferring) {
            endTransfer();
            showError(tr("Der Dienst hat die Übertragung nicht beendet."));
        }
    });
    connect(&m_files, &SnapshotFileActions::listChanged, this,
            &TdlgEditVeridaneProperties::reloadSnapshots);
    buildLayout();
    // Wide enough for the snapshot list beside the settings' fields and grids; a smaller
    // screen makes it smaller.
    resize(1200, 800);
    const QStringList names = m_editor.activeDeviceNames();
    // Adding the first item makes the combo select it and signal the change. The guard keeps
    // deviceChanged() from acting on that signal.
    m_loading = true;
    m_devices->addItems(names);
    m_loading = false;
    if (names.isEmpty()) {
        updateButtons();
    } else {
        // The index is usually 0 already, in which case no signal follows; the first device is
        // therefore loaded by the direct call below.
        m_devices->setCurrentIndex(0);
        deviceChanged();
    }
    // Runs last, so a kept place overrides the default size set above.
    restorePlace(*this, m_env.windowSettings.get());
}

TdlgEditVeridaneProperties::~TdlgEditVeridaneProperties()
{
    if (m_env.windowSettings) {
        // For a maximised window the normal geometry is stored, not the screen-filling one;
        // otherwise leaving the maximised state after the next start would hardly change the size.
        WriteWindowPlace(*m_env.windowSettings, placeGroup,
                         {isMaximized() ? normalGeometry() : geometry(), isMaximized()});
    }
}

SettingsTableModel &TdlgEditVeridaneProperties::model(const SettingsTable &table)
{
    return m_layoutPanel->model(table);
}

// Creates the widgets first and connects them at the end, when each sender and receiver exists.
// The object names are how the widgets can be found from outside.
void TdlgEditVeridaneProperties::buildLayout()
{
    auto *root = new QVBoxLayout(this);

    m_topBar = new QWidget(this);
    auto *top = new QHBoxLayout(m_topBar);
    m_ok = button(QStringLiteral("OK"), QStringLiteral("btnOK"), m_topBar);
    m_ok->setDefault(true);
    m_devices = new QComboBox(m_topBar);
    m_devices->setObjectName(QStringLiteral("cbVeridane"));
    m_download = button(tr("Veridane -> PC"), QStringLiteral("btnPropertiesDownload"), m_topBar);
    m_upload = button(tr("PC -> Veridane"), QStringLiteral("btnPropertiesUpload"), m_topBar);
    m_progress = new QProgressBar(m_topBar);
    m_progress->setObjectName(QStringLiteral("cxpbUpDownload"));
    // Matches the percentage that RefreshProgress() sets.
    m_progress->setRange(0, 100);
    m_progress->hide();
    m_print = button(tr("Drucken"), QStringLiteral("btnPrint"), m_topBar);
    top->addWidget(m_ok);
    top->addWidget(m_devices, 1);
    top->addWidget(new QLabel(tr("Einstellungen laden:"), m_topBar));
    top->addWidget(m_download);
    top->addWidget(m_upload);
    top->addWidget(m_progress);
    top->addWidget(m_print);
    root->addWidget(m_topBar);

    auto *body = new QHBoxLayout;
    m_leftPane = new QWidget(this);
    auto *left = new QVBoxLayout(m_leftPane);
    auto *fileButtons = new QHBoxLayout;
    m_export = button(tr("&Export"), QStringLiteral("btnExport"), m_leftPane);
    m_import = button(tr("&Import"), QStringLiteral("btnImport"), m_leftPane);
    m_email = button(tr("&E-Mail"), QStringLiteral("btnEmail"), m_leftPane);
    fileButtons->addWidget(m_export);
    fileButtons->addWidget(m_import);
    fileButtons->addWidget(m_email);
    m_delete = button(tr("&Löschen"), QStringLiteral("btnDelete"), m_leftPane);
    fileButtons->addWidget(m_delete);
    left->addLayout(fileButtons);
    m_snapshotGrid = new QTableWidget(0, 3, m_leftPane);
    m_snapshotGrid->setObjectName(QStringLiteral("grDevice"));
    m_snapshotGrid->setHorizontalHeaderLabels(
        {tr("Gespeichert am"), tr("Firmware"), tr("Bemerkungen")});
    // The list is for choosing only; remarks and values are changed in the panel on the right.
    m_snapshotGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_snapshotGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_snapshotGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_snapshotGrid->verticalHeader()->hide();
    left->addWidget(m_snapshotGrid);
    body->addWidget(m_leftPane, 1);

    m_rightPane = new QWidget(this);
    auto *right = new QVBoxLayout(m_rightPane);
    auto *editButtons = new QHBoxLayout;
    m_edit = button(tr("&Bearbeiten"), QStringLiteral("btnEditPropertys"), m_rightPane);
    m_save = button(tr("&Speichern"), QStringLiteral("btnSavePropterys"), m_rightPane);
    m_cancel = button(tr("&Abbruch"), QStringLiteral("btnCancelPropterys"), m_rightPane);
    // Starts in the browsing state: saving and cancelling need an edit, and uploading waits for
    // updateButtons().
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    m_upload->setEnabled(false);
    editButtons->addWidget(m_edit);
    editButtons->addWidget(m_save);
    editButtons->addWidget(m_cancel);
    right->addLayout(editButtons);

    auto *scroll = new QScrollArea(m_rightPane);
    scroll->setWidgetResizable(true);
    // Owned here and also a child of the scroll area. Members are destroyed before QDialog deletes
    // its children, and a deleted widget leaves its parent, so it is not deleted twice.
    m_layoutPanel = std::make_unique<SettingsLayoutPanel>(m_editor, scroll);
    scroll->setWidget(m_layoutPanel.get());
    right->addWidget(scroll, 1);
    body->addWidget(m_rightPane, 3);
    root->addLayout(body, 1);
    // Stays hidden until updateButtons() finds a snapshot whose layout could be shown.
    m_layoutPanel->hide();

    connect(m_ok, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::accept);
    connect(m_devices, &QComboBox::currentIndexChanged, this,
            &TdlgEditVeridaneProperties::deviceChanged);
    // Filling the grid also moves the current cell. m_loading holds that back, because
    // showSnapshots() sets the focus and shows it itself.
    connect(m_snapshotGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_loading && m_editor.moveFocus(row)) {
            showFocused();
        }
    });
    connect(m_edit, &QPushButton::clicked, this, [this] { setEditing(true); });
    connect(m_save, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::save);
    connect(m_cancel, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::cancelEdit);
    connect(m_download, &QPushButton::clicked, this,
            [this] { startTransfer(DownloadConfigMessage(m_editor.veridaneId())); });
    connect(m_upload, &QPushButton::clicked, this, &TdlgEditVeridaneProperties::upload);
    connect(m_export, &QPushButton::clicked, &m_files, &SnapshotFileActions::exportFocused);
    connect(m_import, &QPushButton::clicked, &m_files, &SnapshotFileActions::importFile);
    connect(m_delete, &QPushButton::clicked, &m_files, &SnapshotFileActions::deleteFocused);
    connect(m_email, &QPushButton::clicked, &m_files, &SnapshotFileActions::mailFocused);
    connect(m_print, &QPushButton::clicked, this, [this] {
        // Without a layout there is no report to print.
        if (m_editor.layoutShown()) {
            printPreview(m_editor.reportHtml(), this);
        }
    });
}

// Loads the snapshots of the chosen device. Returns at once while the combo is changed by the
// program, which includes putting back the old choice after an error.
void TdlgEditVeridaneProperties::deviceChanged()
{
    if (m_loading) {
        return;
    }
    if (const QString error = m_editor.chooseDevice(m_devices->currentText()); !error.isEmpty()) {
        showError(error);
        // An unread device would show an empty list, as if it had no snapshots: the choice
        // goes back to the device whose list is still shown.
        m_loading = true;
        m_devices->setCurrentIndex(m_deviceIndex);
        m_loading = false;
        return;
    }
    // Remembered only after a successful read, so it names the device whose snapshots are on
    // screen.
    m_deviceIndex = m_devices->currentIndex();
    showSnapshots(std::nullopt);
}

void TdlgEditVeridaneProperties::reloadSnapshots(const std::optional<SnapshotKey> &focus)
{
    // On an error the grid keeps its old rows and the focus is left alone.
    if (const QString error = m_editor.reloadSnapshots(); !error.isEmpty()) {
        showError(error);
        return;
    }
    showSnapshots(focus);
}

// Fills the grid from m_editor's rows and moves the focus to the given snapshot; without a key
// rowOf() settles the row.
void TdlgEditVeridaneProperties::showSnapshots(const std::optional<SnapshotKey> &focus)
{
    const std::vector<SnapshotRow> &rows = m_editor.snapshots();
    // Shrinking the grid and setting the current cell both emit currentCellChanged, which would
    // otherwise show snapshots in the middle of filling.
    m_loading = true;
    m_snapshotGrid->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const SnapshotRow &snapshot = rows[static_cast<std::size_t>(row)];
        m_snapshotGrid->setItem(row, 0, new QTableWidgetItem(SavedAtText(snapshot.gespeichertAm)));
        m_snapshotGrid->setItem(row, 1, new QTableWidgetItem(snapshot.firmware));
        m_snapshotGrid->setItem(row, 2, new QTableWidgetItem(snapshot.bemerkungen));
    }
    m_snapshotGrid->resizeColumnsToContents();
    const int focusRow = m_editor.rowOf(focus);
    // A negative row means there is nothing to select. It is still passed to setFocus() below, and
    // showFocused() runs, so panel and buttons follow an empty list too.
    if (focusRow >= 0) {
        m_snapshotGrid->setCurrentCell(focusRow, 0);
    }
    m_loading = false;
    m_editor.setFocus(focusRow);
    showFocused();
}

// Brings the panel into line with m_editor's focus: snapshot details first, then the tables if the
// layout could be read, then the buttons.
void TdlgEditVeridaneProperties::showFocused()
{
    if (const std::optional<SnapshotRow> focused = m_editor.focused()) {
        m_layoutPanel->showSnapshotInfo(*focused);
    }
    const ShowResult shown = m_editor.showFocused(tr("Nicht ausgewählt"));
    if (!shown.error.isEmpty()) {
        showError(shown.error);
    }
    if (shown.kind == ShowResult::Kind::Shown) {
        m_layoutPanel->showTables();
    }
    // Done before the firmware message, which holds up this call as a modal box; by then the panel
    // and the buttons already fit the snapshot.
    updateButtons();
    if (shown.kind == ShowResult::Kind::UnknownFirmware) {
        QApplication::beep();
        showError(unknownFirmware());
    }
}

// Derives panel and buttons from the focused snapshot and the device's state. Called after each
// change of focus, mode or device list.
void TdlgEditVeridaneProperties::updateButtons()
{
    const std::optional<SnapshotRow> focused = m_editor.focused();
    const int veridaneId = m_editor.veridaneId();
    // Without a device list the rules get a default DeviceLinkState.
    ButtonStates states = UpdateButtons(focused, veridaneId,
                                        m_env.devices ? DeviceStateOf(*m_env.devices, veridaneId)
                                                      : DeviceLinkState{});
    // Both must hold: the rules allow a layout for this snapshot, and m_editor really has one
    // loaded.
    states.layoutShown = states.layoutShown && m_editor.layoutShown();
    m_layoutPanel->setVisible(states.layoutShown);
    // While editing or transferring, the buttons stay as setEditing() or startTransfer() left
    // them; a device change arriving then must not enable them.
    if (m_mode != Mode::Browsing) {
        return;
    }
    m_print->setEnabled(states.layoutShown);
    m_edit->setEnabled(states.layoutShown);
    m_email->setEnabled(states.layoutShown);
    m_export->setEnabled(states.layoutShown);
    m_import->setEnabled(states.importFile);
    // Needs a snapshot but no layout, so one with unknown firmware can still be deleted.
    m_delete->setEnabled(focused.has_value());
    m_download->setEnabled(states.download);
    m_upload->setEnabled(states.upload);
}

void TdlgEditVeridaneProperties::setEditing(bool editing)
{
    // Set before updateButtons() below, which leaves the buttons alone in any mode but Browsing.
    m_mode = editing ? Mode::Editing : Mode::Browsing;
    m_layoutPanel->setEditable(editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    // Locks whatever could change the focus, the device or the transaction during an edit. When
    // the edit ends all are enabled again, and updateButtons() then takes back those that do not
    // apply; OK, the device combo and the grid rely on this loop alone.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_edit, m_export, m_import, m_email,
                                                            m_delete, m_ok, m_print, m_download,
                                                            m_upload, m_devices, m_snapshotGrid}) {
        widget->setEnabled(!editing);
    }
    if (!editing) {
        updateButtons();
    }
}

// Hands the edit to m_editor and acts on its answer. Just a failure keeps the edit open; the other
// outcomes return to browsing.
void TdlgEditVeridaneProperties::save()
{
    const int veridaneId = m_editor.veridaneId();
    // Passes the firmware the device list reports for this device, or an empty text without a
    // list.
    const SaveResult saved = m_editor.save(
        m_env.devices ? DeviceStateOf(*m_env.devices, veridaneId).firmware : QString());
    switch (saved.kind) {
    case SaveResult::Kind::NoLayout:
        setEditing(false);
        return;
    case SaveResult::Kind::Failed:
        showError(saved.error);
        return; // still editing, for another try
    case SaveResult::Kind::Refused:
        // Browsing comes back before the reload, so that the reload can set the buttons for the
        // newly focused snapshot.
        setEditing(false);
        if (!saved.error.isEmpty()) {
            showError(saved.error);
        }
        reloadSnapshots(saved.focus);
        m_env.showInformation(this, saved.information);
        return;
    case SaveResult::Kind::Stored:
        setEditing(false);
        reloadSnapshots(saved.focus);
        return;
    }
}

// Reads the list again after the edit is dropped, so the fields show stored values once more, with
// the focus on the snapshot cancelEdit() names.
void TdlgEditVeridaneProperties::cancelEdit()
{
    const std::optional<SnapshotKey> focus = m_editor.cancelEdit();
    setEditing(false);
    reloadSnapshots(focus);
}

// Checks in order: a focused snapshot, a possible refusal, the user's consent, the commit. Each
// can end the upload before a message is sent. After the commit, closing the dialog without OK no
// longer undoes changes made up to here.
void TdlgEditVeridaneProperties::upload()
{
    const std::optional<SnapshotRow> focused = m_editor.focused();
    if (!focused) {
        return;
    }
    if (const std::optional<QString> refusal = UploadRefusal(*focused)) {
        showError(*refusal);
        return;
    }
    if (!m_env.confirm(this, tr("Wollen sie die ausgewählte Konfiguration wirklich "
                                "zum Gerät hochladen? Dabei geht die aktuelle "
                                "Konfiguration verloren!"))) {
        return;
    }
    // The service reads the snapshot from its own connection: it must be committed.
    if (const QString error = m_editor.commitAndContinue(); !error.isEmpty()) {
        showError(error);
        return;
    }
    startTransfer(UploadConfigMessage(m_editor.veridaneId(), focused->gespeichertAm));
}

// Locks the dialog and sends the request. The lock ends in endTransfer(), reached through
// FinishCommunication(), the silence of m_watch, or a failed send.
void TdlgEditVeridaneProperties::startTransfer(const QString &message)
{
    m_mode = Mode::Transferring;
    for (QWidget *pane : {m_topBar, m_leftPane, m_rightPane}) {
        pane->setEnabled(false);
    }
    // Disabled on their own as well: enabling the top bar again does not switch them on, and
    // updateButtons() decides about them after the transfer.
    m_download->setEnabled(false);
    m_upload->setEnabled(false);
    // A missing send function counts as a failed send.
    if (!m_env.sendMessage || !m_env.sendMessage(message)) {
        endTransfer();
        showError(tr("Die Anfrage konnte nicht an den Dienst gesendet werden."));
        return;
    }
    // The countdown begins once the message is accepted; the failure path above leaves it stopped.
    m_watch.start();
}

// Undoes startTransfer(). The mode must be Browsing before updateButtons() runs, or download and
// upload would stay disabled.
void TdlgEditVeridaneProperties::endTransfer()
{
    m_watch.finish();
    m_mode = Mode::Browsing;
    for (QWidget *pane : {m_topBar, m_leftPane, m_rightPane}) {
        pane->setEnabled(true);
    }
    m_progress->hide();
    updateButtons();
}

void TdlgEditVeridaneProperties::RefreshItems()
{
    // Comes before the check for editing, as any news counts as a sign of life; when no transfer
    // is running, poke() does nothing.
    m_watch.poke();
    // A snapshot stored by another transfer must not replace what the user is editing.
    if (m_mode == Mode::Editing) {
        return;
    }
    reloadSnapshots(std::nullopt);
    m_progress->hide();
}

// Restarts the silence countdown and shows the share received so far; a count of 0 hides the bar.
void TdlgEditVeridaneProperties::RefreshProgress(int count)
{
    m_watch.poke();
    const std::optional<SnapshotRow> focused = m_editor.focused();
    m_progress->setVisible(count > 0);
    // The percentage depends on fwTyp and fwVersion. With no snapshot in focus, 2 and 27 are used,
    // so progress also shows for a device with an empty list.
    m_progress->setValue(
        ProgressPercent(count, focused ? focused->fwTyp : 2, focused ? focused->fwVersion : 27));
}

void TdlgEditVeridaneProperties::FinishCommunication()
{
    // A finish that arrives after m_watch has given up, or during an edit, is ignored; otherwise
    // endTransfer() would switch an open edit to browsing.
    if (m_mode == Mode::Transferring) {
        endTransfer();
    }
}

void TdlgEditVeridaneProperties::DevicesChanged()
{
    // During an edit or a transfer this only settles whether the panel is visible.
    updateButtons();
}

// Commits first and closes only if the commit was stored.
void TdlgEditVeridaneProperties::accept()
{
    const desktop::SessionResult result = m_editor.commit();
    if (!result.stored()) {
        showError(result.userText());
        return; // stays open for another try
    }
    QDialog::accept();
}

// Escape and the window's close button arrive here too. A failed rollback is reported, but the
// dialog closes all the same.
void TdlgEditVeridaneProperties::reject()
{
    // Closing without OK drops everything since the last commit.
    if (const QString text = m_editor.rollback(); !text.isEmpty()) {
        showError(text);
    }
    QDialog::reject();
}

// Writes the shown report to a PDF without a dialog; false, with nothing written, when no layout
// is shown. PrintReport() returns no result, so the answer comes from looking for the file.
bool TdlgEditVeridaneProperties::printToPdf(const QString &path)
{
    if (!m_editor.layoutShown()) {
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    SetUpReportPrinter(printer);
    PrintReport(m_editor.reportHtml(), printer);
    return QFile::exists(path);
}

void TdlgEditVeridaneProperties::showError(const QString &text)
{
    m_env.showError(this, text);
}

} // namespace settings_editor
