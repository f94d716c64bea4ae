#include "service/come_go_log.h"

#include "service/come_go_event.h"
#include "service/veridane_srv.h"

namespace {

const QString closeOpenRows =
    QStringLiteral("UPDATE LOGGING_SENSOR SET GEHT = ? WHERE VERIDANE_ID = ? AND EINGANG_ID = ? "
                   "AND TYP = ? AND KOMMT IS NOT NULL AND GEHT IS NULL");

} // namespace

void ComeGoLog::write(fb::Database &database, int deviceKey, int input, bool come, int type)
{
    fb::Transaction tr = database.begin();
    const QDateTime now = QDateTime::currentDateTime();
    if (come) {
        if (type == come_go::deviceOffline)
            tr.execute(QStringLiteral("UPDATE LOGGING_SENSOR SET GEHT = ? WHERE VERIDANE_ID = ? "
                                      "AND EINGANG_ID > 0 AND KOMMT IS NOT NULL AND GEHT IS NULL"),
                       {now, deviceKey});
        tr.execute(closeOpenRows, {now, deviceKey, input, type});
        tr.execute(
            QStringLiteral("INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, TYP, KOMMT) "
                           "VALUES (?, ?, ?, ?)"),
            {deviceKey, input, type, comeTime(deviceKey, input, type)});
    } else {
        tr.execute(closeOpenRows, {now, deviceKey, input, type});
    }
    tr.commit();
}

QDateTime ComeGoLog::comeTime(int deviceKey, int input, int type)
{
    QDateTime at = QDateTime::currentDateTime();
    QDateTime &last = lastCome_[{deviceKey, input, type}];
    if (last.isValid() && at <= last)
        at = last.addMSecs(1);
    last = at;
    return at;
}

void TVeriDane_Srv::LoggingSensor(int deviceKey, int input, bool come, int type)
{
    WriteMsg(QStringLiteral("LoggingSensor: AID=%1, EID=%2, Typ=%3, Mode=%4")
                 .arg(deviceKey)
                 .arg(input)
                 .arg(type)
                 .arg(come ? QStringLiteral("True") : QStringLiteral("False")));
    if (deviceKey <= 0)
        return;
    try {
        if (!fdConnection_ || databaseFile_.isEmpty())
            throw fb::Error(QStringLiteral("no database"));
        comeGoLog_.write(*fdConnection_, deviceKey, input, come, type);
    } catch (const fb::Error &e) {
        WriteMsg(QStringLiteral("LoggingSensor: AID=%1, EID=%2, Typ=%3 not written: %4")
                     .arg(deviceKey)
                     .arg(input)
                     .arg(type)
                     .arg(e.message()));
    }
}
