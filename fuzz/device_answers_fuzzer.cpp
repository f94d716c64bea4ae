// A controller's answers to the firmware query ("DV") and the memory query ("DI"), as one
// device line each: whatever the text, the result must be one the rest of the service knows.

#include "fuzz/fuzz_support.h"
#include "service/core/firmware_text.h"
#include "service/core/memory_answer.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::startQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    const QString text = QString::fromLatin1(fuzzing::bytesOf(data, size));

    const FirmwareInfo firmware = parseFirmwareText(text);
    check(firmware.version == 0 || firmware.version == 26 || firmware.version == 27 ||
              firmware.version == 28,
          "a firmware version the settings layouts know");
    check(firmware.type == tComputerTyp::ctUnknown || isFirmwareAnswer(text),
          "a family only in a firmware answer");
    check(firmware.language == tFirmwareLanguage::flUnknown ||
              firmware.language == tFirmwareLanguage::flGerman ||
              firmware.language == tFirmwareLanguage::flEnglish,
          "a language the texts name");

    const std::optional<int> percent = memoryPercent(text);
    check(memoryPercent(QStringLiteral(" \t") + text + QStringLiteral("\r\n")) == percent,
          "blanks around the answer change nothing");
    return 0;
}
