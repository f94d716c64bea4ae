#pragma once

#include <QObject>

class QLabel;
class QMainWindow;
class QSlider;

namespace desktop {

class TDeviceGrid;
class TLinkStatusPanel;

// The main window's status bar: the link panel, the progress text ("paProgress") and the zoom
// slider of the grids.
class TMainStatusBar : public QObject
{
    Q_OBJECT

public:
    TMainStatusBar(QMainWindow &window, TDeviceGrid &grid);

    TLinkStatusPanel &paWinService() { return *paWinService_; }
    QSlider &zoomSlider() { return *dxZoomTrackBar_; }
    void retranslate();

private:
    void dxZoomTrackBarPropertiesChange(int position);

    TDeviceGrid &grid_;
    TLinkStatusPanel *paWinService_;
    QLabel *paProgress_;
    QSlider *dxZoomTrackBar_;
};

} // namespace desktop
