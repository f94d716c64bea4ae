/*
 * Turns the database's device, input and option rows into the records the service works with.
 * readConfiguration collects the rows through one transaction; deviceRecordFor and applyInputRows
 * then build a record from them without touching the database. The two problem functions return a
 * text instead of throwing, and linkKindOf decides which link a row's columns describe.
 */
#include "service/device_configuration.h"

using fb::boolOf;
using fb::doubleOf;
using fb::intOf;
using fb::textOf;

LinkKind linkKindOf(const DeviceRow &row)
{
    // Comes first: a climate unit gets no link even when its row names a COMPORT or an address.
    // For the others a nonzero COMPORT wins over IP_ADRESSE.
    if (row.GERAETE_TYP == climateSensorUnit)
        return LinkKind::None;
    return row.COMPORT != 0 ? LinkKind::Serial : LinkKind::Tcp;
}

QList<DeviceRow> readActiveDevices(fb::Transaction &transaction)
{
    QList<DeviceRow> devices;
    // The columns are read by index below, so a change to their order here must be made there too.
    const fb::Rows rows = transaction.query(QStringLiteral(
        "SELECT VERIDANE_ID, BEZEICHNUNG, COMPORT, IP_ADRESSE, PORT, UPDATE_INTERVAL, "
        "GERAETE_TYP FROM VERIDANE WHERE AKTIV = TRUE ORDER BY VERIDANE_ID"));
    for (const fb::Row &r : rows) {
        DeviceRow row;
        row.VERIDANE_ID = intOf(r[0]);
        row.BEZEICHNUNG = textOf(r[1]);
        row.COMPORT = intOf(r[2]);
        row.IP_ADRESSE = textOf(r[3]);
        row.PORT = intOf(r[4]);
        row.UPDATE_INTERVAL = intOf(r[5]);
        row.GERAETE_TYP = intOf(r[6]);
        devices.append(row);
    }
    return devices;
}

QString deviceRowProblem(const DeviceRow &row)
{
    if (row.COMPORT < 0)
        return QStringLiteral("COMPORT %1 is not a port number").arg(row.COMPORT);
    if (row.UPDATE_INTERVAL < 0)
        return QStringLiteral("UPDATE_INTERVAL %1 is negative").arg(row.UPDATE_INTERVAL);
    // 2147483 s make 2147483000 ms, which still fits a 32-bit int; one second more would overflow
    // it.
    if (row.UPDATE_INTERVAL > maxUpdateIntervalSeconds)
        return QStringLiteral("UPDATE_INTERVAL %1 is above %2 seconds")
            .arg(row.UPDATE_INTERVAL)
            .arg(maxUpdateIntervalSeconds);
    return {};
}

QString deviceLinkProblem(const DeviceRow &row)
{
    // PORT matters to a TCP link alone. 0, which a NULL column reads as, is not reported.
    if (linkKindOf(row) == LinkKind::Tcp && (row.PORT < 0 || row.PORT > 65535))
        return QStringLiteral("PORT %1 is not a port number").arg(row.PORT);
    return {};
}

service::RVeridane deviceRecordFor(const DeviceRow &row, int position, const QString &offlineWord,
                                   const QString &okWord)
{
    service::RVeridane d;
    d.ID = position;
    d.VeridaneID = row.VERIDANE_ID;
    d.VeridaneName = row.BEZEICHNUNG;
    d.State = offlineWord;
    d.AlarmWarnung = okWord;
    d.DeviceTyp = row.GERAETE_TYP;
    if (row.GERAETE_TYP == climateSensorUnit)
        d.VeridaneVersion = QStringLiteral("Corvik");
    else if (row.GERAETE_TYP == ozoneSensorUnit)
        d.VeridaneVersion = QStringLiteral("Ozon");
    else
        d.VeridaneVersion = QString();
    // Milliseconds between the two letters of a command; SendDeviceCommand adds its margin of 20,
    // giving 520 on a serial link and 220 on TCP.
    d.SendTimeout = linkKindOf(row) == LinkKind::Serial ? 500 : 200;
    return d;
}

ConfigurationRows readConfiguration(fb::Transaction &transaction)
{
    ConfigurationRows out;
    out.devices = readActiveDevices(transaction);
    fb::Statement inputs = transaction.prepare(
        QStringLiteral("SELECT EINGANG_ID, AKTIV, BEZEICHNUNG, MASSEINHEIT, FARBE, ALARM_HL, "
                       "ALARM_LL, HYSTERESE, WARNUNG_HL, WARNUNG_LL, WARNUNG_HYST, SKALA_LINKS, "
                       "NACHKOMMASTELLEN, EXPORT_EMONCMS FROM VERIDANE_EINSTELLUNGEN "
                       "WHERE VERIDANE_ID = ? AND AKTIV = TRUE ORDER BY EINGANG_ID"));
    // The statement is prepared once and run per device. A device without active inputs still gets
    // an entry, with no rows.
    for (const DeviceRow &device : out.devices)
        out.inputs.insert(device.VERIDANE_ID, inputs.query(transaction, {device.VERIDANE_ID}));
    out.options = transaction.query(
        QStringLiteral("SELECT ID, PROPERTY_VALUE FROM PROGRAMM_PROPERTY ORDER BY ID"));
    return out;
}

void applyInputRows(const fb::Rows &rows, service::RVeridane &device,
                    const std::function<void(const QString &)> &report)
{
    for (const fb::Row &r : rows) {
        const int number = intOf(r[0]);
        // Checked before it becomes an index: 1..8 map to 0..7, and a NULL number reads as 0 and
        // is skipped.
        if (number < 1 || number > service::InputCount) {
            report(QStringLiteral("input number %1 is outside 1..8").arg(number));
            continue;
        }
        // Reset first, so nothing of an earlier load survives in this input; of two rows with the
        // same number the later one wins. Inputs without a row are left untouched.
        service::RInputs &in = device.Inputs[size_t(number - 1)];
        in = service::RInputs{};
        in.Active = boolOf(r[1]);
        in.Remark = textOf(r[2]);
        in.Units = textOf(r[3]);
        in.GraphicColor = intOf(r[4]);
        in.Status = in.Active ? QStringLiteral("x") : QStringLiteral(" ");
        in.Alarm = 0;
        in.Warnung = 0;
        // The indices follow the SELECT in readConfiguration: the alarm limits go to HiHi and
        // LoLo, the warning limits to Hi and Lo.
        in.HiHi = doubleOf(r[5]);
        in.LoLo = doubleOf(r[6]);
        in.Hysterese = doubleOf(r[7]);
        in.Hi = doubleOf(r[8]);
        in.Lo = doubleOf(r[9]);
        in.Warnung_Hysterese = doubleOf(r[10]);
        in.LeftAxis = boolOf(r[11]);
        in.Decimal = intOf(r[12]);
        in.Export_emoncms = boolOf(r[13]);
    }
}
