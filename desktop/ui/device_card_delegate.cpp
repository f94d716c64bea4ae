/*
 * Measures and paints a device card as a stack of equally high lines. The size hint, the painting
 * and the lookup of a value's rectangle all take their rows from lines() and lineHeight(), so a
 * change there moves them together. Painting asks itemRect() for the place of a value instead of
 * computing it again, which keeps the drawn value where callers of itemRect() are told it is. The
 * card width follows the font, with a lower bound from the sample texts and captions.
 */
#include "desktop/ui/device_card_delegate.h"

#include "desktop/core/devices/grid_items.h"
#include "desktop/core/devices/veridanes_data_source.h"
#include "desktop/ui/card_painting.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <algorithm>

namespace desktop {

namespace {

constexpr int margin = 4;
// Room around a cell's text and beside the captions (as card_painting draws them).
constexpr int cellPadding = 3;
constexpr int captionSpace = 12;
// The zoom at which the stored card width holds.
constexpr int standardZoom = 100;

// One wide letter plus 8 pixels; cardWidthFor() and itemRect() must both use this width, or the
// value column would get less room than was reckoned for it.
int statusWidth(const QFontMetrics &metrics)
{
    return metrics.horizontalAdvance(QLatin1Char('W')) + 8;
}
// The order here is the order of the lines on the card. The ids are also used as column numbers,
// for the header text and for the sibling cells.
const QList<int> fieldItems = {item::VeridaneID, item::VeridaneName, item::VeridaneVersion,
                               item::State,      item::TimeStamp,    item::Memory,
                               item::Action,     item::ActionLine};

QString caption(const QModelIndex &index, int itemId)
{
    return index.model()->headerData(itemId, Qt::Horizontal).toString();
}

// The model's own alignment wins; the fallback applies only when the model gives none.
Qt::Alignment alignment(const QModelIndex &cell, Qt::Alignment fallback)
{
    const QVariant a = cell.data(Qt::TextAlignmentRole);
    return a.isValid() ? Qt::Alignment(a.toInt()) : fallback;
}

void paintMemoryBar(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                    const QModelIndex &cell)
{
    const QVariant raw = cell.data(TVeridanesDataSource::RawValueRole);
    // Without a raw value the line keeps its caption but gets no bar and no percentage.
    if (!raw.isValid())
        return;
    // Clamped, so that an out-of-range value cannot paint outside the frame. The text below shows
    // the clamped value too.
    const int value = qBound(0, raw.toInt(), memoryBarMaximum);
    const QRect bar = rect.adjusted(2, 2, -2, -2);
    painter->setPen(option.palette.color(QPalette::Mid));
    // A one-pixel pen draws the right and bottom edge just outside the given rectangle, hence the
    // size less one.
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    const QRect inner = bar.adjusted(1, 1, -1, -1);
    // The bar is split at the overload threshold. With a maximum of 100, a threshold of 90, 200
    // pixels inside and a value of 95, filled is 190 and normal 180, so the last 10 pixels turn
    // red.
    const int filled = inner.width() * value / memoryBarMaximum;
    const int normal = inner.width() * qMin(value, memoryBarOverloadFrom) / memoryBarMaximum;
    painter->fillRect(QRect(inner.left(), inner.top(), normal, inner.height()),
                      option.palette.color(QPalette::Highlight));
    // From 90 % on the bar shows the overload colour.
    if (filled > normal)
        painter->fillRect(
            QRect(inner.left() + normal, inner.top(), filled - normal, inner.height()),
            QColor(255, 0, 0));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(bar, Qt::AlignCenter, QStringLiteral("%1 %").arg(value));
}

} // namespace

TDeviceCardDelegate::TDeviceCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , cardWidth_(cardViewCardWidth)
{}

// Only the row of the index matters; the device fields come first, then the named inputs in
// ascending order.
QList<TDeviceCardDelegate::Line> TDeviceCardDelegate::lines(const QModelIndex &index) const
{
    QList<Line> out;
    for (int id : fieldItems)
        out.append({id, 0});
    // Named inputs only: names come from the database, so a card keeps its height while
    // values come and go (the card view does not lay its cards out again on every update).
    for (int k = 1; k <= 8; ++k) {
        if (!index.sibling(index.row(), item::inputRemark(k)).data().toString().isEmpty())
            out.append({-1, k});
    }
    return out;
}

// Finds the widest caption and the widest sample value first, then takes the larger of the zoomed
// stored width and the width those texts need. Sample texts are measured instead of current
// values, so changing values do not alter the width.
int TDeviceCardDelegate::cardWidthFor(const QFont &font, const QModelIndex &index) const
{
    const QFontMetrics metrics(font);
    const auto textWidth = [&](int id) {
        return metrics.horizontalAdvance(widestSampleText(id)) + 2 * cellPadding;
    };
    int captions = 0;
    for (int id : fieldItems)
        captions = qMax(captions, metrics.horizontalAdvance(caption(index, id)));
    const int captionWidth = captions + captionSpace;
    int fields = 0;
    for (int id : fieldItems)
        fields = qMax(fields, textWidth(id));
    // An input line: name (the caption column) | status | value | unit (a sixth of the card).
    const int input = captionWidth + statusWidth(metrics) + textWidth(item::inputValue(1));
    // The unit column takes a sixth of the card, so the other three columns must fit into five
    // sixths; the 1 makes up for the integer division. An input of 200 gives 241: the unit gets 40
    // and 201 remain. The last term makes that sixth wide enough for the unit text, for example 6
    // * 20 = 120 for 20 pixels.
    const int needed = std::max({2 * captionWidth, captionWidth + fields, input * 6 / 5 + 1,
                                 6 * textWidth(item::inputUnits(1))});
    // Scales by point size: if the standard zoom has 12 points, a stored width of 300 becomes 450
    // at 18 points. pointSize() is -1 for a font set in pixels, which the lower bound of 1
    // catches.
    const int scaled = cardWidth_ * qMax(1, font.pointSize()) / gridFontSize(standardZoom);
    // The needed width counts the inside of the card only, so the margin of both sides is added.
    return qMax(scaled, needed + 2 * margin);
}

int TDeviceCardDelegate::lineHeight(const QStyleOptionViewItem &option) const
{
    return QFontMetrics(option.font).height() + 6;
}

QSize TDeviceCardDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // Eight fields and two named inputs make ten lines; at a line height of 20 that is 200 plus 8
    // for the margins.
    return QSize(cardWidthFor(option.font, index),
                 int(lines(index).size()) * lineHeight(option) + 2 * margin);
}

