#pragma once

#include <QDateTime>
#include <map>
#include <tuple>

namespace fb {
class Transaction;
}

// One come or go of LOGGING_SENSOR with the time it happened.
struct ComeGoRow
{
    int deviceKey = 0;
    int input = 0;
    bool come = false;
    int type = 0;
    QDateTime at;

    bool operator==(const ComeGoRow &) const = default;
};

// The come and go rows of LOGGING_SENSOR. A row is open (GEHT null) from its come until the go
// of the same device, input and type, a new come of them, or the device going offline (type 0
// come), which ends every open input row of the device. The time of each event is taken when it
// happens; the row may be written much later.
class ComeGoLog
{
public:
    // The row for an event at `now`. A come never takes the come time of an earlier row of the
    // same device, input and type (the table's key), and no event is dated before an earlier
    // come it has to end.
    ComeGoRow stamp(int deviceKey, int input, bool come, int type, const QDateTime &now);

    // Writes the row. Each statement touches only rows that came before the event, so writing
    // it a second time (when the answer to the first attempt was lost) changes nothing.
    static void write(fb::Transaction &transaction, const ComeGoRow &row);

private:
    std::map<std::tuple<int, int, int>, QDateTime> lastCome_;
    std::map<int, QDateTime> latestOfDevice_;
};
