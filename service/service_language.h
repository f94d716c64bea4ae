#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

// The service's language: German is built in; another code loads
// Language/veridane_service_<code>.qm beside the program. The code the desktop program stored
// for the user is read at start and written when a client switches.
class ServiceLanguage : public QObject
{
    Q_OBJECT

public:
    explicit ServiceLanguage(const QString &programFolder, QObject *parent = nullptr);

    // A language file older than the program file would give texts that no longer fit; an
    // empty program file skips the check.
    void DeleteStaleLanguageFile(const QString &programFile) const;
    // The start's switch to the stored language, when the program has a language folder.
    void LoadStoredLanguage();
    void SwitchLanguage(const QString &code);
    void StoreLanguage(const QString &code) const;
    QString CurrentLanguage() const { return currentLanguage_; }

    // The code the desktop program stored for this user, "DE" without one.
    static QString StoredLanguage();

signals:
    void debugLine(const QString &text);

private:
    QString languageFolder_;
    bool languageFolderExists_ = false;
    QTranslator translator_;
    QString currentLanguage_;
};
