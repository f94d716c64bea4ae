/*
 * Maps a firmware type and version to an image layout and tells which meaning the alarm fields
 * have. An unsupported pair yields no layout, which callers must handle before they size an image.
 */
#include "shared/settings_layout.h"

namespace SettingsVeridaneV26_V27I {

namespace {
constexpr int TypeVeridane = static_cast<int>(tComputerTyp::ctVeridane);
constexpr int TypeVeridaneI = static_cast<int>(tComputerTyp::ctVeridaneI);
} // namespace

std::optional<SettingsLayout> LayoutForFirmware(int fwTyp, int fwVersion)
{
    if (fwTyp == TypeVeridaneI && fwVersion >= 27) {
        return SettingsLayout::V27I;
    }
    if (fwTyp == TypeVeridane && fwVersion == 26) {
        return SettingsLayout::V26;
    }
    return std::nullopt;
}

std::optional<SettingsLayout> LayoutForFirmware(tComputerTyp fwTyp, int fwVersion)
{
    return LayoutForFirmware(static_cast<int>(fwTyp), fwVersion);
}

bool HasSecondAlarmLimits(int fwTyp, int fwVersion)
{
    // Version 27 shares the V27I layout but is excluded here.
    return fwTyp == TypeVeridaneI && fwVersion >= 28;
}

} // namespace SettingsVeridaneV26_V27I
