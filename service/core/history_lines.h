#pragma once

#include "platform/firebird/local_time_stamps.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The lines a controller prints for "DS": a time stamp without a year ("dd.mm. hh:mm") and the
// values of inputs 1 to 8, separated by TABs, "x" for no value.

// The fields of a line: runs of TABs separate like one, TABs at the ends are ignored.
QStringList historyWords(const QString &line);

// The checking pass keeps only lines of exactly nine fields that are not a header ("Datum").
bool isHistoryLine(const QString &line);

// The time stamp with its year: the month stands at characters 4 and 5 of the first field; a
// month after today's month is of last year. The year goes in right after the month's point.
// Nothing when the month is no number.
std::optional<QString> withYear(const QString &stamp, const QDate &today);

// One history line read: the instant (invalid when the stamp is no date) and each input's value,
// none for "x", for an input not taken, or for a field that is no number; such a field makes the
// line faulty.
struct HistoryRecord
{
    QDateTime at;
    std::array<std::optional<double>, 8> values{};
    bool faulty = false;
};

// Reads a line the checking pass kept; nothing when its month is no number. `take`: which
// inputs' fields are read. `times`, when given, turns the stamps of many lines into local time
// with the zone read once.
std::optional<HistoryRecord> readHistoryLine(const QString &line, const QDate &today,
                                             const std::array<bool, 8> &take,
                                             fb::LocalTimeStamps *times = nullptr);
