#include "desktop/ui/modal_closer.h"

#include <QApplication>
#include <QDialog>

namespace desktop {

namespace {

// Often enough to look prompt, seldom enough to cost nothing while nothing is open.
constexpr int lookIntervalMs = 50;

} // namespace

TModalCloser::TModalCloser(QObject *parent)
    : QObject(parent)
{
    timer_.setInterval(lookIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &TModalCloser::closeModalDialogs);
}

void TModalCloser::start()
{
    closeModalDialogs();
    timer_.start();
}

void TModalCloser::closeModalDialogs()
{
    // The timer also runs inside the nested event loop of each dialog's exec().
    while (QWidget *modal = QApplication::activeModalWidget()) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            break;
        dialog->reject();
    }
}

} // namespace desktop
