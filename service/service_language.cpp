/*
 * Keeps one translator installed or removed according to a language code, and keeps that code in
 * the user's settings. The start reads the stored code and passes it to SwitchLanguage, which also
 * serves later switches. Storing is a separate call, so a switch alone does not last beyond this
 * run. Whether the language folder exists is tested once, at construction, and only the load at
 * start asks for the result.
 */
#include "service/service_language.h"

#include "service/stale_language_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

ServiceLanguage::ServiceLanguage(const QString &programFolder, QObject *parent)
    : QObject(parent)
    , languageFolder_(QDir(programFolder).filePath(QStringLiteral("Language")))
    , languageFolderExists_(QFileInfo(languageFolder_).isDir())
{}

void ServiceLanguage::DeleteStaleLanguageFile(const QString &programFile) const
{
    if (!programFile.isEmpty())
        deleteStaleLanguageFile(languageFolder_, programFile);
}

void ServiceLanguage::LoadStoredLanguage()
{
    const QString language = StoredLanguage();
    emit debugLine(
        QStringLiteral("Sprachumschaltung: %1")
            .arg(languageFolderExists_ ? QStringLiteral("True") : QStringLiteral("False")));
    if (!languageFolderExists_)
        return;
    emit debugLine(QStringLiteral("Sprache: %1").arg(language));
    SwitchLanguage(language);
}

void ServiceLanguage::SwitchLanguage(const QString &code)
{
    // Kept before the code is checked, so CurrentLanguage answers the requested code even when no
    // translation loads and the texts stay German.
    currentLanguage_ = code;
    // Removed first, so that German, an unfit code and a failed load all end with the built-in
    // texts.
    QCoreApplication::removeTranslator(&translator_);
    // "EN" leads to veridane_service_en; "en", "ENG" or an empty code match nothing and keep
    // German.
    static const QRegularExpression twoCapitals(QStringLiteral("^[A-Z]{2}$"));
    if (code == QLatin1String("DE") || !twoCapitals.match(code).hasMatch())
        return;
    if (translator_.load(QStringLiteral("veridane_service_%1").arg(code.toLower()),
                         languageFolder_))
        QCoreApplication::installTranslator(&translator_);
    else
        emit debugLine(
            QStringLiteral("Sprache: no language file for %1 in %2").arg(code, languageFolder_));
}

void ServiceLanguage::StoreLanguage(const QString &code) const
{
    QSettings user(QStringLiteral("nomvex"), QStringLiteral("veridane"));
    const bool keyExists = user.childGroups().contains(QStringLiteral("property"));
    user.setValue(QStringLiteral("property/Language"),
                  keyExists
                      ? (code == QLatin1String("EN") ? QStringLiteral("EN") : QStringLiteral("DE"))
                      : code);
}

QString ServiceLanguage::StoredLanguage()
{
    QSettings user(QStringLiteral("nomvex"), QStringLiteral("veridane"));
    // A group without the Language key gives an empty code instead of "DE"; SwitchLanguage treats
    // both as German.
    if (!user.childGroups().contains(QStringLiteral("property")))
        return QStringLiteral("DE");
    return user.value(QStringLiteral("property/Language")).toString();
}
