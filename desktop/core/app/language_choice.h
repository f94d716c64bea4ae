#pragma once

#include "desktop/core/app/language.h"

#include <QString>

namespace desktop {

class TDesktopSettings;

// The program's language as the user chose it ("DE" or "EN"): kept in the user settings,
// its number for the dialogs (LanguageID), and the translation installed for it.
class TLanguageChoice
{
public:
    // The settings must outlive this.
    TLanguageChoice(QString languageFolder, TDesktopSettings &settings);

    TLanguage &language() { return language_; }
    const QString &code() const { return code_; }
    int LanguageID() const { return languageId_; }

    // The choice stored in the user settings, as the program starts.
    void readStored();
    // Installs the translation of `code`; false when a language other than German has no
    // translation file (the German texts stay).
    bool install(const QString &code);
    // The user switched: "EN" or German for any other code, stored in the user settings.
    // Returns the message that tells the service.
    QString LocalizerLangSwitch(const QString &code);

private:
    TLanguage language_;
    TDesktopSettings &settings_;
    QString code_ = QStringLiteral("DE");
    int languageId_ = 0;
};

} // namespace desktop
