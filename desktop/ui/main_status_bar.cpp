/*
 * Builds the main window's status bar and passes each movement of the zoom slider on to the device
 * grid. The window owns the widgets; this object keeps pointers to them and a reference to the
 * grid.
 */
#include "desktop/ui/main_status_bar.h"

#include "desktop/core/devices/grid_items.h"
#include "desktop/ui/device_grid.h"
#include "desktop/ui/link_status_panel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSlider>
#include <QStatusBar>

namespace desktop {

TMainStatusBar::TMainStatusBar(QMainWindow &window, TDeviceGrid &grid)
    : QObject(&window)
    , grid_(grid)
    , paWinService_(new TLinkStatusPanel(&window))
    , paProgress_(new QLabel(&window))
    , dxZoomTrackBar_(new QSlider(Qt::Horizontal, &window))
{
    paProgress_->setObjectName(QStringLiteral("paProgress"));
    dxZoomTrackBar_->setObjectName(QStringLiteral("dxZoomTrackBar"));
    dxZoomTrackBar_->setRange(zoomSliderMinimum, zoomSliderMaximum);
    dxZoomTrackBar_->setValue(100);
    dxZoomTrackBar_->setMaximumWidth(160);
    window.statusBar()->addWidget(paWinService_);
    // Stretch factor 1 gives the progress text the width the other widgets leave free.
    window.statusBar()->addWidget(paProgress_, 1);
    window.statusBar()->addPermanentWidget(dxZoomTrackBar_);
    connect(dxZoomTrackBar_, &QSlider::valueChanged, this,
            &TMainStatusBar::dxZoomTrackBarPropertiesChange);
    // The value 100 was set before the connection existed, so the grid has not heard of it; this
    // call brings both into step.
    grid_.setZoom(dxZoomTrackBar_->value());
}

void TMainStatusBar::retranslate()
{
    dxZoomTrackBar_->setToolTip(QCoreApplication::translate("desktop::TfrmMain", "Zoom"));
    paWinService_->retranslate();
}

void TMainStatusBar::dxZoomTrackBarPropertiesChange(int position)
{
    grid_.setZoom(position);
}

} // namespace desktop
