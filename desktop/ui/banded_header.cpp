/*
 * Paints a table header in two rows, bands above captions. sizeHint() asks for the extra height,
 * paintSection() moves each caption down by it, and paintEvent() fills the strip that this leaves
 * free. All three take the height from bandHeight(), so they must keep using it together.
 */
#include "desktop/ui/banded_header.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace desktop {

TBandedHeader::TBandedHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

void TBandedHeader::setBands(QList<Band> bands)
{
    bands_ = std::move(bands);
    // Going from no bands to some changes the size hint, so the layout has to ask again.
    updateGeometry();
    viewport()->update();
}

int TBandedHeader::bandHeight() const
{
    // Without bands the header looks like a plain one.
    return bands_.isEmpty() ? 0 : fontMetrics().height() + 8;
}

QSize TBandedHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() + bandHeight());
    return size;
}

void TBandedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect lower = rect;
    lower.setTop(rect.top() + bandHeight());
    QHeaderView::paintSection(painter, lower, logicalIndex);
}

void TBandedHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    if (bands_.isEmpty())
        return;
    QPainter painter(viewport());
    for (const Band &band : bands_) {
        // Start values for a minimum and maximum search: if all sections are hidden, left stays
        // above right and the band is skipped. Sections at 100 (50 wide) and 150 (80 wide) give a
        // band from 100 to 230.
        int left = INT_MAX;
        int right = INT_MIN;
        for (int section : band.sections) {
            if (isSectionHidden(section))
                continue;
            const int x = sectionViewportPosition(section);
            left = qMin(left, x);
            right = qMax(right, x + sectionSize(section));
        }
        if (left >= right)
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(left, 0, right - left, bandHeight());
        option.section = 0;
        option.text = band.caption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

} // namespace desktop
