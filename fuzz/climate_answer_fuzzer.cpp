// A climate unit's "fresh.xml" and the address the unit is asked at: whatever they hold, the
// lines are input lines the evaluation takes, in their order, with a number it can read.

#include "fuzz/fuzz_support.h"
#include "service/core/display_line.h"
#include "service/core/sensor_unit_lines.h"

#include <QLocale>
#include <cmath>

// Decodes one fuzz input as UTF-8 and gives the same text to two parsers in turn, first as the
// unit's answer, then as its address. Either may yield nothing; the checks apply only to what
// comes back, and the first one broken aborts the run.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::startQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    const QByteArray bytes = fuzzing::bytesOf(data, size);
    const QString answer = QString::fromUtf8(bytes);

    const QStringList lines = sensor_units::climateLines(answer);
    check(lines.size() <= 3, "at most one line for each of val, val2 and val3");
    // Starting at 0 makes the strict comparison refuse a repeated input, a falling order and an
    // unreadable digit, which toInt turns into 0. Gaps are allowed: inputs 1 and 3 pass.
    int previous = 0;
    for (const QString &line : lines) {
        check(classifyDisplayLine(line) == DisplayLineKind::Input, "an input line");
        const int input = line.mid(1, 1).toInt();
        check(input > previous && input <= 3, "inputs 1 to 3, in their order");
        previous = input;
        bool ok = false;
        // Skips the nine characters before the value, so the input's own digit is not read into
        // it.
        const double value = QLocale::c().toDouble(ExtractNumber(line.mid(9)), &ok);
        check(ok && std::isfinite(value), "a number the evaluation can read");
    }

    const std::optional<QUrl> url = sensor_units::climateUrl(answer);
    if (url) {
        check(url->scheme() == QLatin1String("http") || url->scheme() == QLatin1String("https"),
              "only http or https");
        check(!url->host().isEmpty() && url->path() == QLatin1String("/fresh.xml"),
              "a host and the file of the unit");
        check(url->userInfo().isEmpty() && !url->hasQuery() && !url->hasFragment(),
              "nothing beside host, port and file");
    }
    return 0;
}
