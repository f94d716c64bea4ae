// The sensor units' answers as controller lines: the climate address and values, the Modbus
// CRC and the ozone replies over TCP and a serial line.

#include "qt_printing.h"
#include "service/core/sensor_unit_lines.h"

#include <gtest/gtest.h>

using namespace sensor_units;

namespace {

// A reply of slave 1 with register 0 and 1 set, the other four 0, and its CRC.
QByteArray reply(quint16 r0, quint16 r1)
{
    // Slave 1, function 3 and a byte count of 12 for six registers. With the CRC the reply is 3 +
    // 12 + 2 = 17 bytes long, which the offsets and lengths in the tests rely on.
    QByteArray bytes = QByteArray::fromHex("01030C");
    for (quint16 v : {r0, r1, quint16(0), quint16(0), quint16(0), quint16(0)}) {
        // Registers go high byte first, so 2400 (0x0960) becomes 09 60, while the CRC below goes
        // low byte first.
        bytes += char(v >> 8);
        bytes += char(v & 0xff);
    }
    const quint16 crc = crc16Modbus(bytes);
    bytes += char(crc & 0xff);
    bytes += char(crc >> 8);
    return bytes;
}

const QStringList crcLines{"E1 (O3 ) crc       ", "E2 (Te ) crc       "};
const QStringList lenLines{"E1 (O3 ) len       ", "E2 (Te ) len       "};

TEST(ModbusCrc, RequestAndCheck)
{
    // The CRC 0xC8C5 travels as C5 C8; the same two bytes swapped must be refused.
    EXPECT_EQ(ozoneRequest(), QByteArray::fromHex("010300000006C5C8"));
    EXPECT_EQ(crc16Modbus(QByteArray::fromHex("010300000006")), 0xC8C5);
    // The second argument is the number of bytes in front of the CRC: 6 here, 15 for the 17 bytes
    // of a reply.
    EXPECT_TRUE(CheckCrc16(QByteArray::fromHex("010300000006C5C8"), 6));
    EXPECT_FALSE(CheckCrc16(QByteArray::fromHex("010300000006C8C5"), 6));
    EXPECT_FALSE(CheckCrc16(QByteArray::fromHex("010300000006C5"), 6)); // CRC cut off
    EXPECT_TRUE(CheckCrc16Chars(QString::fromLatin1(reply(65, 2400)), 15));
}

TEST(OzoneReply, TcpTable)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    QByteArray corrupt = reply(65, 2400);
    // Byte 4 is the low byte of register 0: 65 turns into 66 while the CRC stays that of 65.
    corrupt[4] = 0x42;
    // Register 0 counts thousandths and register 1 hundredths, so 65 and 2400 print as 0.065 and
    // 24.00. Both are unsigned: 65535 gives 65.535 and 655.35. Three or four bytes are reported as
    // a length error, ten bytes already as a CRC error.
    const Case cases[] = {
        {"valid", reply(65, 2400), {"E1 (O3 ) 0.065  ", "E2 (Te ) 24.00  \u00b0C"}},
        {"two bytes behind it",
         reply(65, 2400) + "\x00\x00",
         {"E1 (O3 ) 0.065  ", "E2 (Te ) 24.00  \u00b0C"}},
        {"largest registers",
         reply(65535, 65535),
         {"E1 (O3 ) 65.535  ", "E2 (Te ) 655.35  \u00b0C"}},
        {"wrong crc", corrupt, crcLines},
        {"first part of a split reply", reply(65, 2400).left(10), crcLines},
        {"three bytes", QByteArray::fromHex("010383"), lenLines},
        {"four bytes", QByteArray::fromHex("01038300"), lenLines},
        {"stray byte in front", "\x55" + reply(65, 2400), crcLines},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ozoneTcpLines(c.bytes), c.lines) << c.name;
}

