#pragma once

#include "desktop/core/devices/grid_items.h"

#include <QTabWidget>

class QListView;
class QTableView;

namespace desktop {

class TVeridanesDataSource;
class TBandedHeader;
class TDeviceCardDelegate;
class TOverviewCardDelegate;

// The grid "geVeridane": three tabs over the same device list, the overview of small cards
// ("Übersicht"), detailed cards ("Kartenansicht") and the banded table ("Listenansicht"). All
// read-only. Each view has its own data source and reloads only when that one signals.
class TDeviceGrid : public QTabWidget
{
    Q_OBJECT

public:
    explicit TDeviceGrid(QWidget *parent = nullptr);

    // Binds the table view, the card view and the overview.
    void setDataSources(TVeridanesDataSource &table, TVeridanesDataSource &cards,
                        TVeridanesDataSource &overview);

    GridView activeView() const;
    void setActiveView(GridView view);

    // The grid's font for a zoom slider position (95..115: 7..27 points).
    void setZoom(int sliderPosition);
    int zoom() const { return zoom_; }

    void setCardWidth(int width);
    int cardWidth() const;
    void setOverviewCardWidth(int width);
    int overviewCardWidth() const;

    // Switches to the card view and focuses the card of the device position, searching from
    // the first card; the last card when none matches.
    void focusCardOfDevice(int position);
    // The device position of the focused card of the card view; -1 without one.
    int focusedCardDevice() const;

    // Tab captions and table bands again in the current language.
    void retranslate();

    QListView *cvOverview() const { return cvOverview_; }
    QListView *cvVeridane() const { return cvVeridane_; }
    QTableView *tvVeridane() const { return tvVeridane_; }
    TDeviceCardDelegate *cardDelegate() const { return cardDelegate_; }
    TOverviewCardDelegate *overviewDelegate() const { return overviewDelegate_; }

signals:
    // geVeridaneActiveTabChanged: the view that became active.
    void activeViewChanged(desktop::GridView view);

private:
    void cvOverviewDblClick(const QModelIndex &index);
    void applyTableLayout();
    void sizeTableColumns();
    void relayoutCards();

    QListView *cvOverview_;
    QListView *cvVeridane_;
    QTableView *tvVeridane_;
    TBandedHeader *bandedHeader_;
    TDeviceCardDelegate *cardDelegate_;
    TOverviewCardDelegate *overviewDelegate_;
    int zoom_ = 100;
};

} // namespace desktop
