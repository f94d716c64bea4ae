/*
 * Sets up a notification-area icon whose menu can run the exit function and whose click shows the
 * window; the menu texts stay empty until retranslate is called.
 */
#include "desktop/ui/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace desktop {

TTrayIcon::TTrayIcon(QWidget &window, std::function<void()> exit)
    : QObject(&window)
    , window_(window)
    , menu_(std::make_unique<QMenu>())
    , trayIcon_(new QSystemTrayIcon(this))
{
    trayIcon_->setObjectName(QStringLiteral("TrayIcon"));
    trayIcon_->setIcon(window.windowIcon());
    miRestore_ = menu_->addAction(QString()); // without an action, as the original menu
    miExit_ = menu_->addAction(QString());
    connect(miExit_, &QAction::triggered, this, [exit = std::move(exit)] {
        if (exit)
            exit();
    });
    // setContextMenu does not take ownership, so menu_ keeps the menu alive.
    trayIcon_->setContextMenu(menu_.get());
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as a double click, do nothing here.
                if (reason == QSystemTrayIcon::Trigger)
                    TrayIconClick();
            });
}

// Defined here because unique_ptr needs the complete QMenu to delete it, and the header only
// declares the class.
TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::retranslate()
{
    trayIcon_->setToolTip(tr("Vyk-VeriDane-Visual"));
    miRestore_->setText(tr("&Wiederherstellen"));
    miExit_->setText(tr("&Beenden"));
}

void TTrayIcon::TrayIconClick()
{
    window_.setVisible(true);
}

} // namespace desktop