QRect TDeviceCardDelegate::itemRect(const QStyleOptionViewItem &option, const QModelIndex &index,
                                    int itemId) const
{
    // Must stay the same inner rectangle and caption width as in paint(), or values would drift
    // away from their captions.
    const QRect card = option.rect.adjusted(margin, margin, -margin, -margin);
    const int h = lineHeight(option);
    const int captionWidth = captionColumnWidth(option, index, fieldItems, card.width());
    const QList<Line> all = lines(index);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QRect line(card.left(), card.top() + int(i) * h, card.width(), h);
        if (all[i].itemId >= 0) {
            if (all[i].itemId == itemId)
                return line.adjusted(captionWidth, 1, 0, -1);
            continue;
        }
        const int k = all[i].input;
        // name | status | value | unit
        const int status = statusWidth(QFontMetrics(option.font));
        const int unitWidth = card.width() / 6;
        // The value column takes what the others leave: a card of 300 with captions of 100 and a
        // status of 20 has 50 for the unit and 130 for the value.
        const int valueWidth = card.width() - captionWidth - status - unitWidth;
        int x = card.left();
        const int widths[] = {captionWidth, status, valueWidth, unitWidth};
        const int ids[] = {item::inputRemark(k), item::inputStatus(k), item::inputValue(k),
                           item::inputUnits(k)};
        // Walks the four columns from the left, adding up their widths until the wanted item is
        // reached.
        for (int c = 0; c < 4; ++c) {
            if (ids[c] == itemId)
                return QRect(x, line.top() + 1, widths[c], h - 2);
            x += widths[c];
        }
    }
    return {};
}

void TDeviceCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    painter->setFont(option.font);
    // The frame lies half a margin outside the contents, so that text does not touch it.
    const QRect card = option.rect.adjusted(margin / 2, margin / 2, -margin / 2, -margin / 2);
    paintCardFrame(painter, option, card);
    const QRect inner = option.rect.adjusted(margin, margin, -margin, -margin);
    const int h = lineHeight(option);
    const int captionWidth = captionColumnWidth(option, index, fieldItems, inner.width());
    const QList<Line> all = lines(index);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QRect line(inner.left(), inner.top() + int(i) * h, inner.width(), h);
        if (all[i].itemId >= 0) {
            const int id = all[i].itemId;
            paintCardCaption(painter, option, QRect(line.left(), line.top(), captionWidth, h),
                             caption(index, id));
            const QRect value = itemRect(option, index, id);
            const QModelIndex cell = index.sibling(index.row(), id);
            if (id == item::Memory)
                paintMemoryBar(painter, option, value, cell);
            else
                paintCardCell(painter, option, value, cell,
                              alignment(cell, Qt::AlignLeft | Qt::AlignVCenter));
            continue;
        }
        const int k = all[i].input;
        // An input line has no caption of its own: the input's name is an ordinary cell that
        // stands in the caption column.
        for (int id : {item::inputRemark(k), item::inputStatus(k), item::inputValue(k),
                       item::inputUnits(k)}) {
            const QModelIndex cell = index.sibling(index.row(), id);
            paintCardCell(painter, option, itemRect(option, index, id), cell,
                          alignment(cell, Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
    painter->restore();
}

} // namespace desktop
