/*
 * Catches whatever a handler throws during event delivery, so that one failing handler costs its
 * own event and not the process.
 */
#include "desktop/ui/desktop_application.h"

#include "platform/logging/logger.h"

#include <QMessageBox>
#include <exception>

namespace desktop {

TDesktopApplication::TDesktopApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

bool TDesktopApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(tr("Unbekannter Fehler"));
    }
    // The handler did not finish, so the event is reported as not handled.
    return false;
}

void TDesktopApplication::showException(const QString &text)
{
    logging::logError(QStringLiteral("Unhandled error in an event handler: %1").arg(text));
    // The box deletes itself on close and the QPointer then turns null, so this test never reaches
    // a deleted box.
    if (box_ && box_->isVisible())
        return;
    beep();
    // Not exec(): a nested loop here would run inside the handler that just failed.
    box_ =
        new QMessageBox(QMessageBox::Critical, tr("Fehler"), text, QMessageBox::Ok, activeWindow());
    box_->setObjectName(QStringLiteral("exceptionBox"));
    box_->setTextFormat(Qt::PlainText);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setWindowModality(Qt::ApplicationModal);
    box_->show();
}

} // namespace desktop
