/*
 * Runs the settings editor as a modal dialog that receives the dispatcher's signals.
 * ExecSettingsEditor builds the dialog on the stack, binds it before exec() starts the event loop,
 * and turns a database error into a message box.
 */
#include "desktop/settings_editor/ui/editor_binding.h"

#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/settings_editor/ui/settings_editor_dialog.h"
#include "platform/firebird/error.h"

#include <QMessageBox>

namespace settings_editor {

void bindEditorToDispatcher(TdlgEditVeridaneProperties &dialog,
                            desktop::TMessageDispatcher &dispatcher)
{
    using Dialog = TdlgEditVeridaneProperties;
    // Passing the dialog as receiver lets Qt drop the connection when the dialog is destroyed,
    // although the dispatcher lives on.
    QObject::connect(&dispatcher, &desktop::TMessageDispatcher::RefreshPropertyEditor, &dialog,
                     &Dialog::RefreshItems);
    QObject::connect(&dispatcher, &desktop::TMessageDispatcher::RefreshProgressPropertyEditor,
                     &dialog, &Dialog::RefreshProgress);
    QObject::connect(&dispatcher, &desktop::TMessageDispatcher::FinishCommunication, &dialog,
                     &Dialog::FinishCommunication);
    // Online state and firmware words change the download and upload buttons.
    QObject::connect(&dispatcher, &desktop::TMessageDispatcher::RefreshListViewNow, &dialog,
                     &Dialog::DevicesChanged);
    QObject::connect(&dispatcher, &desktop::TMessageDispatcher::RefreshDataGrid, &dialog,
                     &Dialog::DevicesChanged);
}

int ExecSettingsEditor(EditorEnvironment environment, desktop::TMessageDispatcher &dispatcher,
                       QWidget *parent)
{
    // An fb::Error from building the dialog ends here as the result Rejected. The dialog no longer
    // exists in the handler, so the box is given the caller's parent.
    try {
        TdlgEditVeridaneProperties dialog(std::move(environment), parent);
        bindEditorToDispatcher(dialog, dispatcher);
        return dialog.exec();
    } catch (const fb::Error &error) {
        QMessageBox box(QMessageBox::Critical, QString(), error.message(), QMessageBox::Ok, parent);
        // Keeps Qt from reading angle brackets in the error text as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return QDialog::Rejected;
    }
}

} // namespace settings_editor
