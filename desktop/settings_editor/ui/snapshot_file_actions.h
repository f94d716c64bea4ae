#pragma once

#include "desktop/settings_editor/core/mail_program_run.h"
#include "desktop/settings_editor/core/snapshot_row.h"

#include <QObject>
#include <memory>
#include <optional>

class QTemporaryDir;
class QWidget;

namespace settings_editor {

class SnapshotEditor;
struct EditorEnvironment;

// The snapshot list's buttons: the focused snapshot to a file or a mail, a file as a new
// snapshot, the focused one deleted. The user answers and is told in boxes over `window`.
class SnapshotFileActions : public QObject
{
    Q_OBJECT

public:
    SnapshotFileActions(SnapshotEditor &editor, const EditorEnvironment &environment,
                        QWidget *window);
    ~SnapshotFileActions() override;

    void exportFocused();
    void importFile();
    void mailFocused();
    void deleteFocused();
    // The folder the mailed file lives in until the dialog closes.
    QString mailFolder() const;

signals:
    // The list changed in the session: it is read again, with the focus on `focus`.
    void listChanged(const std::optional<settings_editor::SnapshotKey> &focus);

private:
    void showError(const QString &text);
    // The focused row as the session holds it; nothing after telling the user why.
    std::optional<SnapshotRow> readFocused();

    SnapshotEditor &m_editor;
    const EditorEnvironment &m_env;
    QWidget *m_window;
    std::unique_ptr<QTemporaryDir> m_mailFolder;
    MailProgramRun m_mailRun;
};

} // namespace settings_editor
