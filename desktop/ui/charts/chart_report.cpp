/*
 * Prints a chart on one page, divided into title, chart and footer. The sizes of these areas
 * derive from one line height, a thirtieth of the page, so the layout is independent of the
 * printer's resolution. The page is taken as the printer has it, so setUpReportPage() takes effect
 * only if called beforehand.
 */
#include "desktop/ui/charts/chart_report.h"

#include "desktop/ui/charts/screen_sized_fonts.h"

#include <QDateTime>
#include <QLocale>
#include <QPageLayout>
#include <QPrinter>
#include <qcustomplot.h>

namespace desktop {

void setUpReportPage(QPrinter &printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

void printChartReport(QCustomPlot &chart, QPrinter &printer, const QString &title,
                      const QString &footer)
{
    QCPPainter painter(&printer);
    // If painting on the printer cannot start, nothing is printed.
    if (!painter.isActive())
        return;
    painter.setMode(QCPPainter::pmVectorized);
    // Adds to the mode set before instead of replacing it.
    painter.setMode(QCPPainter::pmNoCaching);
    const QRect page = painter.viewport();
    // A page 4800 pixels high gives lines of 160, a title area of 320 and footer text of 106.
    const int lineHeight = page.height() / 30;

    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setBold(true);
    titleFont.setPixelSize(lineHeight);
    painter.setFont(titleFont);
    const QRect titleRect(page.left(), page.top(), page.width(), lineHeight * 2);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, title);

    QFont footerFont(QStringLiteral("Arial"));
    footerFont.setPixelSize(lineHeight * 2 / 3);
    const QRect footerRect(page.left(), page.bottom() - lineHeight, page.width(), lineHeight);
    // Leaves half a line free above and below the chart.
    const QRect chartRect(page.left(), titleRect.bottom() + lineHeight / 2, page.width(),
                          footerRect.top() - titleRect.bottom() - lineHeight);

    // The chart is laid out at its size on paper in pixels of the screen and scaled onto the
    // page, its fonts sized for the screen as well.
    const int screenDpi = chart.logicalDpiX();
    // With 600 dpi on paper and 96 on screen the scale is 6.25, so an area 6250 wide is laid out
    // as 1000.
    const double scale = double(printer.logicalDpiX()) / screenDpi;
    {
        const TScreenSizedFonts fonts(chart, screenDpi);
        painter.save();
        painter.translate(chartRect.topLeft());
        painter.scale(scale, scale);
        chart.toPainter(&painter, qRound(chartRect.width() / scale),
                        qRound(chartRect.height() / scale));
        // Back to page pixels, in which the footer is placed.
        painter.restore();
    }

    painter.setFont(footerFont);
    // This pen also colours the footer text.
    painter.setPen(QPen(Qt::black, std::max(1, lineHeight / 20)));
    painter.drawLine(footerRect.topLeft(), footerRect.topRight());
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    painter.drawText(footerRect, Qt::AlignLeft | Qt::AlignVCenter,
                     locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(now.time(), QLocale::LongFormat));
    painter.drawText(footerRect, Qt::AlignHCenter | Qt::AlignVCenter, footer);
    painter.drawText(footerRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("1 / 1"));
}

} // namespace desktop
