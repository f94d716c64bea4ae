#pragma once

#include "desktop/core/dispatch/service_text_queue.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>

namespace desktop {

// Opens a box with the text; `closed` runs once the user closed it.
using OpenBox = std::function<void(const QString &text, std::function<void()> closed)>;

struct TMessageBoxHooks
{
    OpenBox openInformation;
    OpenBox openError;
};

// The service's texts for the user ("ShowMessage" and "ShowMessageError") wait in two queues
// and come out in boxes on a tick (tiCheckMessage): one box of each kind per tick, the next
// tick once both are closed, and never two error boxes at once, whoever asks for one.
class TServiceMessageBoxes : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds checkMessageInterval{1000};

    explicit TServiceMessageBoxes(TMessageBoxHooks hooks,
                                  std::chrono::milliseconds interval = checkMessageInterval,
                                  QObject *parent = nullptr);

    QStringList MessageList1() const { return MessageList1_.texts(); }
    QStringList MessageList2() const { return MessageList2_.texts(); }

    void queueInformation(const QString &text) { MessageList1_.add(text); }
    void queueError(const QString &text) { MessageList2_.add(text); }
    // The service does device work again: a reason it could not, shown before, is news again.
    void serviceWorks() { MessageList2_.forgetShown(); }
    // The link to the service ended: an error text shown so far is not shown again when the
    // next link repeats it (the service's reason at every connect), until the service works.
    void linkLost() { MessageList2_.linkLost(); }
    // An error of the user's own action (a file that could not be opened): its box opens now
    // unless an error box is open, and the once rule does not hold it back.
    void showOpenFileError(const QString &text);
    // The service wrote a file for the user: where it is.
    void fileWritten(const QString &file);

private:
    void tiCheckMessageTimer();
    void openNextErrorBox(std::function<void()> closed);

    const TMessageBoxHooks hooks_;
    TServiceTextQueue MessageList1_;
    TServiceTextQueue MessageList2_{true};
    // Boxes of the current round still open; the next round waits for them.
    int checkMessageBoxesOpen_ = 0;
    bool errorBoxOpen_ = false;
    QTimer tiCheckMessage_;
};

} // namespace desktop
