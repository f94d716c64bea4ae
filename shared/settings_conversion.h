#pragma once

#include "shared/settings_layout.h"

// Conversion between the two image generations. Both work on images whose Singles are in
// the same order (either both swapped or both not); they move bytes only.
namespace SettingsVeridaneV26_V27I {

// V27I image from a V26 image: the shared blocks at the same offsets, the switching
// hysteresis zero, MemoryCheck moved from 6264 to 6392.
rRegelDataV27I ConvertV26ToV27I(const rRegelDataV26 &source);

// V26 image from a V27I image: the shared blocks unchanged, MemoryCheck moved from 6392 to
// 6264, the switching hysteresis dropped.
rRegelDataV26 ConvertV27IToV26(const rRegelDataV27I &source);

} // namespace SettingsVeridaneV26_V27I
