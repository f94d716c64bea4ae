#include "desktop/core/dispatch/service_message_boxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace desktop {

TServiceMessageBoxes::TServiceMessageBoxes(TMessageBoxHooks hooks,
                                           std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , hooks_(std::move(hooks))
{
    tiCheckMessage_.setSingleShot(true);
    tiCheckMessage_.setInterval(interval);
    connect(&tiCheckMessage_, &QTimer::timeout, this, &TServiceMessageBoxes::tiCheckMessageTimer);
    tiCheckMessage_.start();
}

void TServiceMessageBoxes::showOpenFileError(const QString &text)
{
    // Raised by a service message: the box must not hold back the messages behind it. While
    // an error box is open, further texts wait among the service's error texts.
    MessageList2_.add(text, true);
    if (!errorBoxOpen_)
        openNextErrorBox({});
}

void TServiceMessageBoxes::fileWritten(const QString &file)
{
    // The service writes the file into its own export folder, whatever name the user chose:
    // the user learns where it is, whether or not a program shows it.
    MessageList1_.add(QCoreApplication::translate(
                          "desktop::TfrmMain", "Die Messdaten wurden in der Datei %1 gespeichert.")
                          .arg(QDir::toNativeSeparators(file)));
}

void TServiceMessageBoxes::openNextErrorBox(std::function<void()> closed)
{
    if (MessageList2_.isEmpty()) {
        if (closed)
            closed();
        return;
    }
    errorBoxOpen_ = true;
    hooks_.openError(MessageList2_.takeFirst(),
                     [self = QPointer<TServiceMessageBoxes>(this), closed = std::move(closed)] {
                         if (!self)
                             return;
                         self->errorBoxOpen_ = false;
                         if (closed)
                             closed();
                     });
}

void TServiceMessageBoxes::tiCheckMessageTimer()
{
    // One box of each kind per tick; the next tick comes once they are closed.
    const auto closed = [self = QPointer<TServiceMessageBoxes>(this)] {
        if (self && --self->checkMessageBoxesOpen_ == 0)
            self->tiCheckMessage_.start();
    };
    checkMessageBoxesOpen_ = 1; // held until both boxes are opened
    if (!MessageList1_.isEmpty()) {
        ++checkMessageBoxesOpen_;
        hooks_.openInformation(MessageList1_.takeFirst(), closed);
    }
    // An error box opened by a failed "OpenFile" counts: never two error boxes at once.
    if (!MessageList2_.isEmpty() && !errorBoxOpen_) {
        ++checkMessageBoxesOpen_;
        openNextErrorBox(closed);
    }
    closed();
}

} // namespace desktop
