/*
 * Supplies the updater's two questions, for a hex file and for a serial port, as modal dialogs
 * bundled into one FlashdeckPrompts value. Both answer with an empty string when the user cancels.
 */
#include "updater/flashdeck_prompts.h"

#include "platform/settings/program_folder.h"
#include "platform/settings/settings.h"
#include "updater/port_dialog.h"

#include <QFileDialog>

namespace {

QString askHexFile(QWidget *parent)
{
    QFileDialog dialog(parent, QObject::tr("Open HexFile"), {}, QObject::tr("Hex files (*.hex)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("hex"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString askSerialPort(QWidget *parent)
{
    // The settings are loaded at each call, so a changed port pattern takes effect at the next
    // question.
    const QString pattern = VeridaneSettings::loadFromFolder(programFolder()).serialPortPattern;
    PortDialog dialog(serialPortChoices(pattern), parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedPath();
}

} // namespace

FlashdeckPrompts dialogPrompts()
{
    return {askHexFile, askSerialPort};
}
