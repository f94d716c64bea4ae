// Intel-HEX files for the firmware updater: any text is either refused with a reason or gives
// a whole image; a refused text leaves the image that was loaded before.

#include "fuzz/fuzz_support.h"
#include "updater/hex_file_to_int.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::startQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    THexFileToInt reader;
    // A known image first, to see that a refused file leaves it alone.
    check(reader.SetText(":0102000042BB\n:00000001FF\n", QStringLiteral("known.hex")).ok,
          "the known image loads");

    const HexLoadResult result =
        reader.SetText(fuzzing::bytesOf(data, size), QStringLiteral("fuzz.hex"));
    check(result.ok == result.error.isEmpty(), "an error exactly when refused");
    if (!result.ok)
        check(reader.GetByte(0x0200) == 0x42 && reader.fileName() == QLatin1String("known.hex"),
              "a refused file leaves the image");
    for (int position = 0; position < THexFileToInt::imageSize; position += 97) {
        const int byte = reader.GetByte(position);
        check(byte >= 0 && byte <= 255, "every byte of the image");
    }
    check(reader.GetByte(-1) == -1 && reader.GetByte(THexFileToInt::imageSize) == -1,
          "nothing outside the image");

    const QString text =
        QString::fromLatin1(fuzzing::bytesOf(data, std::min<std::size_t>(size, 9)));
    const int value = THexFileToInt::HexToInt(text);
    check(value >= -1, "a value or -1");
    return 0;
}
