/*
 * Walks an offset table built at compile time for each image generation and swaps the bytes at
 * each offset listed.
 */
#include "shared/settings_byte_order.h"

#include <utility>

namespace SettingsVeridaneV26_V27I {

namespace {

template<int N>
void swapSingles(PackedRecord<N> &image, std::span<const int> offsets) noexcept
{
    quint8 *const start = image.bytes().data();
    for (int offset : offsets) {
        // The offsets ascend, so the header's static_asserts on the last one bound them all.
        SwapSingle(start + offset);
    }
}

} // namespace

void SwapSingle(quint8 *p) noexcept
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

void SwapRegelDataV26(rRegelDataV26 &image) noexcept
{
    swapSingles(image, SinglesV26);
}

void SwapRegelDataV27I(rRegelDataV27I &image) noexcept
{
    swapSingles(image, SinglesV27I);
}

} // namespace SettingsVeridaneV26_V27I
