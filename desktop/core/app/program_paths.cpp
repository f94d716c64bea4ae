/*
 * Builds the absolute paths of the manuals and helper programs. The manual and updater paths are
 * put together without looking at the disk; only the support tool's path is checked.
 */
#include "desktop/core/app/program_paths.h"

#include <QDir>
#include <QFileInfo>

namespace desktop {

QString manualFile(const QString &programFolder, Manual manual, int languageId)
{
    const QString base = manual == Manual::Software ? QStringLiteral("Bedienungsanleitung")
                                                    : QStringLiteral("Veridaneanleitung");
    const QString language = languageId == 2 ? QStringLiteral("EN") : QStringLiteral("DE");
    return QDir(programFolder).absoluteFilePath(QStringLiteral("%1_%2.pdf").arg(base, language));
}

QString firmwareUpdaterProgram(const QString &programFolder)
{
    return QDir(programFolder).absoluteFilePath(QStringLiteral("Flashdeck"));
}

QString supportToolProgram(const QString &setting)
{
    const QFileInfo file(setting);
    // Folders usually carry the execute bit too, so isFile is needed beside isExecutable. A
    // relative path is refused because it would depend on the working directory.
    if (setting.isEmpty() || !file.isAbsolute() || !file.isFile() || !file.isExecutable())
        return {};
    return file.absoluteFilePath();
}

} // namespace desktop
