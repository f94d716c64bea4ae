/*
 * Carries the main window's geometry, maximized state, card widths and zoom between the widgets
 * and the settings. restore must run before store: until then store writes nothing, so the
 * defaults of a window that never showed cannot replace the saved layout.
 */
#include "desktop/ui/window_layout_keeper.h"

#include "desktop/core/app/desktop_settings.h"
#include "desktop/ui/device_grid.h"

#include <QMainWindow>
#include <QSlider>

namespace desktop {

TWindowLayoutKeeper::TWindowLayoutKeeper(QMainWindow &window, TDeviceGrid &grid, QSlider &zoom,
                                         TDesktopSettings &settings)
    : window_(window)
    , grid_(grid)
    , zoom_(zoom)
    , settings_(settings)
{}

void TWindowLayoutKeeper::restore()
{
    const std::optional<WindowLayout> layout = settings_.windowLayout();
    // Set before the check for a layout, so that a first run with nothing stored still saves its
    // layout at the end.
    restored_ = true;
    if (!layout)
        return;
    if (!layout->geometry.isEmpty())
        window_.restoreGeometry(layout->geometry);
    if (layout->maximized)
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    grid_.setCardWidth(layout->cardWidth);
    grid_.setOverviewCardWidth(layout->overviewCardWidth);
    zoom_.setValue(layout->zoom);
}

void TWindowLayoutKeeper::store()
{
    if (!restored_)
        return;
    WindowLayout layout;
    layout.geometry = window_.saveGeometry();
    layout.maximized = window_.isMaximized();
    layout.cardWidth = grid_.cardWidth();
    layout.overviewCardWidth = grid_.overviewCardWidth();
    layout.zoom = zoom_.value();
    settings_.storeWindowLayout(layout);
    settings_.sync();
}

} // namespace desktop
