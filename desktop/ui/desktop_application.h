#pragma once

#include <QApplication>
#include <QPointer>

class QMessageBox;

namespace desktop {

// The desktop program's application object, its last guard: an exception that a handler let
// through to the event loop is logged, shown after a beep in an error box, and the program
// runs on. While one box is open, further ones go to the log only.
class TDesktopApplication : public QApplication
{
    Q_OBJECT

public:
    TDesktopApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void showException(const QString &text);

    QPointer<QMessageBox> box_;
};

} // namespace desktop
