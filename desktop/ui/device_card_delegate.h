#pragma once

#include <QList>
#include <QStyledItemDelegate>

namespace desktop {

// One detailed card per device ("Kartenansicht"): caption and value of the device's fields,
// the memory share as a bar, then one line per input with its name, status, value and unit.
// Inputs without a name take no line. Colours come from the model's colour roles.
class TDeviceCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TDeviceCardDelegate(QObject *parent = nullptr);

    // The card width at the standard zoom (the stored layout's); the drawn card follows the
    // zoom from it and is never narrower than its widest values need.
    void setCardWidth(int width) { cardWidth_ = width; }
    int cardWidth() const { return cardWidth_; }
    // The width of a card drawn in this font.
    int cardWidthFor(const QFont &font, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The rectangle of an item's value on the card (tests and clicks); empty when the card
    // shows no such item.
    QRect itemRect(const QStyleOptionViewItem &option, const QModelIndex &index, int itemId) const;

private:
    struct Line
    {
        int itemId = -1; // a device field with its caption; -1 for an input line
        int input = 0;   // 1..8 for an input line
    };
    QList<Line> lines(const QModelIndex &index) const;
    int lineHeight(const QStyleOptionViewItem &option) const;

    int cardWidth_;
};

} // namespace desktop
