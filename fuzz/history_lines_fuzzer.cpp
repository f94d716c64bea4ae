// A controller's history line and a client's file name: reading never fails on any text, the
// year goes in right after the month, and a file name never leads out of the export folder.

#include "fuzz/fuzz_support.h"
#include "service/core/history_lines.h"
#include "service/history_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    const QString text = QString::fromLatin1(fuzzing::bytesOf(data, size));
    const QDate today(2026, 3, 15);

    if (const auto stamp = withYear(text, today)) {
        check(stamp->size() == text.size() + 4, "the year is four digits");
        check(stamp->left(6) == text.left(6) && stamp->mid(10) == text.mid(6),
              "the year goes in after the month's point");
    }
    const std::array<bool, 8> all{true, true, true, true, true, true, true, true};
    if (const auto record = readHistoryLine(text, today, all)) {
        if (record->at.isValid())
            check(record->at.date() <= today.addMonths(1), "no instant after this month");
    }
    (void)isHistoryLine(text);

    const QString name = QString::fromUtf8(fuzzing::bytesOf(data, size));
    if (const auto path = exportFilePath(QStringLiteral("/srv/Export"), name)) {
        const QString part = path->mid(QStringLiteral("/srv/Export/").size());
        check(path->startsWith(QLatin1String("/srv/Export/")), "inside the export folder");
        check(!part.isEmpty() && !part.contains(QLatin1Char('/')) && part != QLatin1String("..") &&
                  part != QLatin1String("."),
              "a name part only");
    }
    return 0;
}
