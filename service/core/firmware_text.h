#pragma once

#include "shared/computer_type.h"

#include <QString>

// What a controller's answer to "DV" says about its firmware.
struct FirmwareInfo
{
    tComputerTyp type = tComputerTyp::ctUnknown;
    tFirmwareLanguage language = tFirmwareLanguage::flUnknown;
    int version = 0; // 26, 27, 28 or 0

    bool operator==(const FirmwareInfo &) const = default;
};

// A text that answers the firmware query: it names a controller family in any letter case.
bool isFirmwareAnswer(const QString &text);

// Family, language and version from the firmware text, read as the device writes it: the
// family words are compared case-sensitively, and language and version are looked for in what
// follows the first blank and the character after it.
FirmwareInfo parseFirmwareText(const QString &text);
