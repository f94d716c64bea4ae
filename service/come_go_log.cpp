/*
 * Gives each come or go a time that keeps its row in order, then stores it. stamp() works on the
 * times remembered in memory, while write() uses only the row and the transaction, so a late or
 * repeated write keeps the original time.
 */
#include "service/come_go_log.h"

#include "platform/firebird/transaction.h"
#include "service/core/come_go_event.h"

#include <algorithm>

ComeGoRow ComeGoLog::stamp(int deviceKey, int input, bool come, int type, const QDateTime &now)
{
    QDateTime at = now;
    QDateTime &latest = latestOfDevice_[deviceKey];
    if (come && type == come_go::deviceOffline && latest.isValid())
        at = std::max(at, latest); // it ends every input row of the device
    QDateTime &last = lastCome_[{deviceKey, input, type}];
    // After a come at 10:00:00.000, a second one in the same millisecond gets 10:00:00.001, and a
    // go stamped 09:59:59 gets 10:00:00.000.
    if (last.isValid()) {
        if (come && at <= last)
            at = last.addMSecs(1);
        else if (!come && at < last)
            at = last;
    }
    if (come)
        last = at;
    if (!latest.isValid() || latest < at)
        latest = at;
    return {deviceKey, input, come, type, at};
}

void ComeGoLog::write(fb::Transaction &tr, const ComeGoRow &row)
{
    // Input 0, the device's own row, is left to the next statement.
    if (row.come && row.type == come_go::deviceOffline)
        tr.execute(QStringLiteral("UPDATE LOGGING_SENSOR SET GEHT = ? WHERE VERIDANE_ID = ? AND "
                                  "EINGANG_ID > 0 AND KOMMT <= ? AND GEHT IS NULL"),
                   {row.at, row.deviceKey, row.at});
    // A come ends the open row before it and opens its own; a go ends the open row.
    tr.execute(row.come ? QStringLiteral("UPDATE LOGGING_SENSOR SET GEHT = ? WHERE VERIDANE_ID = ? "
                                         "AND EINGANG_ID = ? AND TYP = ? AND KOMMT < ? AND GEHT "
                                         "IS NULL")
                        : QStringLiteral("UPDATE LOGGING_SENSOR SET GEHT = ? WHERE VERIDANE_ID = ? "
                                         "AND EINGANG_ID = ? AND TYP = ? AND KOMMT <= ? AND GEHT "
                                         "IS NULL"),
               {row.at, row.deviceKey, row.input, row.type, row.at});
    // On a repeated write, MATCHING finds the row already there instead of adding another.
    if (row.come)
        tr.execute(QStringLiteral("UPDATE OR INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, "
                                  "TYP, KOMMT) VALUES (?, ?, ?, ?) MATCHING (VERIDANE_ID, "
                                  "EINGANG_ID, TYP, KOMMT)"),
                   {row.deviceKey, row.input, row.type, row.at});
}
