#include "desktop/core/app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace desktop {

TLanguage::TLanguage(QString languageFolder)
    : folder_(std::move(languageFolder))
{}

TLanguage::~TLanguage()
{
    if (installed_)
        QCoreApplication::removeTranslator(&translator_);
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
    current_ = code;
    if (code == QLatin1String("DE"))
        return true;
    if (!twoLetters.match(code).hasMatch())
        return false;
    if (!translator_.load(QStringLiteral("veridane_desktop_%1").arg(code.toLower()), folder_))
        return false;
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

int TLanguage::languageId(const QString &code)
{
    if (code == QLatin1String("DE"))
        return 1;
    if (code == QLatin1String("EN"))
        return 2;
    return 0;
}

} // namespace desktop
