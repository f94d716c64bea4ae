/*
 * Puts a fixed pair of simulated controllers into a database, with one commit at the end, so that
 * a failure half way does not leave just one of them. Each is looked up by name: a missing one is
 * inserted and its inputs set up, a present one only lends its id. The network port is written
 * last for new and old rows alike, which is why the insert can leave it at 0.
 */
#include "db/demo_devices.h"

#include <QStringList>

namespace db {

namespace {

// The tables below fill this by position, so the field order matters: high, low, hysteresis for
// the alarm, then the same for the warning. The warning band lies inside the alarm band;
// temperature warns at 27 and alarms at 28.
struct DemoInput
{
    int number;
    const char *label;
    const char *unit;
    double alarmHigh, alarmLow, hysteresis;
    double warningHigh, warningLow, warningHysteresis;
    int decimals;
};

// A comPort of 0 marks the network device, which gets an IP address and later a port; other
// numbers mean a serial port.
struct DemoDevice
{
    const char *name;
    int comPort;
    QList<DemoInput> inputs;
};

// What scripts/demo lets the two simulators show.
const DemoDevice tcpDevice{"Demo TCP",
                           0,
                           {{1, "Temperatur", "\u00b0C", 28, 22, 0.5, 27, 23, 0.3, 1},
                            {2, "pH-Wert", "pH", 8.5, 6.5, 0.1, 8.2, 6.8, 0.05, 2},
                            {3, "Redox", "mV", 450, 250, 10, 420, 280, 5, 0}}};
const DemoDevice serialDevice{"Demo COM3",
                              3,
                              {{1, "Temperatur", "\u00b0C", 28, 22, 0.5, 27, 23, 0.3, 1},
                               {2, "Leitwert", "\u00b5S", 800, 300, 20, 700, 400, 10, 0}}};

// Gives a null value when no row has the name, which addDemoDevices takes as missing.
QVariant deviceId(fb::Transaction &transaction, const DemoDevice &device)
{
    return transaction.queryValue(
        QStringLiteral("SELECT VERIDANE_ID FROM VERIDANE WHERE BEZEICHNUNG = ?"),
        {QString::fromUtf8(device.name)});
}

// The insert trigger creates the eight inputs, all inactive; the demo's are switched on.
int insertDevice(fb::Transaction &transaction, const DemoDevice &device)
{
    // One above the highest id, or 1 in an empty table: after 7 comes 8.
    const int id =
        transaction
            .queryValue(QStringLiteral("SELECT COALESCE(MAX(VERIDANE_ID), 0) + 1 FROM VERIDANE"))
            .toInt();
    transaction.execute(
        QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                       "IP_ADRESSE, PORT, UPDATE_INTERVAL, GERAETE_TYP) "
                       "VALUES (?, TRUE, ?, ?, ?, 0, 60, 0)"),
        {id, QString::fromUtf8(device.name), device.comPort,
         device.comPort == 0 ? QStringLiteral("127.0.0.1") : QString()});
    // These updates need the rows the trigger made. An UPDATE that matches no row is not an error
    // in SQL, so an absent input would go unnoticed here.
    for (const DemoInput &input : device.inputs) {
        transaction.execute(
            QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET AKTIV = TRUE, BEZEICHNUNG = ?, "
                           "MASSEINHEIT = ?, ALARM_HL = ?, ALARM_LL = ?, HYSTERESE = ?, "
                           "WARNUNG_HL = ?, WARNUNG_LL = ?, WARNUNG_HYST = ?, "
                           "NACHKOMMASTELLEN = ? WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
            {QString::fromUtf8(input.label), QString::fromUtf8(input.unit), input.alarmHigh,
             input.alarmLow, input.hysteresis, input.warningHigh, input.warningLow,
             input.warningHysteresis, input.decimals, id, input.number});
    }
    return id;
}

} // namespace

QString addDemoDevices(fb::Database &database, int tcpPort)
{
    fb::Transaction transaction = database.begin();
    QStringList done;
    for (const DemoDevice *device : {&tcpDevice, &serialDevice}) {
        const QVariant existing = deviceId(transaction, *device);
        const bool missing = fb::isNull(existing);
        const int id = missing ? insertDevice(transaction, *device) : existing.toInt();
        done.append(QStringLiteral("%1 (id %2, %3)")
                        .arg(QString::fromUtf8(device->name))
                        .arg(id)
                        .arg(missing ? QStringLiteral("added") : QStringLiteral("kept")));
        // A device inserted just above still has port 0 until this runs.
        if (device->comPort == 0) {
            transaction.execute(
                QStringLiteral("UPDATE VERIDANE SET PORT = ? WHERE VERIDANE_ID = ?"),
                {tcpPort, id});
        }
    }
    transaction.commit();
    return QStringLiteral("demo devices: ") + done.join(QStringLiteral(", "));
}

} // namespace db
