#pragma once

#include "desktop/core/devices/grid_items.h"

namespace desktop {

class TVeridanesDataSource;

// Which of the three grid views reads the device list again, and when: the view the user
// turns to, the shown view on the refresh tick, and the table (with the overview when it
// shows) when a device's values arrived.
class TGridRefresh
{
public:
    // The data sources must outlive this.
    TGridRefresh(TVeridanesDataSource &table, TVeridanesDataSource &cards,
                 TVeridanesDataSource &overview);

    // The user turned to another view.
    void geVeridaneActiveTabChanged(GridView view);
    // The refresh tick: the shown view reads the list again.
    void tiRefreshDataGridTimer(GridView shown);
    // New values: the table at once, the overview too when it shows; the cards wait for the
    // tick.
    void RefreshListViewNow(GridView shown);

private:
    TVeridanesDataSource &source(GridView view);

    TVeridanesDataSource &table_;
    TVeridanesDataSource &cards_;
    TVeridanesDataSource &overview_;
};

} // namespace desktop
