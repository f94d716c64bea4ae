/*
 * Makes display lines out of the answers of a climate unit and an ozone sensor. The climate path
 * builds a URL and searches the answer for attributes; the ozone path builds a request, checks the
 * reply's CRC and scales two registers. The lines keep "(" at index 3 and ")" at index 7, because
 * classifyDisplayLine knows an input line by them.
 */
#include "service/core/sensor_unit_lines.h"

#include <QLocale>
#include <cmath>

namespace sensor_units {

namespace {

QString number(double value, int decimals, int width)
{
    // The width is a minimum: shorter numbers are padded with blanks on the left, longer ones are
    // not cut.
    return QStringLiteral("%1").arg(value, width, 'f', decimals);
}

quint16 registerAt(QByteArrayView bytes, qsizetype at)
{
    // High byte first: 0x01 0xF4 gives 500. The quint8 casts keep bytes from 0x80 up from being
    // sign-extended.
    return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
}

QByteArray latin1(const QString &text)
{
    return text.toLatin1();
}

} // namespace

QString dateLine(const QDateTime &now)
{
    // The fixed middle part is eight characters long, which puts the day at index 14 and the month
    // at 17, where readDisplayClock looks for them.
    return QStringLiteral("E") + now.toString(QStringLiteral("HH:mm")) +
           QStringLiteral("    Mi, ") + now.toString(QStringLiteral("dd.MM."));
}

std::optional<QUrl> climateUrl(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype scheme = trimmed.indexOf(QLatin1String("://"));
    QUrl url;
    if (scheme >= 0) {
        const QString name = trimmed.left(scheme).toLower();
        if (name != QLatin1String("http") && name != QLatin1String("https"))
            return std::nullopt;
        url = QUrl(trimmed, QUrl::StrictMode);
    } else {
        // The scheme is put in front before parsing, since in "host:8080" the host could otherwise
        // be taken for a scheme.
        url = QUrl(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
    }
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    // Any path in the address is replaced, not extended.
    url.setPath(QStringLiteral("/fresh.xml"));
    return url;
}

QStringList climateLines(const QString &answer)
{
    struct Value
    {
        const char *name;
        const char *format; // the line around the number
        int decimals;
    };
    static const Value values[] = {
        {"val", "E1 (Te ) %1   \u00b0C", 1},
        {"val2", "E2 (Fe ) %1   %", 1},
        {"val3", "E3 (Ta ) %1   \u00b0C", 1},
    };
    QStringList lines;
    QString rest = answer;
    for (const Value &v : values) {
        const QString opener = QString::fromLatin1(v.name) + QStringLiteral("=\"");
        // The attribute name stands alone: "val=" must not match the end of "xval=".
        qsizetype at = -1;
        // Ends on -1 (not found) and also on 0: a match at the very start has no character before
        // it to check and counts as found.
        for (qsizetype from = 0; (at = rest.indexOf(opener, from)) > 0; from = at + 1) {
            const QChar before = rest.at(at - 1);
            if (!before.isLetterOrNumber() && before != QLatin1Char('_'))
                break;
        }
        if (at < 0)
            continue;
        // Everything up to the opening quote is dropped even if the number then proves unreadable,
        // so the values are found only in the order of the table.
        rest.remove(0, at + opener.size());
        const qsizetype end = rest.indexOf(QLatin1Char('"'));
        bool ok = false;
        // Without a closing quote the text is empty, the conversion fails and the line is skipped.
        const double value = QLocale::c().toDouble(end < 0 ? QString() : rest.left(end), &ok);
        // "inf" and "nan" read as numbers, but they are no reading the evaluation can take.
        if (ok && std::isfinite(value))
            lines << QString::fromUtf8(v.format).arg(number(value, v.decimals, 2));
    }
    return lines;
}

QByteArray ozoneRequest()
{
    QByteArray request = QByteArray::fromHex("010300000006");
    const quint16 crc = crc16Modbus(request);
    request += char(crc & 0xff);
    request += char(crc >> 8);
    return request;
}

quint16 crc16Modbus(QByteArrayView bytes)
{
    // CRC-16/MODBUS: start value 0xffff, bits taken lowest first with the reflected polynomial
    // 0xa001.
    quint16 crc = 0xffff;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
    }
    return crc;
}

bool CheckCrc16(QByteArrayView bytes, quint8 count)
{
    // Two bytes beyond `count` are read below, so they must be there too.
    if (bytes.size() < qsizetype(count) + 2)
        return false;
    const quint16 crc = crc16Modbus(bytes.first(count));
    return quint8(bytes[count]) == (crc & 0xff) && quint8(bytes[count + 1]) == (crc >> 8);
}

bool CheckCrc16Chars(const QString &text, quint8 count)
{
    // Works only while each character of the text carries one byte of the reply.
    return CheckCrc16(latin1(text), count);
}

bool ozoneTcpReplyValid(QByteArrayView reply)
{
    const qsizetype n = reply.size();
    // A reply of 17 bytes ends with its CRC. At any other length two more bytes are taken to
    // follow the CRC: with 19 bytes the count is again 15 and the CRC stands at 15 and 16.
    const qsizetype c = n == ozoneReplyLength ? 2 : 4;
    // A count beyond 255 wraps as an 8-bit number would.
    return n > c && n - c <= 255 && n >= 7 && CheckCrc16(reply, quint8(n - c));
}

QStringList ozoneTcpLines(QByteArrayView reply)
{
    const qsizetype n = reply.size();
    const qsizetype c = n == ozoneReplyLength ? 2 : 4;
    // The words "len" and "crc" stand in the value field and hold no number characters, so a
    // failed poll still gives two input lines but no number.
    if (n <= c)
        return {QStringLiteral("E1 (O3 ) len       "), QStringLiteral("E2 (Te ) len       ")};
    if (!ozoneTcpReplyValid(reply))
        return {QStringLiteral("E1 (O3 ) crc       "), QStringLiteral("E2 (Te ) crc       ")};
    // Registers start at byte 3, behind slave, function and byte count. A first register of 500
    // prints as "0.5", a second of 2150 as "21.50".
    return {QStringLiteral("E1 (O3 ) %1  ").arg(number(registerAt(reply, 3) / 1000.0, 3, 1)),
            QStringLiteral("E2 (Te ) %1  \u00b0C").arg(number(registerAt(reply, 5) / 100.0, 2, 2))};
}

QStringList ozoneSerialLines(const QString &reply)
{
    const QByteArray bytes = latin1(reply);
    // Stricter than the TCP path: exactly 17 characters, with the CRC over the first 15.
    if (bytes.size() != ozoneReplyLength || !CheckCrc16(bytes, 15))
        return {QStringLiteral("E1 (O3 )           "), QStringLiteral("E2 (Te )           ")};
    return {
        QStringLiteral("E1 (O3 ) %1   ").arg(number(registerAt(bytes, 3) / 1000.0, 1, 2)),
        QStringLiteral("E2 (Te ) %1   \u00b0C").arg(number(registerAt(bytes, 5) / 100.0, 1, 2))};
}

std::optional<QString> lastValidSerialReply(const QString &buffer)
{
    if (buffer.size() < ozoneReplyLength)
        return std::nullopt;
    // Characters ahead of the reply are dropped; a reply with anything behind it fails the CRC
    // check.
    const QString last = buffer.right(ozoneReplyLength);
    if (CheckCrc16Chars(last, 15))
        return last;
    return std::nullopt;
}

} // namespace sensor_units
