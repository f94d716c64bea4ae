#pragma once

#include <QObject>
#include <QString>
#include <optional>

// A translated text looked up once per language instead of on every use: it is looked up anew
// after the application's translators changed. Without an application in this object's thread
// it is looked up on every use.
class TranslatedText : public QObject
{
public:
    explicit TranslatedText(QString (*lookUp)());

    const QString &text();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString (*lookUp_)();
    bool watching_ = false;
    std::optional<QString> text_;
};
