#pragma once

#include <QApplication>
#include <QPointer>

class QMessageBox;

// The updater's application object: an exception that reaches the event loop is shown in an
// error box and the window runs on. While one box is open, further ones go to the log only.
class FlashdeckApplication : public QApplication
{
    Q_OBJECT

public:
    FlashdeckApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void showException(const QString &text);

    QPointer<QMessageBox> m_box;
};
