#include "service/history_file.h"

#include "service/core/client_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <xlsxwriter.h>

std::optional<QString> exportFilePath(const QString &folder, const QString &clientName)
{
    const std::optional<QString> name = clientFileName(clientName);
    if (!name)
        return std::nullopt;
    // Joined by hand: QDir::filePath takes a name beginning with ':' for a resource path.
    return QDir(folder).path() + QLatin1Char('/') + *name;
}

QString writeHistoryFile(const QString &path, const std::vector<HistoryRecord> &records)
{
    // Written beside the target under a name of its own, then renamed over it: a link of the
    // target's name is replaced, never followed.
    QTemporaryFile part(QFileInfo(path).absolutePath() + QStringLiteral("/.history-XXXXXX.part"));
    if (!part.open())
        return QStringLiteral("%1: %2").arg(path, part.errorString());
    const QByteArray partName = QFile::encodeName(part.fileName());
    part.close();

    lxw_workbook *workbook = workbook_new(partName.constData());
    if (!workbook)
        return QStringLiteral("%1: cannot create the workbook").arg(path);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "data");
    lxw_format *text = workbook_add_format(workbook);
    format_set_font_name(text, "Calibri");
    lxw_format *when = workbook_add_format(workbook);
    format_set_font_name(when, "Calibri");
    format_set_num_format(when, "dd/mm/yyyy hh:mm:ss");
    lxw_format *number = workbook_add_format(workbook);
    format_set_font_name(number, "Calibri");
    format_set_num_format(number, "#,###,##0.00");

    worksheet_write_string(sheet, 0, 0, "Datum / Zeit", text);
    for (int k = 1; k <= 8; ++k)
        worksheet_write_string(sheet, 0, lxw_col_t(k),
                               QStringLiteral("Sensor %1").arg(k).toUtf8().constData(), text);
    worksheet_set_column(sheet, 0, 0, 20, nullptr);
    lxw_row_t row = 1;
    for (const HistoryRecord &r : records) {
        const QDate d = r.at.date();
        const QTime t = r.at.time();
        lxw_datetime at{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
        worksheet_write_datetime(sheet, row, 0, &at, when);
        for (size_t k = 0; k < r.values.size(); ++k)
            if (r.values[k])
                worksheet_write_number(sheet, row, lxw_col_t(k + 1), *r.values[k], number);
        ++row;
    }
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR)
        return QStringLiteral("%1: %2").arg(path, QString::fromUtf8(lxw_strerror(closed)));
    // The temporary file is the owner's alone; the spreadsheet is for the desktop's user, with
    // the mode of any file in the folder (its group is the folder's where the folder says so).
    if (!QFile::setPermissions(part.fileName(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther))
        return QStringLiteral("%1: cannot set its permissions").arg(path);
    if (std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0)
        return QStringLiteral("%1: cannot be replaced").arg(path);
    part.setAutoRemove(false);
    return {};
}
