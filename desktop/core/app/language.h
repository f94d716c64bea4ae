#pragma once

#include <QString>
#include <QTranslator>

namespace desktop {

// The desktop's run-time language: German is built in, other languages come from
// "veridane_desktop_<code>.qm" in the folder "Language" of the program folder. Switching
// installs or removes the translator, which sends every widget a LanguageChange event.
class TLanguage
{
public:
    explicit TLanguage(QString languageFolder);
    ~TLanguage();
    TLanguage(const TLanguage &) = delete;
    TLanguage &operator=(const TLanguage &) = delete;

    bool folderExists() const;
    QString folder() const { return folder_; }

    // "DE" removes the translation; any other two-letter code loads its file. False when that
    // file is missing (the German texts stay).
    bool switchTo(const QString &code);
    QString current() const { return current_; }

    // 1 German, 2 English, 0 any other code.
    static int languageId(const QString &code);

private:
    QString folder_;
    QString current_ = QStringLiteral("DE");
    QTranslator translator_;
    bool installed_ = false;
};

} // namespace desktop
