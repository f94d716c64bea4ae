/*
 * Draws one overview row as a card: a caption column with values beside it, and the picture
 * between the name and the summary. sizeHint() fixes the card's size, itemRect() divides the
 * rectangle the view hands over into lines, and paint() asks itemRect() for each place before
 * drawing. Size and layout both use lineHeight() and the same picture formula, so a change to one
 * must be made in the other, or the lines no longer fill the card.
 */
#include "desktop/ui/overview_card_delegate.h"

#include "desktop/core/devices/grid_items.h"
#include "desktop/ui/card_painting.h"

#include <QImage>
#include <QPainter>

namespace desktop {

namespace {

constexpr int margin = 4;
// The order is the order of the lines from top to bottom. The picture is missing here because its
// height varies; itemRect() inserts it before AlarmWarnung.
const QList<int> textItems = {item::VeridaneID, item::VeridaneName, item::AlarmWarnung,
                              item::State};
constexpr int minimumWidth = 200;

QString caption(const QModelIndex &index, int itemId)
{
    // Item ids serve as column numbers, so the header of the same column supplies the caption.
    return index.model()->headerData(itemId, Qt::Horizontal).toString();
}

QImage picture(const QModelIndex &index)
{
    return index.sibling(index.row(), item::VeridaneBild).data(Qt::DecorationRole).value<QImage>();
}

QString longestWord()
{
    return QStringLiteral("Nicht im Regelbetrieb");
}

} // namespace

TOverviewCardDelegate::TOverviewCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{}

int TOverviewCardDelegate::lineHeight(const QStyleOptionViewItem &option) const
{
    return QFontMetrics(option.font).height() + 6;
}

// Scales the picture to the card's inner width and caps it at four text lines. With an inner width
// of 192 and lines of 22, a 400 x 300 picture would need 144 but gets 88. The width comes from
// sizeHint(), which must therefore not call this method, or the two would recurse.
int TOverviewCardDelegate::pictureHeight(const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QImage image = picture(index);
    if (image.isNull())
        return 0;
    const int width = sizeHint(option, index).width() - 2 * margin;
    return qMin(image.height() * width / qMax(1, image.width()), 4 * lineHeight(option));
}

QSize TOverviewCardDelegate::sizeHint(const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    int width = cardWidth_;
    if (width <= 0) {
        // Wide enough for the longest state and summary words, so that a card keeps its size
        // while they change (the overview does not lay its cards out again on every update).
        int captions = 0;
        for (int id : textItems)
            captions =
                qMax(captions, QFontMetrics(option.font).horizontalAdvance(caption(index, id)));
        const int name = QFontMetrics(option.font)
                             .horizontalAdvance(
                                 index.sibling(index.row(), item::VeridaneName).data().toString());
        const int words = QFontMetrics(option.font).horizontalAdvance(longestWord());
        // With captions of 60, a name of 80 and a longest word of 130 this gives 60 + 130 + 16 +
        // 18 = 224; sums below 200 are raised to the minimum.
        width = qMax(minimumWidth, captions + qMax(name, words) + 4 * margin + 18);
    }
    int height = int(textItems.size()) * lineHeight(option) + 2 * margin;
    const QImage image = picture(index);
    if (!image.isNull()) {
        const int inner = width - 2 * margin;
        height += qMin(image.height() * inner / qMax(1, image.width()), 4 * lineHeight(option));
    }
    return QSize(width, height);
}

QRect TOverviewCardDelegate::itemRect(const QStyleOptionViewItem &option, const QModelIndex &index,
                                      int itemId) const
{
    const QRect inner = option.rect.adjusted(margin, margin, -margin, -margin);
    const int h = lineHeight(option);
    const int captionWidth = captionColumnWidth(option, index, textItems, inner.width());
    int y = inner.top();
    for (int id : textItems) {
        // The picture takes its height before this line, so the summary and the state move down by
        // it. Without a picture the height is 0 and they close up.
        if (id == item::AlarmWarnung) {
            const int pictureH = pictureHeight(option, index);
            if (itemId == item::VeridaneBild)
                return pictureH > 0 ? QRect(inner.left(), y, inner.width(), pictureH) : QRect();
            y += pictureH;
        }
        if (id == itemId)
            return QRect(inner.left() + captionWidth, y + 1, inner.width() - captionWidth, h - 2);
        y += h;
    }
    // An id that is not on the card gets an empty rectangle.
    return {};
}

void TOverviewCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    painter->save();
    painter->setFont(option.font);
    paintCardFrame(painter, option,
                   option.rect.adjusted(margin / 2, margin / 2, -margin / 2, -margin / 2));
    const QRect inner = option.rect.adjusted(margin, margin, -margin, -margin);
    for (int id : textItems) {
        const QRect value = itemRect(option, index, id);
        // itemRect() trims the value by one pixel above and below; the caption takes them back and
        // fills the whole line.
        paintCardCaption(
            painter, option,
            QRect(inner.left(), value.top() - 1, value.left() - inner.left(), value.height() + 2),
            caption(index, id));
        paintCardCell(painter, option, value, index.sibling(index.row(), id),
                      Qt::AlignLeft | Qt::AlignVCenter);
    }
    const QRect pictureRect = itemRect(option, index, item::VeridaneBild);
    if (!pictureRect.isEmpty()) {
        const QImage image = picture(index).scaled(pictureRect.size(), Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation);
        // A capped picture is narrower than its rectangle: 400 x 300 in 192 x 88 becomes 117 x 88
        // and starts 37 pixels in.
        painter->drawImage(pictureRect.left() + (pictureRect.width() - image.width()) / 2,
                           pictureRect.top(), image);
    }
    painter->restore();
}

} // namespace desktop
