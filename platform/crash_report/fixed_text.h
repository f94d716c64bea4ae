#pragma once

#include <cstddef>
#include <cstdint>

namespace crash {

// Text built in a buffer of fixed size without allocating, so that a signal handler can use it.
// What does not fit is cut off; the text stays terminated.
class FixedText
{
public:
    static constexpr std::size_t capacity = 512;

    FixedText &append(const char *text);
    FixedText &append(char c);
    // Decimal with at least `digits` digits (leading zeros).
    FixedText &appendNumber(std::uint64_t value, int digits = 1);
    FixedText &appendSigned(std::int64_t value);
    // Hexadecimal with "0x".
    FixedText &appendHex(std::uint64_t value);

    const char *data() const { return buffer_; }
    std::size_t size() const { return size_; }

private:
    char buffer_[capacity] = {};
    std::size_t size_ = 0;
};

// Calendar time in UTC from seconds since 1970, by arithmetic alone (localtime is not safe in a
// signal handler).
struct UtcTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
UtcTime utcFromEpoch(std::int64_t seconds);

// "SIGSEGV" and the like for the signals a crash report names; "signal" for any other.
const char *signalName(int signalNumber);

} // namespace crash
