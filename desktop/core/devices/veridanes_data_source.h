#pragma once

#include "desktop/core/devices/grid_items.h"
#include "shared/desktop_records.h"
#include "shared/veridanes_list.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <functional>
#include <initializer_list>

namespace desktop {

// One grid's view of the device list: row = device position, column = item id (grid_items.h).
// The model shows the records as they were at its last refresh, so the list can change (the
// dispatcher writes into it) without the view seeing a half-applied batch or a count that
// disagrees with its rows; a refresh reads the list again.
//
// Roles: DisplayRole the cell text; BackgroundRole and ForegroundRole a QBrush when the cell's
// colour rules set one; TextAlignmentRole; DecorationRole the picture (QImage) of item 3;
// RawValueRole the field's value; DevicePositionRole the row's item 0 (its list position);
// the colour roles give the QColor of the rules, invalid when the view keeps its own.
class TVeridanesDataSource : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        RawValueRole = Qt::UserRole + 1,
        DevicePositionRole,
        PictureBytesRole,
        BackgroundColourRole,
        TextColourRole,
    };

    // The list must outlive the model.
    TVeridanesDataSource(const TVeridanesList<RVeridane> &list, GridView view,
                         QObject *parent = nullptr);

    GridView view() const { return view_; }
    // The time the clock-age colours are measured against; the local time unless set (tests).
    void setClock(std::function<QDateTime()> clock);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The data source's change signal: reads every row again. One dataChanged over the whole
    // table when the number of devices is the same, a model reset when it changed.
    void DataChanged();
    // Reads one device again (dataChanged over its row); a position outside the list, or a
    // list whose count changed, reads everything (DataChanged).
    void refreshRow(int position);

    // Captions again in the current language (after a language switch).
    void retranslate();

    // The row whose item 0 equals the position, searched from the first: the card to focus for a
    // device. The last row when none matches, -1 when there are no rows.
    int rowOfDevicePosition(int position) const;

    // The record a row shows (a zero-filled one outside the rows).
    RVeridane record(int row) const;

private:
    QImage picture(int row) const;
    QDateTime nowFor(int itemId) const;

    const TVeridanesList<RVeridane> &list_;
    GridView view_;
    int columns_;
    QList<GridItemDefinition> items_;
    QList<RVeridane> rows_;
    std::function<QDateTime()> clock_;
    struct CachedPicture
    {
        QByteArray bytes;
        QImage image;
    };
    mutable QHash<int, CachedPicture> pictures_;
};

// After the list was (re)loaded: when its Modified flag is set, each data source reads the list
// again (a failure of one skips the rest), then the flag is cleared.
void RefreshDataSourcesIfModified(TVeridanesList<RVeridane> &list,
                                  std::initializer_list<TVeridanesDataSource *> dataSources);

} // namespace desktop
