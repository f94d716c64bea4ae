#pragma once

class QMainWindow;
class QSlider;

namespace desktop {

class TDesktopSettings;
class TDeviceGrid;

// The main window's placement and view sizes as the user left them: restored at the first
// showing, kept in the user settings at the end. A window that never showed keeps what was
// stored.
class TWindowLayoutKeeper
{
public:
    // All of them must outlive this.
    TWindowLayoutKeeper(QMainWindow &window, TDeviceGrid &grid, QSlider &zoom,
                        TDesktopSettings &settings);

    void restore();
    void store();

private:
    QMainWindow &window_;
    TDeviceGrid &grid_;
    QSlider &zoom_;
    TDesktopSettings &settings_;
    bool restored_ = false;
};

} // namespace desktop
