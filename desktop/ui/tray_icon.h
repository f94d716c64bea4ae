#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace desktop {

// The main window's notification-area icon with its menu ("&Wiederherstellen", "&Beenden").
// The window never hides itself into it, so it is never made visible; a click on it brings the
// window back.
class TTrayIcon : public QObject
{
    Q_OBJECT

public:
    TTrayIcon(QWidget &window, std::function<void()> exit);
    ~TTrayIcon() override;

    void retranslate();
    // Makes the main window visible.
    void TrayIconClick();

    QSystemTrayIcon &icon() const { return *trayIcon_; }
    QMenu &menu() const { return *menu_; }

private:
    QWidget &window_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon *trayIcon_ = nullptr;
    QAction *miRestore_ = nullptr;
    QAction *miExit_ = nullptr;
};

} // namespace desktop
