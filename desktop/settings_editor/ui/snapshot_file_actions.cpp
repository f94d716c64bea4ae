/*
 * Carries out the file, mail and delete actions on the snapshot list, with every prompt and
 * message going through the environment. Each action stops at the first cancelled prompt or failed
 * step. Exporting and mailing read the focused row and write it to a file, while importing and
 * deleting change the session and then emit listChanged so that the list is read again.
 */
#include "desktop/settings_editor/ui/snapshot_file_actions.h"

#include "desktop/settings_editor/core/editor_texts.h"
#include "desktop/settings_editor/core/snapshot_editor.h"
#include "desktop/settings_editor/core/snapshot_exchange.h"
#include "desktop/settings_editor/core/snapshot_mail.h"
#include "desktop/settings_editor/ui/editor_environment.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

namespace settings_editor {

// Editor and environment are kept as references, so both have to outlive this object.
SnapshotFileActions::SnapshotFileActions(SnapshotEditor &editor,
                                         const EditorEnvironment &environment, QWidget *window)
    : m_editor(editor)
    , m_env(environment)
    , m_window(window)
{
    // The mail program's result arrives by signal. Zero stays silent, so a successful run shows no
    // box.
    connect(&m_mailRun, &MailProgramRun::finished, this, [this](int result) {
        if (result != 0) {
            showError(QStringLiteral("Error sending mail (%1).").arg(result));
        }
    });
}

// Needs the complete QTemporaryDir type. Destroying it removes the folder and the mailed file.
SnapshotFileActions::~SnapshotFileActions() = default;

void SnapshotFileActions::showError(const QString &text)
{
    m_env.showError(m_window, text);
}

// Callers need only test the row, since an error has already been shown here.
std::optional<SnapshotRow> SnapshotFileActions::readFocused()
{
    QString error;
    std::optional<SnapshotRow> row = m_editor.readFocused(error);
    if (!error.isEmpty()) {
        showError(error);
    }
    return row;
}

void SnapshotFileActions::exportFocused()
{
    // The path is asked for first, so a cancelled dialog causes no read.
    const QString path =
        m_env.chooseSaveFile(m_window, EditorTexts::tr("Konfiguration exportieren..."),
                             ExportFileName(QDateTime::currentDateTime()));
    if (path.isEmpty()) {
        return;
    }
    const std::optional<SnapshotRow> row = readFocused();
    if (!row) {
        return;
    }
    // An empty string means success; the same convention holds for removeFocused.
    if (const QString error = WriteExchangeFile(path, *row); !error.isEmpty()) {
        showError(error);
        return;
    }
    QApplication::beep();
    m_env.showInformation(
        m_window, EditorTexts::tr("Die gewählte Konfiguration wurde erfolgreich exportiert."));
}

void SnapshotFileActions::importFile()
{
    // A negative id means there is no device to import into, so no file dialog opens.
    if (m_editor.veridaneId() < 0) {
        return;
    }
    const QString path =
        m_env.chooseOpenFile(m_window, EditorTexts::tr("Konfiguration importieren..."));
    if (path.isEmpty()) {
        return;
    }
    // Stays uncommitted until OK or the next save, and is written again after a lost link.
    const ImportResult result = m_editor.importFile(path);
    // The row, not the error text, decides whether the import succeeded.
    if (!result.row) {
        showError(result.error);
        return;
    }
    // Emitted before the message box, so a directly connected list already shows the new row
    // behind it.
    emit listChanged(result.row->key());
    QApplication::beep();
    m_env.showInformation(
        m_window, EditorTexts::tr("Die gewählte Konfiguration wurde erfolgreich importiert."));
}

void SnapshotFileActions::mailFocused()
{
    const std::optional<SnapshotRow> row = readFocused();
    if (!row) {
        return;
    }
    // Private to the user, removed with the dialog: the mail program reads the file later.
    if (!m_mailFolder) {
        // Created with the first mail and reused by later ones.
        m_mailFolder = std::make_unique<QTemporaryDir>();
    }
    if (!m_mailFolder->isValid()) {
        showError(m_mailFolder->errorString());
        // Dropped after its error text is read, so the next attempt creates a new folder instead
        // of failing on this one again.
        m_mailFolder.reset();
        return;
    }
    const QString path = m_mailFolder->filePath(MailFileName(row->firmware));
    if (const QString error = WriteExchangeFile(path, *row); !error.isEmpty()) {
        showError(error);
        return;
    }
    const QStringList arguments = XdgEmailArguments(
        m_env.serviceMailAddress, MailSubject(m_env.versionText), MailBody(), path);
    m_mailRun.start(m_env.mailProgram, arguments);
}

void SnapshotFileActions::deleteFocused()
{
    // The focus is tested first, so without a focused row no question appears.
    if (!m_editor.focused() ||
        !m_env.confirm(m_window,
                       EditorTexts::tr("Soll der ausgewählte Datensatz gelöscht werden?"))) {
        return;
    }
    // Stays uncommitted until OK or the next save.
    if (const QString error = m_editor.removeFocused(); !error.isEmpty()) {
        showError(error);
        return;
    }
    // The deleted row cannot take the focus again, so no key is passed.
    emit listChanged(std::nullopt);
}

// Empty until a mail has created the folder, and again after a failed creation.
QString SnapshotFileActions::mailFolder() const
{
    return m_mailFolder ? m_mailFolder->path() : QString();
}

} // namespace settings_editor
