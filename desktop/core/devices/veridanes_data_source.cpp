/*
 * Serves one grid view from its own copy of the device records. Views read cells through data,
 * which looks only at rows_, and the shared list is read just in the constructor, DataChanged and
 * refreshRow. The column number is at once the item id and the index into items_. Decoded pictures
 * are cached per row and checked against the record's bytes, so a refresh needs no new decoding
 * while a picture stays the same.
 */
#include "desktop/core/devices/veridanes_data_source.h"

#include "desktop/core/devices/cell_colours.h"
#include "desktop/core/devices/cell_text.h"

#include <QBrush>

namespace desktop {

TVeridanesDataSource::TVeridanesDataSource(const TVeridanesList<RVeridane> &list, GridView view,
                                           QObject *parent)
    : QAbstractTableModel(parent)
    , list_(list)
    , view_(view)
    , columns_(itemCount(view))
    , items_(gridItems(view))
    , clock_([] { return QDateTime::currentDateTime(); })
{
    rows_.reserve(list_.Count());
    for (qsizetype i = 0; i < list_.Count(); ++i)
        rows_.append(list_[i]);
}

void TVeridanesDataSource::setClock(std::function<QDateTime()> clock)
{
    // The function must be callable, since data runs it for the colours of a time stamp cell.
    clock_ = std::move(clock);
}

int TVeridanesDataSource::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TVeridanesDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TVeridanesDataSource::data(const QModelIndex &index, int role) const
{
    // Turns away indexes of other models, outside the rows or columns, or with a parent; the at()
    // calls below rely on that.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RVeridane &device = rows_.at(index.row());
    const int id = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return itemDisplayText(device, id);
    case Qt::EditRole:
    case RawValueRole:
        return itemValue(device, id);
    case Qt::TextAlignmentRole:
        return int(items_.at(id).alignment);
    case Qt::BackgroundRole:
    case BackgroundColourRole: {
        // No colour from the rules gives an invalid QVariant, which leaves the view its own
        // background. The standard role wraps the colour in a QBrush, the model's own role passes
        // the plain QColor.
        const std::optional<QColor> colour = cellColours(view_, device, id, nowFor(id)).background;
        if (!colour)
            return {};
        return role == BackgroundColourRole ? QVariant(*colour) : QVariant(QBrush(*colour));
    }
    case Qt::ForegroundRole:
    case TextColourRole: {
        const std::optional<QColor> colour = cellColours(view_, device, id, nowFor(id)).text;
        if (!colour)
            return {};
        return role == TextColourRole ? QVariant(*colour) : QVariant(QBrush(*colour));
    }
    case Qt::DecorationRole:
        if (id == item::VeridaneBild) {
            const QImage image = picture(index.row());
            return image.isNull() ? QVariant() : QVariant(image);
        }
        return {};
    case DevicePositionRole:
        return device.ID.integer() ? QVariant(int(*device.ID.integer())) : QVariant();
    case PictureBytesRole:
        return device.VeridaneBild.bytes() ? QVariant(*device.VeridaneBild.bytes()) : QVariant();
    default:
        return {};
    }
}

QDateTime TVeridanesDataSource::nowFor(int itemId) const
{
    // Reading the clock costs more than the rest of a cell; only the time stamp needs it.
    return itemId == item::TimeStamp ? clock_() : QDateTime();
}

QVariant TVeridanesDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columns_) {
        // An item with captionVisible off still has a caption in items_; the header just shows it
        // as empty text.
        if (role == Qt::DisplayRole)
            return items_.at(section).captionVisible ? items_.at(section).caption : QString();
        if (role == Qt::TextAlignmentRole)
            return int(items_.at(section).alignment);
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TVeridanesDataSource::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TVeridanesDataSource::DataChanged()
{
    const qsizetype count = list_.Count();
    // A different count needs a reset, because dataChanged cannot tell views about added or
    // removed rows. rows_ may change only between beginResetModel and endResetModel.
    if (count != rows_.size()) {
        beginResetModel();
        rows_.clear();
        rows_.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            rows_.append(list_[i]);
        // The cache is keyed by row number, and after a reset a row may stand for another device.
        pictures_.clear();
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < count; ++i)
        rows_[i] = list_[i];
    // With no devices the last row would be -1, so there is no range to report.
    if (count > 0)
        emit dataChanged(index(0, 0), index(int(count) - 1, columns_ - 1));
}

void TVeridanesDataSource::refreshRow(int position)
{
    // Once the counts are equal, a position that fits rows_ fits the list as well.
    if (list_.Count() != rows_.size()) {
        DataChanged();
        return;
    }
    if (position < 0 || position >= rows_.size())
        return;
    rows_[position] = list_[position];
    emit dataChanged(index(position, 0), index(position, columns_ - 1));
}

void TVeridanesDataSource::retranslate()
{
    // The columns stay the same, as their number depends on the view and not on the language; only
    // the header needs repainting.
    items_ = gridItems(view_);
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

int TVeridanesDataSource::rowOfDevicePosition(int position) const
{
    for (qsizetype row = 0; row < rows_.size(); ++row) {
        // A row whose ID holds no integer matches no position.
        if (rows_.at(row).ID.integer() == position)
            return int(row);
    }
    return int(rows_.size()) - 1;
}

RVeridane TVeridanesDataSource::record(int row) const
{
    return rows_.value(row);
}

QImage TVeridanesDataSource::picture(int row) const
{
    const std::optional<QByteArray> bytes = rows_.at(row).VeridaneBild.bytes();
    if (!bytes || bytes->isEmpty()) {
        pictures_.remove(row);
        return {};
    }
    auto cached = pictures_.find(row);
    // Comparing the addresses first spares a full comparison while record and cache share one
    // buffer. The cached QByteArray keeps its buffer alive, so the address cannot pass to other
    // data meanwhile.
    if (cached != pictures_.end() &&
        (cached->bytes.constData() == bytes->constData() || cached->bytes == *bytes))
        return cached->image;
    const QImage image = QImage::fromData(*bytes);
    // Bytes that cannot be decoded are stored with their null image, so they are not tried again
    // at each repaint.
    pictures_.insert(row, {*bytes, image});
    return image;
}

void RefreshDataSourcesIfModified(TVeridanesList<RVeridane> &list,
                                  std::initializer_list<TVeridanesDataSource *> dataSources)
{
    if (!list.Modified())
        return;
    try {
        for (TVeridanesDataSource *dataSource : dataSources) {
            if (dataSource)
                dataSource->DataChanged();
        }
    } catch (const std::exception &) {
        // The remaining data sources catch up at their next refresh.
    }
    // Cleared after the loop because the sources share the one flag; this is also reached when a
    // std::exception ended the loop early.
    list.SetModified(false);
}

} // namespace desktop
