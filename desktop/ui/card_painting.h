#pragma once

#include <QList>
#include <QModelIndex>
#include <QRect>
#include <QStyleOptionViewItem>

class QPainter;

namespace desktop {

// Paints one field of a device card: the cell's background and text colours as the model's
// colour rules give them (BackgroundRole, ForegroundRole), otherwise the view's.
void paintCardCell(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                   const QModelIndex &cell, Qt::Alignment alignment);

// A caption in the view's text colour, elided to the rectangle.
void paintCardCaption(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                      const QString &caption);

// Width of a card's caption column: the widest of the items' captions, at most half the card.
int captionColumnWidth(const QStyleOptionViewItem &option, const QModelIndex &index,
                       const QList<int> &itemIds, int cardWidth);

// The frame and background of a card; the current card is drawn highlighted.
void paintCardFrame(QPainter *painter, const QStyleOptionViewItem &option, const QRect &card);

} // namespace desktop
