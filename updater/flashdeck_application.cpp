/*
 * Wraps Qt's event delivery so that an exception thrown by a handler ends in a log line and an
 * error box.
 */
#include "updater/flashdeck_application.h"

#include <QMessageBox>
#include <exception>

FlashdeckApplication::FlashdeckApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

bool FlashdeckApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(tr("Unbekannter Fehler"));
    }
    // The event counts as not handled when its handler threw.
    return false;
}

void FlashdeckApplication::showException(const QString &text)
{
    qWarning("Flashdeck: %s", qUtf8Printable(text));
    // The box deletes itself on close, which clears this QPointer and lets the next exception show
    // a box again.
    if (m_box)
        return;
    m_box = new QMessageBox(QMessageBox::Critical, applicationDisplayName(), text, QMessageBox::Ok,
                            activeWindow());
    m_box->setObjectName(QStringLiteral("exceptionBox"));
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    m_box->setWindowModality(Qt::ApplicationModal);
    // show returns at once, so no nested event loop runs inside notify.
    m_box->show();
}
