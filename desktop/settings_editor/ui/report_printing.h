#pragma once

#include <QString>

class QPrinter;

namespace settings_editor {

// A4 landscape with 12.7 mm margins.
void SetUpReportPrinter(QPrinter &printer);

// Prints the report's HTML page by page under the header "Vyk-Veridane-Visual", with
// "Seite n / m" and the time of printing in the footer.
void PrintReport(const QString &html, QPrinter &printer);

} // namespace settings_editor
