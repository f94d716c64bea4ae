/*
 * Maps a grid view to its data source and makes that source read the device list again. Tab
 * changes and refresh ticks take the same path through source, while newly arrived values go
 * straight to the table.
 */
#include "desktop/core/devices/grid_refresh.h"

#include "desktop/core/devices/veridanes_data_source.h"

namespace desktop {

TGridRefresh::TGridRefresh(TVeridanesDataSource &table, TVeridanesDataSource &cards,
                           TVeridanesDataSource &overview)
    : table_(table)
    , cards_(cards)
    , overview_(overview)
{}

TVeridanesDataSource &TGridRefresh::source(GridView view)
{
    switch (view) {
    case GridView::Overview:
        return overview_;
    case GridView::Cards:
        return cards_;
    case GridView::Table:
        // Leaves the switch for the return below, so a value outside the enum ends at the table
        // too.
        break;
    }
    return table_;
}

void TGridRefresh::geVeridaneActiveTabChanged(GridView view)
{
    source(view).DataChanged();
}

void TGridRefresh::tiRefreshDataGridTimer(GridView shown)
{
    geVeridaneActiveTabChanged(shown);
}

void TGridRefresh::RefreshListViewNow(GridView shown)
{
    table_.DataChanged();
    if (shown == GridView::Overview)
        overview_.DataChanged();
}

} // namespace desktop
