/*
 * Collects bytes in line_ across calls, so a terminator split between two Feed calls, "AB\r" and
 * then "\n", still yields the line "AB".
 */
#include "desktop/core/link/text_line_reader.h"

namespace desktop {

void TTextLineReader::Feed(const char *data, qsizetype size, QStringList &lines)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char byte = data[i];
        if (byte == '\0') {
            lines.append(QString::fromUtf8(line_));
            line_.clear();
            continue;
        }
        line_.append(byte);
        if (line_.endsWith("\r\n")) {
            line_.chop(2);
            lines.append(QString::fromUtf8(line_));
            line_.clear();
        }
    }
}

} // namespace desktop
