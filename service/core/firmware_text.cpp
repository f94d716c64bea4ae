/*
 * Recognises a firmware answer and reads family, language and version from it by searching for
 * substrings. The two entry points differ in letter case: a text in capitals can pass
 * isFirmwareAnswer and still be parsed as ctUnknown.
 */
#include "service/core/firmware_text.h"

bool isFirmwareAnswer(const QString &text)
{
    const QString upper = text.toUpper();
    return upper.contains(QLatin1String("VERIDANE")) ||
           upper.contains(QLatin1String("LIDOWATCH")) ||
           upper.contains(QLatin1String("BROOK TEND"));
}

namespace {

tComputerTyp familyOf(const QString &text)
{
    // The longer word must be tested first, because it contains the shorter one below.
    if (text.contains(QLatin1String("veridaneI")))
        return tComputerTyp::ctVeridaneI;
    if (text.contains(QLatin1String("veridane")))
        return tComputerTyp::ctVeridane;
    if (text.contains(QLatin1String("lidowatch")))
        return tComputerTyp::ctLidoWatch;
    if (text.contains(QLatin1String("brook tend")))
        return tComputerTyp::ctBrookTend;
    return tComputerTyp::ctUnknown;
}

// The text behind the version mark: everything after the first blank and the character that
// follows it; without a blank, all but the first character.
QString markedPart(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // For "abc V26 D" the blank is at 3 and the result is "26 D".
    return text.mid(blank < 0 ? 1 : blank + 2);
}

} // namespace

FirmwareInfo parseFirmwareText(const QString &text)
{
    FirmwareInfo info;
    info.type = familyOf(text);
    if (info.type == tComputerTyp::ctLidoWatch || info.type == tComputerTyp::ctBrookTend)
        info.language = tFirmwareLanguage::flGerman;
    const QString rest = markedPart(text);
    if (rest.contains(QLatin1Char('D')))
        info.language = tFirmwareLanguage::flGerman;
    // Tested after "D", so a text that holds both marks ends up English.
    if (rest.contains(QLatin1String("EN")))
        info.language = tFirmwareLanguage::flEnglish;
    // There is no break: when several numbers occur, the highest one wins.
    for (const int version : {26, 27, 28})
        if (rest.contains(QString::number(version)))
            info.version = version;
    return info;
}