TEST(OzoneReply, SerialTable)
{
    QByteArray corrupt = reply(65, 2400);
    // Byte 16 is the last one, the high half of the CRC.
    corrupt[16] = 0;
    // The serial form has one decimal, so 0.065 rounds to 0.1, and a bad CRC blanks the values
    // instead of naming the error.
    EXPECT_EQ(ozoneSerialLines(QString::fromLatin1(reply(65, 2400))),
              (QStringList{"E1 (O3 ) 0.1   ", "E2 (Te ) 24.0   \u00b0C"}));
    EXPECT_EQ(ozoneSerialLines(QString::fromLatin1(corrupt)),
              (QStringList{"E1 (O3 )           ", "E2 (Te )           "}));
    const QString valid = QString::fromLatin1(reply(1500, 1999));
    // The reply is looked for at the end of the buffer: a stray character in front is skipped, but
    // one behind it or a missing 17th character yields nothing.
    EXPECT_EQ(lastValidSerialReply(QStringLiteral("\x55") + valid), valid);
    EXPECT_EQ(lastValidSerialReply(valid + QStringLiteral("\x55")), std::nullopt);
    EXPECT_EQ(lastValidSerialReply(valid.left(16)), std::nullopt);
}

TEST(ClimateUnit, AddressTable)
{
    struct Case
    {
        const char *address;
        const char *url; // empty: refused
    };
    // A missing scheme becomes http, a given path is replaced and a port is kept, even 443 with
    // https. Other schemes, a user name and a query are refused.
    const Case cases[] = {
        {"192.168.1.20", "http://192.168.1.20/fresh.xml"},
        {"climate.local:8080", "http://climate.local:8080/fresh.xml"},
        {"http://10.0.0.5", "http://10.0.0.5/fresh.xml"},
        {"HTTPS://10.0.0.5:443/other", "https://10.0.0.5:443/fresh.xml"},
        {"ftp://10.0.0.5", ""},
        {"file:///etc/passwd", ""},
        {"", ""},
        {"user:pw@10.0.0.5", ""},
        {"10.0.0.5/?x=1", ""},
    };
    for (const Case &c : cases) {
        const auto url = climateUrl(QString::fromLatin1(c.address));
        // With value_or an unexpected refusal becomes a failed comparison instead of a read from
        // an empty optional.
        if (*c.url)
            EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromLatin1(c.url)) << c.address;
        else
            EXPECT_EQ(url, std::nullopt) << c.address;
    }
}

TEST(ClimateUnit, ValuesTable)
{
    struct Case
    {
        const char *name;
        QString answer;
        QStringList lines;
    };
    // Each attribute keeps its own number: without val the lines start at E2 and nothing moves up.
    // Values are rounded to one decimal, -3.24 to -3.2, and one that is no finite number drops
    // only its own line.
    const Case cases[] = {
        {"all three",
         R"(<fresh val="21.54" val2="45" val3="-3.24"/>)",
         {"E1 (Te ) 21.5   \u00b0C", "E2 (Fe ) 45.0   %", "E3 (Ta ) -3.2   \u00b0C"}},
        {"without val",
         R"(<fresh val2="45.0" val3="19.0"/>)",
         {"E2 (Fe ) 45.0   %", "E3 (Ta ) 19.0   \u00b0C"}},
        {"unreadable val2",
         R"(<fresh val="1.5" val2="n/a" val3="19.0"/>)",
         {"E1 (Te ) 1.5   \u00b0C", "E3 (Ta ) 19.0   \u00b0C"}},
        {"comma is no decimal separator", R"(<fresh val="1,5"/>)", {}},
        {"infinity and not-a-number are no reading",
         R"(<fresh val="inf" val2="nan" val3="-INF"/>)",
         {}},
        {"nothing", "", {}},
        {"unterminated", R"(<fresh val="21.5)", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(climateLines(c.answer), c.lines) << c.name;
}

TEST(SensorUnitDateLine, Form)
{
    // The 59 seconds are cut off, not rounded up to 08:06.
    EXPECT_EQ(dateLine(QDateTime(QDate(2025, 3, 7), QTime(8, 5, 59))),
              QStringLiteral("E08:05    Mi, 07.03."));
}

} // namespace
