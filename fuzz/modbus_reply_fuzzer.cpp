// An ozone sensor's Modbus RTU replies over TCP and over a serial line: whatever arrives gives
// exactly its two input lines, and a value only when the CRC of a reply is right.

#include "fuzz/fuzz_support.h"
#include "service/core/display_line.h"
#include "service/core/sensor_unit_lines.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::startQtApplication();
    return 0;
}

namespace {

void checkTwoInputLines(const QStringList &lines)
{
    using fuzzing::check;
    check(lines.size() == 2, "two lines");
    check(lines.value(0).startsWith(QLatin1String("E1 (O3 ) ")) &&
              lines.value(1).startsWith(QLatin1String("E2 (Te ) ")),
          "ozone first, then the temperature");
    for (const QString &line : lines)
        check(classifyDisplayLine(line) == DisplayLineKind::Input, "an input line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    using namespace sensor_units;
    const QByteArray bytes = fuzzing::bytesOf(data, size);

    const QStringList tcp = ozoneTcpLines(bytes);
    checkTwoInputLines(tcp);
    if (bytes.size() == ozoneReplyLength)
        check(CheckCrc16(bytes, 15) == !tcp.value(0).contains(QLatin1String("crc")),
              "a full reply has a value exactly when its CRC is right");

    const QString text = QString::fromLatin1(bytes);
    const QStringList serial = ozoneSerialLines(text);
    checkTwoInputLines(serial);
    const bool valued = serial.value(0).size() > 9 && serial.value(0).at(9) != QLatin1Char(' ');
    check(valued == (bytes.size() == ozoneReplyLength && CheckCrc16(bytes, 15)),
          "a serial value only from a right 17-character reply");

    if (const std::optional<QString> reply = lastValidSerialReply(text)) {
        check(reply->size() == ozoneReplyLength && text.endsWith(*reply), "the last 17 characters");
        check(CheckCrc16Chars(*reply, 15), "with a right CRC");
    }

    // Any text with its CRC behind it passes the check; with a changed CRC it does not.
    const QByteArray body = bytes.left(255);
    const quint16 crc = crc16Modbus(body);
    QByteArray framed = body + char(crc & 0xff) + char(crc >> 8);
    check(CheckCrc16(framed, quint8(body.size())), "a CRC it wrote itself is right");
    framed[framed.size() - 1] = char(framed.back() ^ 0x01);
    check(!CheckCrc16(framed, quint8(body.size())), "a changed CRC is wrong");
    return 0;
}
