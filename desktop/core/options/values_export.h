#pragma once

#include <QAbstractItemModel>
#include <QChar>
#include <QList>
#include <QString>

namespace desktop {

// A text cell as exported: a leading "=", "+", "-" or "@" gets a "'" so that a spreadsheet
// never reads it as a formula.
QString GuardedCellText(const QString &text);

// The column separator of the locale's lists: ";" where the decimal mark is a comma.
QChar ListSeparator();

// Writes the given rows of the model (all columns, in order, with the header row) to path.
// Numbers and date-times stay values; texts are guarded. Returns an error text or "".
QString ExportCsv(const QAbstractItemModel &model, const QList<int> &rows, const QString &path,
                  QChar separator = ListSeparator());
QString ExportXlsx(const QAbstractItemModel &model, const QList<int> &rows, const QString &path);

} // namespace desktop
