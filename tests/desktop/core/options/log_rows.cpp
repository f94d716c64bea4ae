/*
 * Writes test rows into the fixture's database and counts them. The writers hand their SQL and
 * parameters to run(), which executes them in a transaction of its own and commits, so the model
 * under test and other attachments can see them. count() opens a new attachment and therefore
 * misses what a model has changed but not yet committed.
 */
#include "log_rows.h"

namespace testing_support {

void LogRows::run(const QString &sql, const QVariantList &params)
{
    fb::Transaction tr = fixture.database().begin();
    tr.execute(sql, params);
    tr.commit();
}

void LogRows::addDevice(int id, const QString &name)
{
    // Adds no input rows itself, yet renameInput() can update one right afterwards: the database
    // creates them along with the device.
    run(QStringLiteral(
            "INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
            "IP_ADRESSE, PORT, GERAETE_TYP) VALUES (?, TRUE, ?, 0, '127.0.0.1', 4001, 0)"),
        {id, name});
}

void LogRows::renameInput(int device, int input, const QString &name)
{
    run(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET BEZEICHNUNG = ? "
                       "WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
        {name, device, input});
}

void LogRows::dropInput(int device, int input)
{
    run(QStringLiteral("DELETE FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = ? AND "
                       "EINGANG_ID = ?"),
        {device, input});
}

void LogRows::addLogging(int id, const QDateTime &when, const QString &message)
{
    run(QStringLiteral("INSERT INTO LOGGING (ID, COMPUTER, DATUM_ZEIT, MELDUNG) "
                       "VALUES (?, 'PC1', ?, ?)"),
        {id, when, message});
}

void LogRows::addValue(int device, const QDateTime &when, double input1, const QString &text1)
{
    run(QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1, TEXT1) "
                       "VALUES (?, ?, ?, ?)"),
        {device, when, input1, text1.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(text1)});
}

void LogRows::addSensorEvent(int device, int input, int type, const QDateTime &comes,
                             const QDateTime &goes)
{
    // Without a valid end time GEHT becomes NULL, which marks an event that is still open.
    run(QStringLiteral("INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, TYP, KOMMT, GEHT) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {device, input, type, comes,
         goes.isValid() ? QVariant(goes) : QVariant::fromValue(nullptr)});
}

int LogRows::count(const QString &table)
{
    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    // SQL takes no parameter in place of a table name, so the name is joined into the text.
    return tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

QDateTime at(int month, int day, int hour, int minute, int second)
{
    // One fixed year, so month, day and time alone decide the order.
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
}

} // namespace testing_support
