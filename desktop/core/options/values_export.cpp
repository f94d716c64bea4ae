/*
 * Writes chosen model rows under a header line, as CSV text or as a workbook. Both exports read
 * the edit role, so the type of a value and not its shown text decides the format: date-time,
 * number or guarded text. Null values leave their cell empty. Each export returns an error text,
 * or an empty string once the file is written.
 */
#include "desktop/core/options/values_export.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include <xlsxwriter.h>

namespace desktop {

namespace {

// Other types, such as a bool, take the text branch of the exports.
bool isNumber(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
           v.typeId() == QMetaType::LongLong;
}

// Inner quotes are doubled, so a "b" becomes "a ""b""". Separators and line breaks inside a text
// then stay within its cell.
QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

// Used for text values only. The text "-5" becomes "'-5", while the number -5 goes through the
// number branch and keeps its sign.
QString GuardedCellText(const QString &text)
{
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

QChar ListSeparator()
{
    return QLocale().decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QString ExportCsv(const QAbstractItemModel &model, const QList<int> &rows, const QString &path,
                  QChar separator)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(). An error return
    // before that leaves an existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out.setGenerateByteOrderMark(true); // spreadsheets take the file as UTF-8 then
    // Gives the decimal mark of the numbers; its group separator is removed. In a German locale
    // 1234.5 is formatted as "1.234,50" and written as 1234,50, which fits the ";" that
    // ListSeparator() picks there.
    const QLocale locale;
    const int columns = model.columnCount();
    for (int column = 0; column < columns; ++column) {
        if (column)
            out << separator;
        out << quoted(model.headerData(column, Qt::Horizontal).toString());
    }
    out << "\r\n";
    for (const int row : rows) {
        for (int column = 0; column < columns; ++column) {
            if (column)
                out << separator;
            const QVariant v = model.index(row, column).data(Qt::EditRole);
            // The separator is already out at this point, so an empty cell still keeps the later
            // columns in place.
            if (v.isNull() || !v.isValid())
                continue;
            if (v.typeId() == QMetaType::QDateTime)
                out << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (isNumber(v))
                out << locale.toString(v.toDouble(), 'f', 2).remove(locale.groupSeparator());
            else
                out << quoted(GuardedCellText(v.toString()));
        }
        out << "\r\n";
    }
    // The stream buffers its text. Without the flush, commit() could put an incomplete file in
    // place.
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit())
        return file.errorString();
    return {};
}

QString ExportXlsx(const QAbstractItemModel &model, const QList<int> &rows, const QString &path)
{
    const QByteArray fileName = path.toLocal8Bit();
    lxw_workbook *workbook = workbook_new(fileName.constData());
    if (!workbook)
        return QStringLiteral("%1 cannot be created").arg(path);
    // The workbook owns its sheet and formats; workbook_close() frees them together.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *dateFormat = workbook_add_format(workbook);
    // A date-time cell holds a plain number. Without this format a spreadsheet would show the
    // number instead of a date.
    format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_format *numberFormat = workbook_add_format(workbook);
    format_set_num_format(numberFormat, "0.00");
    const int columns = model.columnCount();
    for (int column = 0; column < columns; ++column)
        worksheet_write_string(
            sheet, 0, lxw_col_t(column),
            model.headerData(column, Qt::Horizontal).toString().toUtf8().constData(), nullptr);
    // Counts sheet rows apart from model rows: model rows 4 and 9 land in sheet rows 1 and 2,
    // below the header in row 0.
    lxw_row_t line = 1;
    for (const int row : rows) {
        for (int column = 0; column < columns; ++column) {
            const QVariant v = model.index(row, column).data(Qt::EditRole);
            if (v.isNull() || !v.isValid())
                continue;
            const auto col = lxw_col_t(column);
            if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime when = v.toDateTime();
                lxw_datetime dt{when.date().year(),   when.date().month(),
                                when.date().day(),    when.time().hour(),
                                when.time().minute(), double(when.time().second())};
                worksheet_write_datetime(sheet, line, col, &dt, dateFormat);
            } else if (isNumber(v)) {
                worksheet_write_number(sheet, line, col, v.toDouble(), numberFormat);
            } else {
                // Written as string cells, never as formulas; guarded like the CSV for
                // programs that re-read the text.
                worksheet_write_string(sheet, line, col,
                                       GuardedCellText(v.toString()).toUtf8().constData(), nullptr);
            }
        }
        ++line;
    }
    // The library assembles and writes the file here, so a path that cannot be written shows up
    // only now. The workbook pointer is invalid afterwards, also on error.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(result));
    return {};
}

} // namespace desktop
