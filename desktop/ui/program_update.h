#pragma once

#include "desktop/core/update/update_steps.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QDialog;
class QWidget;
class SecretBox;

namespace desktop {

class TUserDialogs;

// What the program update reaches outside itself; tests replace each piece.
struct TProgramUpdateHooks
{
    QString programFolder;
    QString programFile;
    QStringList arguments; // the program's, its own file first
    QString elevationCommand = QStringLiteral("pkexec");
    const SecretBox *secrets = nullptr;
    TUserDialogs *dialogs = nullptr;
    // The running program's version.
    QString installedVersion;
    // The server; unset: SFTP with the [Update] settings of veridane.ini.
    std::function<update::FetchFile(const update::UpdateSettings &)> fetcher;
    // The service's state (service_status values) and its elevated stop; unset: not
    // controllable, which counts as not installed.
    std::function<int()> serviceStatus;
    std::function<quint32()> stopService;
    // Starts the service again when an update it was stopped for does not follow.
    std::function<quint32()> startService;
    // Runs the update script task as root; unset: through the elevation command.
    std::function<quint32(const QString &programFolder)> runUpdateScript;
    // Where a user who may not write the program folder stages a download; unset: "Update" in
    // the user's cache folder. Whether the program folder is writable; unset: asked of it.
    QString userStagingFolder;
    std::function<bool()> programFolderWritable;
    // Verifies and copies such a staged update into the program folder as root; unset:
    // through the elevation command.
    std::function<quint32(const QString &stagingFolder)> installStagedUpdate;
    // Starts the program again after this one ended, then ends this one.
    std::function<void()> restartProgram;
    // Shows the wizard modally; tests drive it instead.
    std::function<int(QDialog &)> runModal;
    std::function<void(const QString &)> trace;
};

// The program update of the main window: the update script at start-up, the check at start-up
// and from the menu "Auf &Update prüfen...", the question, the wizard, and what follows a
// checked download. The network and the file checks run in desktop/core/update on a worker
// thread; this class only asks and shows.
class TProgramUpdate : public QObject
{
    Q_OBJECT

public:
    TProgramUpdate(QWidget *window, TProgramUpdateHooks hooks);
    ~TProgramUpdate() override;

    QAction *aclCheckForUpdate() const { return aclCheckForUpdate_; }
    void retranslate();

    // Start-up: an update script left by an update runs as root when nothing refuses it. True
    // when it replaced the program file: the new program is started and this one ends.
    bool runPendingUpdateScript();
    // Start-up: checks quietly (a failure goes to the debug log only); true when an update was
    // offered and accepted, so the start-up goes no further.
    bool startupCheck();
    // The menu entry: any failure of the check says "Keine Internetverbindung vorhanden!".
    void aclCheckForUpdateExecute();

    bool testSwitch() const { return test_; }

private:
    // The check on the worker thread, waited for with the window's events running.
    std::optional<update::CheckResult> check();
    // The question and the wizard; true when the user accepted.
    bool offer(const update::CheckResult &result);
    // After a checked download: service stop, restart question, update script, restart.
    std::pair<bool, QString> finishDownload(const QString &stagingFolder);
    // The program's own staging folder when it may write there, else the user's.
    QString stagingFolder() const;
    // Puts the checked update where the next start finds it; the text to show when it fails.
    std::optional<QString> placeUpdate(const QString &stagingFolder);
    void trace(const QString &text) const;

    QWidget *window_;
    TProgramUpdateHooks hooks_;
    bool test_ = false;
    QAction *aclCheckForUpdate_;
};

} // namespace desktop
