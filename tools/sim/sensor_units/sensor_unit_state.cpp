/*
 * Builds and checks the byte sequences the simulated sensor units exchange. The ozone side
 * compares a request with the single frame it knows and packs its state into a reply, both closed
 * by the same CRC routine; the climate side writes its values into a small XML text.
 */
#include "tools/sim/sensor_units/sensor_unit_state.h"

quint16 modbusCrc(QByteArrayView bytes)
{
    quint16 crc = 0xffff;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
    }
    return crc;
}

static void appendCrc(QByteArray &frame)
{
    const quint16 crc = modbusCrc(frame);
    frame += char(crc & 0xff);
    frame += char(crc >> 8);
}

bool isRegisterRequest(QByteArrayView bytes)
{
    QByteArray expected = QByteArray::fromHex("010300000006");
    appendCrc(expected);
    return bytes == expected;
}

QByteArray registerReply(const OzoneState &state)
{
    // The third byte, 0C, announces 12 data bytes for six registers, high byte first: 65 goes out
    // as 00 41.
    QByteArray reply = QByteArray::fromHex("01030C");
    for (quint16 value :
         {state.ozone, state.temperature, quint16(0), quint16(0), quint16(0), quint16(0)}) {
        reply += char(value >> 8);
        reply += char(value & 0xff);
    }
    appendCrc(reply);
    // Index 16 is the last of 3 + 12 + 2 bytes, so the fault touches the CRC and leaves the data
    // intact.
    if (state.badCrc)
        reply[16] = char(reply[16] ^ 0x5a);
    return reply;
}

QByteArray climateAnswer(const ClimateState &state)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fresh ";
    if (!state.withoutVal)
        xml += "val=\"" + state.val.toUtf8() + "\" ";
    xml += "val2=\"" + state.val2.toUtf8() + "\" val3=\"" + state.val3.toUtf8() + "\"/>\n";
    return xml;
}
