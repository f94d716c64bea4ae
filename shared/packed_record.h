#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>

namespace SettingsVeridaneV26_V27I {

// A run of records of one size inside a packed block, addressed by element number.
// Element numbers start at firstIndex (1 for the controller's arrays, 0 for the socket table).
struct RecordArray
{
    int offset = 0;
    int stride = 0;
    int count = 0;
    int firstIndex = 1;

    // Start of element `index`, or nothing when the array has no such element.
    constexpr std::optional<int> at(int index) const
    {
        if (index < firstIndex || index - firstIndex >= count) {
            return std::nullopt;
        }
        return offset + (index - firstIndex) * stride;
    }
    constexpr int byteSize() const { return stride * count; }
    constexpr int end() const { return offset + byteSize(); }
};

// Fixed-size byte image as the controller keeps it: fields packed without padding and
// read or written one byte at a time, so no alignment or aliasing rule is involved.
// A default-constructed record is all zero bytes.
template<int N>
class PackedRecord
{
public:
    static_assert(N > 0);
    static constexpr int Size = N;

    quint8 byte(int offset) const { return m_bytes[checkedIndex(offset, 1)]; }
    void setByte(int offset, quint8 value) { m_bytes[checkedIndex(offset, 1)] = value; }

    char character(int offset) const { return static_cast<char>(byte(offset)); }
    void setCharacter(int offset, char value) { setByte(offset, static_cast<quint8>(value)); }

    // A Single in the program's working order: little-endian, as the swap leaves it.
    float single(int offset) const
    {
        return std::bit_cast<float>(qFromLittleEndian<quint32>(at4(offset)));
    }
    void setSingle(int offset, float value)
    {
        qToLittleEndian(std::bit_cast<quint32>(value), at4(offset));
    }

    // A Single in the controller's order: big-endian, as it travels before the swap.
    float bigEndianSingle(int offset) const
    {
        return std::bit_cast<float>(qFromBigEndian<quint32>(at4(offset)));
    }
    void setBigEndianSingle(int offset, float value)
    {
        qToBigEndian(std::bit_cast<quint32>(value), at4(offset));
    }

    std::span<quint8, N> bytes() { return m_bytes; }
    std::span<const quint8, N> bytes() const { return m_bytes; }

    friend bool operator==(const PackedRecord &, const PackedRecord &) = default;

private:
    // Offsets come from the layout tables; one outside the record is a programming error
    // that must not turn into a stray write.
    static std::size_t checkedIndex(int offset, int width)
    {
        if (offset < 0 || offset > N - width) {
            throw std::out_of_range("field outside the settings record");
        }
        return static_cast<std::size_t>(offset);
    }
    quint8 *at4(int offset) { return m_bytes.data() + checkedIndex(offset, 4); }
    const quint8 *at4(int offset) const { return m_bytes.data() + checkedIndex(offset, 4); }

    std::array<quint8, N> m_bytes{};
};

} // namespace SettingsVeridaneV26_V27I
