/*
 * Converts between the image generations by copying the shared prefix and the MemoryCheck word
 * into a new image. One template serves both directions, taking each word position from the Source
 * and Target types.
 */
#include "shared/settings_conversion.h"

#include <algorithm>

namespace SettingsVeridaneV26_V27I {

namespace {

constexpr int MemoryCheckSize = 2;

// Copies the blocks both generations share and the MemoryCheck word between the layouts.
template<class Target, class Source>
Target copySharedBlocks(const Source &source)
{
    Target target;
    const auto from = source.bytes();
    const auto to = target.bytes();
    std::copy_n(from.begin(), RegelDataBlocks::SharedSize, to.begin());
    // The word is copied as it stands, not recomputed for the new layout.
    std::copy_n(from.begin() + Source::MemoryCheck, MemoryCheckSize,
                to.begin() + Target::MemoryCheck);
    return target;
}

} // namespace

rRegelDataV27I ConvertV26ToV27I(const rRegelDataV26 &source)
{
    return copySharedBlocks<rRegelDataV27I>(source);
}

rRegelDataV26 ConvertV27IToV26(const rRegelDataV27I &source)
{
    return copySharedBlocks<rRegelDataV26>(source);
}

} // namespace SettingsVeridaneV26_V27I
