#pragma once

#include <QStyledItemDelegate>

namespace desktop {

// The overview's small card per device: its number and name, its picture, the summary and the
// state, the last two coloured by the model's colour rules. Without a set width a card is as
// wide as its captions, its name and the longest state or summary word need.
class TOverviewCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TOverviewCardDelegate(QObject *parent = nullptr);

    // 0: automatic width.
    void setCardWidth(int width) { cardWidth_ = width; }
    int cardWidth() const { return cardWidth_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QRect itemRect(const QStyleOptionViewItem &option, const QModelIndex &index, int itemId) const;

private:
    int lineHeight(const QStyleOptionViewItem &option) const;
    int pictureHeight(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    int cardWidth_ = 0;
};

} // namespace desktop
