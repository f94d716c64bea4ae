/*
 * Keeps a looked-up text until a language change reaches the application object; the next use
 * looks it up anew.
 */
#include "service/translated_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

TranslatedText::TranslatedText(QString (*lookUp)())
    : lookUp_(lookUp)
{
    // Installing or removing a translator tells the application object at once.
    QCoreApplication *application = QCoreApplication::instance();
    // Qt filters events only between objects of one thread, so elsewhere nothing is watched and
    // text() looks up each time.
    if (application && application->thread() == thread()) {
        application->installEventFilter(this);
        watching_ = true;
    }
}

const QString &TranslatedText::text()
{
    if (!text_ || !watching_)
        text_ = lookUp_();
    return *text_;
}

bool TranslatedText::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        text_.reset();
    // The event goes on to the application.
    return false;
}
