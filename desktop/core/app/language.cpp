/*
 * Swaps the application's two translators, the program's own and Qt's, when the language changes.
 * switchTo takes out what is installed, records the code, then loads the files for it; one flag
 * for each translator lets the next switch and the destructor remove only what is installed. The
 * program's source texts are German, so "DE" loads no program file, while "EN" loads no Qt file.
 */
#include "desktop/core/app/language.h"

#include "shared/stale_language_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>

namespace desktop {

TLanguage::TLanguage(QString languageFolder, QString qtTranslationsFolder)
    : folder_(std::move(languageFolder))
    , qtFolder_(qtTranslationsFolder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                               : std::move(qtTranslationsFolder))
{}

TLanguage::~TLanguage()
{
    if (installed_)
        QCoreApplication::removeTranslator(&translator_);
    if (qtInstalled_)
        QCoreApplication::removeTranslator(&qtTranslator_);
}

bool TLanguage::folderExists() const
{
    return QDir(folder_).exists();
}

bool TLanguage::switchTo(const QString &code)
{
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    if (installed_) {
        QCoreApplication::removeTranslator(&translator_);
        installed_ = false;
    }
    if (qtInstalled_) {
        QCoreApplication::removeTranslator(&qtTranslator_);
        qtInstalled_ = false;
    }
    current_ = code;
    // The code becomes part of two file names, so only two letters get through. current() already
    // returns the new code, even when this fails.
    if (!twoLetters.match(code).hasMatch())
        return false;
    // Qt's texts are English by themselves; without its file Qt's texts stay English.
    if (code != QLatin1String("EN") &&
        qtTranslator_.load(QStringLiteral("qtbase_%1").arg(code.toLower()), qtFolder_))
        qtInstalled_ = QCoreApplication::installTranslator(&qtTranslator_);
    if (code == QLatin1String("DE"))
        return true;
    if (!translator_.load(QStringLiteral("veridane_desktop_%1").arg(code.toLower()), folder_))
        return false;
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

bool TLanguage::deleteStaleFile(const QString &programFile) const
{
    return removeStaleLanguageFile(QDir(folder_).filePath(QStringLiteral("veridane_desktop_en.qm")),
                                   programFile);
}

// Case counts: "de" gives 0, not 1.
int TLanguage::languageId(const QString &code)
{
    if (code == QLatin1String("DE"))
        return 1;
    if (code == QLatin1String("EN"))
        return 2;
    return 0;
}

} // namespace desktop
