/*
 * Turns printed history lines into records. readHistoryLine splits the line, withYear completes
 * the stamp, stampTime makes it an instant, and the remaining fields become the values of the
 * inputs. isHistoryLine is a separate check that readHistoryLine does not repeat, so the reader
 * copes with too few or too many fields by itself.
 */
#include "service/core/history_lines.h"

#include <QLocale>
#include <cmath>

QStringList historyWords(const QString &line)
{
    return line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

bool isHistoryLine(const QString &line)
{
    return historyWords(line).size() == 9 && !line.startsWith(QLatin1String("Datum"));
}

std::optional<QString> withYear(const QString &stamp, const QDate &today)
{
    // By position, as the device prints it: "dd.mm. hh:mm".
    if (stamp.size() < 6 || !stamp.at(3).isDigit() || !stamp.at(4).isDigit())
        return std::nullopt;
    const int month = stamp.mid(3, 2).toInt();
    // Only the months are compared: read in January, a stamp of month 12 gets last year, while a
    // later day of the current month still gets this year.
    const int year = today.month() >= month ? today.year() : today.year() - 1;
    QString out = stamp;
    // Index 6 is just behind the month's point: "31.12. 23:50" becomes "31.12.2024 23:50", the
    // form stampTime expects.
    out.insert(6, QString::number(year));
    return out;
}

namespace {

int twoDigits(const QString &text, qsizetype at)
{
    return (text.at(at).unicode() - '0') * 10 + (text.at(at + 1).unicode() - '0');
}

// "dd.MM.yyyy HH:mm" as QDateTime::fromString reads it with that format, the usual shape by hand.
QDateTime stampTime(const QString &stamp, fb::LocalTimeStamps *times)
{
    static constexpr char shape[] = "00.00.0000 00:00";
    const auto fits = [&] {
        if (stamp.size() != qsizetype(sizeof shape - 1))
            return false;
        for (qsizetype i = 0; i < stamp.size(); ++i) {
            const char16_t c = stamp.at(i).unicode();
            // A '0' in the shape stands for any digit, other characters for themselves. twoDigits
            // does not check its input and relies on this.
            if (shape[i] == '0' ? c < u'0' || c > u'9' : c != char16_t(shape[i]))
                return false;
        }
        return true;
    };
    // Without `times`, or when the shape, date or time does not fit, the slower fromString below
    // decides.
    if (times && fits()) {
        const QDate date(twoDigits(stamp, 6) * 100 + twoDigits(stamp, 8), twoDigits(stamp, 3),
                         twoDigits(stamp, 0));
        const QTime time(twoDigits(stamp, 11), twoDigits(stamp, 14));
        if (date.isValid() && time.isValid())
            return times->toDateTime(date, time);
    }
    return QDateTime::fromString(stamp, QStringLiteral("dd.MM.yyyy HH:mm"));
}

} // namespace

std::optional<HistoryRecord> readHistoryLine(const QString &line, const QDate &today,
                                             const std::array<bool, 8> &take,
                                             fb::LocalTimeStamps *times)
{
    const QStringList words = historyWords(line);
    if (words.isEmpty())
        return std::nullopt;
    const std::optional<QString> stamp = withYear(words.at(0), today);
    if (!stamp)
        return std::nullopt;
    HistoryRecord record;
    record.at = stampTime(*stamp, times);
    for (int k = 0; k < 8 && k + 1 < words.size(); ++k) {
        const QString &field = words.at(k + 1);
        // An "x" anywhere in the field means no value and is skipped before parsing, so it does
        // not make the line faulty.
        if (!take[size_t(k)] || field.contains(QLatin1Char('x')))
            continue;
        bool ok = false;
        const double value = QLocale::c().toDouble(field, &ok);
        // The finite test is needed because "nan" and "inf" parse successfully.
        if (ok && std::isfinite(value))
            record.values[size_t(k)] = value;
        else
            record.faulty = true;
    }
    return record;
}
