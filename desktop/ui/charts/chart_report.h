#pragma once

#include <QString>

class QCustomPlot;
class QPrinter;

namespace desktop {

// A4 landscape, margins of 10 mm.
void setUpReportPage(QPrinter &printer);

// One page: the title in bold at the top, the chart filling the page below it, and a footer
// under a rule with the date and time at the left, the text in the middle and "1 / 1" at the
// right.
void printChartReport(QCustomPlot &chart, QPrinter &printer, const QString &title,
                      const QString &footer);

} // namespace desktop
