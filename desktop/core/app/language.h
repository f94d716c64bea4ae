#pragma once

#include <QString>
#include <QTranslator>

namespace desktop {

// The desktop's run-time language: German is built in, other languages come from
// "veridane_desktop_<code>.qm" in the folder "Language" of the program folder. Switching
// installs or removes the translator, which sends every widget a LanguageChange event.
// Qt's own texts (file dialogs, print preview, standard buttons) are English when no
// translation is installed; they follow the language from Qt's "qtbase_<code>.qm".
class TLanguage
{
public:
    // The folder of Qt's translations: unset, Qt's installed one.
    explicit TLanguage(QString languageFolder, QString qtTranslationsFolder = {});
    ~TLanguage();
    TLanguage(const TLanguage &) = delete;
    TLanguage &operator=(const TLanguage &) = delete;

    bool folderExists() const;
    QString folder() const { return folder_; }

    // "DE" removes the translation; any other two-letter code loads its file. False when that
    // file is missing (the German texts stay).
    bool switchTo(const QString &code);
    QString current() const { return current_; }

    // Deletes the English file when it is older than the program file (left from an earlier
    // version); true when it did. Errors leave it as it is.
    bool deleteStaleFile(const QString &programFile) const;

    // 1 German, 2 English, 0 any other code.
    static int languageId(const QString &code);

private:
    QString folder_;
    QString current_ = QStringLiteral("DE");
    QString qtFolder_;
    QTranslator translator_;
    QTranslator qtTranslator_;
    bool installed_ = false;
    bool qtInstalled_ = false;
};

} // namespace desktop
