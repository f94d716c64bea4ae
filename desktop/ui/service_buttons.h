#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

class QToolBar;
class QToolButton;
class QWidget;

namespace desktop {

class TUserDialogs;

// The service's "Start" and "Stop" buttons of the main window's tool panel. They need root
// (the shield symbol) and stay hidden; a click runs the task through the elevated copy and
// shows the text of a failed one.
class TServiceButtons : public QObject
{
    Q_OBJECT

public:
    using ElevatedTask = std::function<quint32(const QString &task)>;

    TServiceButtons(QWidget &window, TUserDialogs &dialogs, ElevatedTask runElevated,
                    QToolBar &panel);

    QToolButton *Button1() const { return button1_; }
    QToolButton *Button2() const { return button2_; }

    void Button1Click();
    void Button2Click();

    // Busy indication around a service command; the buttons cannot start a second one meanwhile.
    void BeginServiceCommand();
    void EndServiceCommand();

    void retranslate();

private:
    void runServiceCommand(const QString &task);

    QWidget &window_;
    TUserDialogs &dialogs_;
    ElevatedTask runElevated_;
    QToolButton *button1_;
    QToolButton *button2_;
};

} // namespace desktop
