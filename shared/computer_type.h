#pragma once

#include <QtGlobal>

// Device family, derived from the firmware text the device reports.
enum class tComputerTyp : quint8
{
    ctUnknown = 0,
    ctVeridane = 1,
    ctVeridaneI = 2,
    ctBrookTend = 3,
    ctLidoWatch = 4
};

// Language of the device's firmware, derived from the same text.
enum class tFirmwareLanguage : quint8
{
    flUnknown = 0,
    flGerman,
    flEnglish,
    flFrench,
    flItalian,
    flSpanish,
    flDutch
};
