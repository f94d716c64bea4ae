#pragma once

#include "platform/firebird/database.h"

#include <QDateTime>
#include <map>
#include <tuple>

// Writes the come and go rows of LOGGING_SENSOR. A row is open (GEHT null) from its come until
// the go of the same device, input and type, a new come of them, or the device going offline
// (type 0 come), which ends every open input row of the device.
class ComeGoLog
{
public:
    // One come or go in its own transaction; on a database failure the transaction is rolled
    // back and fb::Error is thrown.
    void write(fb::Database &database, int deviceKey, int input, bool come, int type);

private:
    // A come never takes the come time of an earlier row of the same device, input and type,
    // which would break the table's key when two come within the same millisecond.
    QDateTime comeTime(int deviceKey, int input, int type);

    std::map<std::tuple<int, int, int>, QDateTime> lastCome_;
};
