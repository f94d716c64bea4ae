/*
 * Builds short texts and calendar times with plain arithmetic and a member buffer, so nothing is
 * allocated. Every append ends in the text overload, the one place that checks the capacity and
 * sets the terminator.
 */
#include "platform/crash_report/fixed_text.h"

#include <csignal>

namespace crash {

FixedText &FixedText::append(const char *text)
{
    // One byte stays reserved for the terminator, so at most 511 characters fit. A null pointer
    // adds nothing.
    while (text && *text && size_ + 1 < capacity)
        buffer_[size_++] = *text++;
    buffer_[size_] = '\0';
    return *this;
}

FixedText &FixedText::append(char c)
{
    const char text[2] = {c, '\0'};
    return append(text);
}

// Digits come out lowest first and are appended backwards: 7 with two digits is stored as 7, 0 and
// read out as 07. The do loop gives 0 its one digit.
FixedText &FixedText::appendNumber(std::uint64_t value, int digits)
{
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < int(sizeof reversed));
    while (count < digits && count < int(sizeof reversed))
        reversed[count++] = '0';
    while (count > 0)
        append(reversed[--count]);
    return *this;
}

FixedText &FixedText::appendSigned(std::int64_t value)
{
    if (value < 0) {
        append('-');
        // Subtracting as unsigned also gives the right magnitude for the smallest 64-bit value,
        // whose signed negation would overflow.
        return appendNumber(std::uint64_t(0) - std::uint64_t(value));
    }
    return appendNumber(std::uint64_t(value));
}

FixedText &FixedText::appendHex(std::uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    // A 64-bit value has at most 16 hexadecimal digits, so the loop needs no bound.
    char reversed[16];
    int count = 0;
    do {
        reversed[count++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    append("0x");
    while (count > 0)
        append(reversed[--count]);
    return *this;
}

UtcTime utcFromEpoch(std::int64_t seconds)
{
    // Days to civil date after H. Hinnant's algorithm (proleptic Gregorian calendar).
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 are moved to the day before: -1 becomes
    // day -1 with 86399 seconds left, 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts days from 1 March of year 0, which puts the leap day at the end of a year. For second
    // 0 the steps below give era 4, year 369 of it, day 306 and shifted month 10, hence 1 January
    // 1970.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    UtcTime time;
    time.day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    time.month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    time.year = int(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = int(rest / 3600);
    time.minute = int(rest % 3600 / 60);
    time.second = int(rest % 60);
    return time;
}

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "signal";
    }
}

} // namespace crash
