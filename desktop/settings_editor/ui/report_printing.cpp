/*
 * Sets a printer to A4 landscape and prints an HTML report on it. The document is laid out once
 * for the space between header and footer, then drawn page by page as a moving window over one
 * tall text.
 */
#include "desktop/settings_editor/ui/report_printing.h"

#include "desktop/settings_editor/core/editor_texts.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <cmath>

namespace settings_editor {

void SetUpReportPrinter(QPrinter &printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter));
    printer.setDocName(EditorTexts::tr("Einstellungen"));
}

void PrintReport(const QString &html, QPrinter &printer)
{
    QTextDocument document;
    // Set before the content, so fonts and lengths are measured at the printer's resolution and
    // not at the screen's.
    document.documentLayout()->setPaintDevice(&printer);
    document.setHtml(html);
    QPainter painter(&printer);
    // The painter could not start on this printer, so nothing is printed.
    if (!painter.isActive()) {
        return;
    }
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal line = painter.fontMetrics().height();
    // Two text lines at the top and two at the bottom: one for header or footer, one as a gap.
    const qreal band = 2 * line;
    const QSizeF body(page.width(), page.height() - 2 * band);
    document.setPageSize(body);
    const int pages = std::max(1, document.pageCount());
    const QString printed =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    for (int index = 0; index < pages; ++index) {
        if (index > 0) {
            printer.newPage();
        }
        const QRectF header(0, 0, page.width(), line);
        painter.drawText(header, Qt::AlignHCenter | Qt::AlignVCenter,
                         QStringLiteral("Vyk-Veridane-Visual"));
        const QRectF footer(0, page.height() - line, page.width(), line);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                         EditorTexts::tr("Seite %1 / %2").arg(index + 1).arg(pages));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, printed);

        painter.save();
        painter.translate(0, band - index * body.height());
        const QRectF visible(0, index * body.height(), body.width(), body.height());
        painter.setClipRect(visible);
        document.drawContents(&painter, visible);
        painter.restore();
    }
}

} // namespace settings_editor
