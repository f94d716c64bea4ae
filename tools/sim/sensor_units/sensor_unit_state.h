#pragma once

#include <QByteArray>
#include <QString>

// What the simulated sensor units report, and the faults a test asks for.
struct ClimateState
{
    QString val = QStringLiteral("21.5");
    QString val2 = QStringLiteral("45.0");
    QString val3 = QStringLiteral("19.25");
    bool withoutVal = false; // the answer lacks the attribute val
    bool answering = true;   // off: connections are closed unanswered
};

struct OzoneState
{
    quint16 ozone = 65;         // ppm x 1000
    quint16 temperature = 2400; // degrees x 100
    bool badCrc = false;
    int splitAfter = 0;     // write the reply in two parts, the second 30 ms later
    bool strayByte = false; // one byte in front of the next reply
    bool answering = true;  // off: requests stay unanswered, the link stays
};

// The device side of Modbus RTU: CRC-16 (start FFFF, reflected polynomial A001, low byte first).
quint16 modbusCrc(QByteArrayView bytes);
// The request for 6 holding registers from 0 of slave 1, with its CRC.
bool isRegisterRequest(QByteArrayView bytes);
// The 17-byte reply with the two measured registers and four zero registers.
QByteArray registerReply(const OzoneState &state);

// The climate unit's "fresh.xml".
QByteArray climateAnswer(const ClimateState &state);
