#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <random>
#include <span>

// Random content for settings images; a fixed seed keeps failures reproducible.
namespace settings_test {

inline void fillRandom(std::span<quint8> bytes, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<quint8>(byte(generator)); });
}

template<class Record>
Record randomRecord(unsigned seed)
{
    Record record;
    fillRandom(record.bytes(), seed);
    return record;
}

// A valid hex text of `byteCount` bytes whose digits mix upper and lower case.
inline QByteArray randomHexText(int byteCount, std::mt19937 &generator)
{
    static constexpr char digits[] = "0123456789ABCDEFabcdef";
    std::uniform_int_distribution<int> digit(0, 21);
    QByteArray text(2 * byteCount, Qt::Uninitialized);
    std::generate(text.begin(), text.end(), [&] { return digits[digit(generator)]; });
    return text;
}

} // namespace settings_test
