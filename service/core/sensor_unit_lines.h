#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The sensor units speak no controller protocol: their answers become display lines of the
// controllers' form, which the service then evaluates like any controller's.

namespace sensor_units {

// The date line that follows every answer.
QString dateLine(const QDateTime &now);

// Climate unit: the address of its "fresh.xml" from the device's IP_ADRESSE (host, host:port,
// or an http/https address); nothing for any other scheme or an unusable address.
std::optional<QUrl> climateUrl(const QString &address);
// The lines of val, val2 and val3, each searched in what the one before left; a missing or
// unreadable value skips its own line. The date line is not among them.
QStringList climateLines(const QString &answer);

// Ozone sensor, Modbus RTU: read 6 holding registers from 0 of slave 1.
QByteArray ozoneRequest();
quint16 crc16Modbus(QByteArrayView bytes);
// The two bytes after the first `count` bytes hold their CRC, low byte first.
bool CheckCrc16(QByteArrayView bytes, quint8 count);
bool CheckCrc16Chars(const QString &text, quint8 count);

inline constexpr qsizetype ozoneReplyLength = 17;

// The two input lines of a reply over TCP (the bytes of one poll).
QStringList ozoneTcpLines(QByteArrayView reply);
// Whether a TCP reply carries values under a right CRC, as ozoneTcpLines reads it.
bool ozoneTcpReplyValid(QByteArrayView reply);
// The two input lines of a 17-character reply over a serial line.
QStringList ozoneSerialLines(const QString &reply);
// What a serial buffer holds once a reply is due: the last 17 characters when they form a
// valid reply, else nothing (the caller empties the buffer).
std::optional<QString> lastValidSerialReply(const QString &buffer);

} // namespace sensor_units
