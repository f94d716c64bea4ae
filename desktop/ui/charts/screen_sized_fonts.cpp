/*
 * Swaps point-sized fonts of a chart for pixel-sized ones for the lifetime of one object. The
 * constructor walks axes, legend and text items and passes each font with its setter to resize,
 * which applies the converted font and queues an undo step for the destructor. Those steps hold
 * raw pointers, so the visited chart elements must outlive the object.
 */
#include "desktop/ui/charts/screen_sized_fonts.h"

#include <qcustomplot.h>

namespace desktop {

TScreenSizedFonts::TScreenSizedFonts(QCustomPlot &chart, int screenDpi)
    : screenDpi_(screenDpi)
{
    for (QCPAxisRect *rect : chart.axisRects()) {
        for (QCPAxis *axis : rect->axes()) {
            resize(axis->tickLabelFont(), [axis](const QFont &f) { axis->setTickLabelFont(f); });
            resize(axis->labelFont(), [axis](const QFont &f) { axis->setLabelFont(f); });
        }
    }
    QCPLegend *legend = chart.legend;
    resize(legend->font(), [legend](const QFont &f) { legend->setFont(f); });
    for (int i = 0; i < legend->itemCount(); ++i) {
        QCPAbstractLegendItem *item = legend->item(i);
        resize(item->font(), [item](const QFont &f) { item->setFont(f); });
    }
    for (int i = 0; i < chart.itemCount(); ++i) {
        if (auto *text = qobject_cast<QCPItemText *>(chart.item(i)))
            resize(text->font(), [text](const QFont &f) { text->setFont(f); });
    }
}

TScreenSizedFonts::~TScreenSizedFonts()
{
    for (auto it = restore_.rbegin(); it != restore_.rend(); ++it)
        (*it)();
}

void TScreenSizedFonts::resize(const QFont &font, const std::function<void(const QFont &)> &set)
{
    if (font.pointSizeF() <= 0)
        return; // already in pixels
    QFont sized = font;
    // A point is 1/72 inch: 12 points at 96 dpi give 16 pixels. The floor of 1 matters because Qt
    // rejects a pixel size of 0.
    sized.setPixelSize(std::max(1, qRound(font.pointSizeF() * screenDpi_ / 72.0)));
    set(sized);
    // Font and setter are captured by value, since the caller's temporaries are gone when the
    // destructor runs this.
    restore_.push_back([font, set] { set(font); });
}

} // namespace desktop
