/*
 * Keeps the chosen language, its number and its translation together over the user settings.
 * Reading or switching the choice sets only code and number; the translation changes when install
 * is called.
 */
#include "desktop/core/app/language_choice.h"

#include "desktop/core/app/desktop_settings.h"
#include "desktop/core/devices/device_commands.h"

namespace desktop {

TLanguageChoice::TLanguageChoice(QString languageFolder, TDesktopSettings &settings)
    : language_(std::move(languageFolder))
    , settings_(settings)
{}

void TLanguageChoice::readStored()
{
    code_ = settings_.language();
    languageId_ = TLanguage::languageId(code_);
}

bool TLanguageChoice::install(const QString &code)
{
    return language_.switchTo(code) || code == QLatin1String("DE");
}

QString TLanguageChoice::LocalizerLangSwitch(const QString &code)
{
    // The service follows whether or not the grid texts could be translated.
    const bool english = code == QLatin1String("EN");
    // "FR" becomes number 1 and is stored as "DE", so the number is never 0 after a switch.
    languageId_ = english ? 2 : 1;
    code_ = english ? QStringLiteral("EN") : QStringLiteral("DE");
    settings_.storeLanguage(code_);
    return switchLanguageMessage(code_);
}

} // namespace desktop
