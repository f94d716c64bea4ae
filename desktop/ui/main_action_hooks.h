#pragma once

#include "platform/firebird/connection_params.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QSettings;
class QWidget;

class SecretBox;

namespace desktop {

class TUserDialogs;
class TChartQuestions;

// What the main window's actions reach outside themselves; tests replace each piece.
struct TMainActionHooks
{
    QString programFolder;
    // The folder of the program file: the firmware updater lies beside it, whatever --home
    // says. Empty: the running program's folder.
    QString programFileFolder;
    std::function<std::optional<fb::ConnectionParams>()> database;
    std::function<int()> languageId;
    // The installation key of the protected options; null: the options dialog does not open.
    std::function<const SecretBox *()> secrets;
    // Runs the settings editor modally over the window's device list and message link.
    std::function<void(QWidget *)> settingsEditor;
    // The options dialog ended with OK.
    std::function<void()> optionsChanged;
    // The service's state (startup_decisions.h values); unset: not controllable.
    std::function<int()> serviceStatus;
    // The elevated stop: its result code. Unset: the service cannot be stopped from here.
    std::function<int()> stopService;
    // The elevated start: its result code. Unset: the service cannot be started from here.
    std::function<int()> startService;
    // The service was started again: the link opens as soon as its port answers.
    std::function<void()> serviceStarted;
    // Starts a program by absolute path, never through a shell.
    std::function<bool(const QString &, const QStringList &)> startProgram;
    std::function<bool(const QUrl &)> openUrl;
    std::function<std::unique_ptr<QSettings>()> userSettings;
    // Shows a dialog modally; tests look at it instead.
    std::function<int(QDialog &)> runModal;
    std::shared_ptr<TUserDialogs> dialogs;
    std::shared_ptr<TChartQuestions> chartQuestions;
    QString supportTool; // setting: absolute path of the remote-support program
    // Backup file choices (empty: cancelled), status panel 2, the end of the program.
    std::function<QString(QWidget *)> chooseBackupToSave;
    std::function<QString(QWidget *)> chooseBackupToRestore;
    std::function<void(const QString &)> showProgress;
    std::function<void()> endProgram;
};

} // namespace desktop
