/*
 * Completes an editor environment with Qt's own dialogs. A function the caller has set is kept and
 * just the empty ones are filled, so the dialog can call these five without checking them first.
 */
#include "desktop/settings_editor/ui/editor_environment.h"

#include "desktop/settings_editor/core/editor_texts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace settings_editor {

namespace {

void showBox(QMessageBox::Icon icon, QWidget *parent, const QString &text)
{
    QMessageBox box(icon, QString(), text, QMessageBox::Ok, parent);
    // Names and messages in the text are shown literally, even where they look like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

EditorEnvironment WithStandardDialogs(EditorEnvironment env)
{
    if (!env.confirm) {
        env.confirm = [](QWidget *parent, const QString &text) {
            // The box offers Yes and No; closing it with Escape counts as No, so the answer is
            // then false.
            return QMessageBox::question(parent, QString(), text) == QMessageBox::Yes;
        };
    }
    if (!env.showError) {
        env.showError = [](QWidget *parent, const QString &text) {
            showBox(QMessageBox::Critical, parent, text);
        };
    }
    if (!env.showInformation) {
        env.showInformation = [](QWidget *parent, const QString &text) {
            showBox(QMessageBox::Information, parent, text);
        };
    }
    if (!env.chooseSaveFile) {
        env.chooseSaveFile = [](QWidget *parent, const QString &title, const QString &proposed) {
            // Built by hand, because the static getSaveFileName() has no way to set a default
            // suffix.
            QFileDialog dialog(parent, title, QString(), EditorTexts::tr("XML-Dateien (*.xml)"));
            dialog.setObjectName(QStringLiteral("dlgExport"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // A name typed without extension still gets ".xml".
            dialog.setDefaultSuffix(QStringLiteral("xml"));
            dialog.selectFile(proposed);
            // Cancelling and an empty selection both give an empty string, which callers take as a
            // cancel.
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        };
    }
    if (!env.chooseOpenFile) {
        env.chooseOpenFile = [](QWidget *parent, const QString &title) {
            // Returns a null string on cancel, which is also empty, as for the save dialog.
            return QFileDialog::getOpenFileName(parent, title, QString(),
                                                EditorTexts::tr("XML-Dateien (*.xml)"));
        };
    }
    return env;
}

} // namespace settings_editor
