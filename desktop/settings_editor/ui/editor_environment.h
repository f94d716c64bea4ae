#pragma once

#include "desktop/settings_editor/core/transfer_watch.h"
#include "shared/desktop_records.h"
#include "shared/veridanes_list.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QSettings;
class QWidget;

namespace fb {
class Database;
}

namespace settings_editor {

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

// The question, the message boxes and the file dialogs a caller left out, as a user sees them.
EditorEnvironment WithStandardDialogs(EditorEnvironment environment);

} // namespace settings_editor
