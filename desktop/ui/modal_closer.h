#pragma once

#include <QObject>
#include <QTimer>

namespace desktop {

// Once started, closes every modal dialog as it comes up (a box of the start-up, a file dialog),
// as Cancel or Escape would: a stop request must not wait for someone to click OK.
class TModalCloser : public QObject
{
    Q_OBJECT

public:
    explicit TModalCloser(QObject *parent = nullptr);

    void start();
    bool isActive() const { return timer_.isActive(); }

private:
    void closeModalDialogs();

    QTimer timer_;
};

} // namespace desktop
