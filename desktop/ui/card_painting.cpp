/*
 * Stateless helpers that paint the parts of a card with the caller's painter. paintCardFrame()
 * fills the whole card and therefore has to come before captions and cells. Text is measured with
 * option.font but drawn with the painter's current font, so the two must match for the eliding to
 * fit. The pen is left changed.
 */
#include "desktop/ui/card_painting.h"

#include <QBrush>
#include <QPainter>

namespace desktop {

void paintCardCell(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                   const QModelIndex &cell, Qt::Alignment alignment)
{
    // A cell without a background colour gives a variant that does not convert, and what was
    // painted before stays visible.
    const QVariant background = cell.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>())
        painter->fillRect(rect, background.value<QBrush>());
    const QVariant foreground = cell.data(Qt::ForegroundRole);
    painter->setPen(foreground.canConvert<QBrush>() ? foreground.value<QBrush>().color()
                                                    : option.palette.color(QPalette::Text));
    const QRect textRect = rect.adjusted(3, 0, -3, 0);
    const QString text =
        QFontMetrics(option.font)
            .elidedText(cell.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, int(alignment), text);
}

void paintCardCaption(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                      const QString &caption)
{
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect textRect = rect.adjusted(3, 0, -3, 0);
    painter->drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(option.font).elidedText(caption, Qt::ElideRight, textRect.width()));
}

// The 12 pixels cover the 3 pixel inset on both sides of paintCardCaption() and leave a gap. On a
// card 300 wide, a widest caption of 80 gives 92, while one of 200 is capped at 150.
int captionColumnWidth(const QStyleOptionViewItem &option, const QModelIndex &index,
                       const QList<int> &itemIds, int cardWidth)
{
    int widest = 0;
    for (int id : itemIds)
        widest =
            qMax(widest,
                 QFontMetrics(option.font)
                     .horizontalAdvance(index.model()->headerData(id, Qt::Horizontal).toString()));
    return qMin(widest + 12, cardWidth / 2);
}

void paintCardFrame(QPainter *painter, const QStyleOptionViewItem &option, const QRect &card)
{
    const bool current =
        option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
    painter->fillRect(card, option.palette.color(QPalette::Base));
    QPen pen(current ? option.palette.color(QPalette::Highlight)
                     : option.palette.color(QPalette::Mid));
    pen.setWidth(current ? 2 : 1);
    painter->setPen(pen);
    // drawRect() draws its right and bottom lines one pixel beyond the rectangle's size, hence the
    // -1.
    painter->drawRect(card.adjusted(0, 0, -1, -1));
}

} // namespace desktop
