/*
 * Reads the active devices, their inputs and the program options from the database and derives the
 * menus from them. LoadDevices turns each device row into a record, fills its inputs and then adds
 * it to the list; the options follow after the last device. Exceptions end the reading and land in
 * the result, while menus, controller count and message are still built from whatever the list
 * holds.
 */
#include "desktop/core/devices/device_load.h"

#include "db/program_options.h"
#include "desktop/core/devices/device_commands.h"
#include "desktop/core/dispatch/state_words.h"
#include "shared/variant_text.h"

#include <QCoreApplication>
#include <limits>
#include <stdexcept>

namespace desktop {

namespace {

// The texts of this file, under one context that lupdate can see.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(desktop::LoadDevices)
};

using fb::boolOf;
using fb::doubleOf;
using fb::intOf;
using fb::textOf;

// The indexes follow the column order of deviceQuery, so the SELECT list and this function must
// change together.
DeviceRow deviceRowOf(const fb::Row &r)
{
    DeviceRow row;
    row.VERIDANE_ID = intOf(r.value(0));
    row.BEZEICHNUNG = textOf(r.value(1));
    row.COMPORT = intOf(r.value(2));
    row.IP_ADRESSE = textOf(r.value(3));
    row.PORT = intOf(r.value(4));
    // A null picture stays a null QByteArray, which deviceRecordFor recognises by isNull() and
    // leaves the record's picture unset.
    row.IMAGE = fb::isNull(r.value(5)) ? QByteArray() : r.value(5).toByteArray();
    row.GERAETE_TYP = intOf(r.value(6));
    return row;
}

// Reads the columns by their place in inputQuery, 0 to 13; a column inserted there shifts each
// index after it.
InputRow inputRowOf(const fb::Row &r)
{
    InputRow row;
    row.EINGANG_ID = intOf(r.value(0));
    row.AKTIV = boolOf(r.value(1));
    row.BEZEICHNUNG = textOf(r.value(2));
    row.MASSEINHEIT = textOf(r.value(3));
    row.FARBE = intOf(r.value(4));
    row.ALARM_HL = doubleOf(r.value(5));
    row.ALARM_LL = doubleOf(r.value(6));
    row.HYSTERESE = doubleOf(r.value(7));
    row.WARNUNG_HL = doubleOf(r.value(8));
    row.WARNUNG_LL = doubleOf(r.value(9));
    row.WARNUNG_HYST = doubleOf(r.value(10));
    row.SKALA_LINKS = boolOf(r.value(11));
    row.NACHKOMMASTELLEN = intOf(r.value(12));
    row.EXPORT_EMONCMS = boolOf(r.value(13));
    return row;
}

// The sort order decides the list positions: starting from an empty list, active devices with the
// IDs 2, 5 and 9 get the positions 0, 1 and 2.
const QString deviceQuery =
    QStringLiteral("SELECT VERIDANE_ID, BEZEICHNUNG, COMPORT, IP_ADRESSE, PORT, IMAGE, GERAETE_TYP "
                   "FROM VERIDANE WHERE AKTIV = TRUE ORDER BY VERIDANE_ID");
const QString inputQuery = QStringLiteral(
    "SELECT EINGANG_ID, AKTIV, BEZEICHNUNG, MASSEINHEIT, FARBE, ALARM_HL, ALARM_LL, HYSTERESE, "
    "WARNUNG_HL, WARNUNG_LL, WARNUNG_HYST, SKALA_LINKS, NACHKOMMASTELLEN, EXPORT_EMONCMS "
    "FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = ? AND AKTIV = TRUE ORDER BY EINGANG_ID");
const QString optionQuery =
    QStringLiteral("SELECT ID, PROPERTY_VALUE FROM PROGRAMM_PROPERTY ORDER BY ID");

// The stored value of an option row in clear; nothing when a protected value cannot be revealed.
std::optional<QString> clearOptionValue(int id, const QString &stored, const SecretBox *secrets,
                                        const DebugSink &debug)
{
    // The stored text is returned unchanged when the option is not a protected one or when its
    // text is not in protected form.
    if (!db::isProtectedOption(db::OptionId(id)) || !SecretBox::isProtected(stored))
        return stored;
    try {
        // A missing box takes the same path as a failed reveal: one debug line with the option's
        // number and the reason, but not the stored value, and no result.
        if (!secrets)
            throw SecretError("no key to reveal it");
        return secrets->reveal(stored);
    } catch (const SecretError &e) {
        if (debug)
            debug(QStringLiteral("LoadDevices: option %1 not read: %2")
                      .arg(id)
                      .arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

// Returns the problems of rows that could not be read (never a credential's value).
QStringList readOptions(fb::Transaction &transaction, const SecretBox *secrets,
                        MainWindowOptions &options, const DebugSink &debug)
{
    QStringList problems;
    for (const fb::Row &row : transaction.query(optionQuery)) {
        const int id = intOf(row.value(0));
        // Skips foreign rows before any attempt to reveal their value.
        if (id < 1 || id > 10)
            continue;
        const std::optional<QString> value =
            clearOptionValue(id, textOf(row.value(1)), secrets, debug);
        // A value that could not be revealed keeps the option's old value and is not added to the
        // problems, so by itself it does not make the load fail.
        if (!value)
            continue;
        // A problem is collected and the loop goes on, so one bad row does not keep the later
        // options from being read.
        if (const auto problem = applyMainWindowOption(options, id, *value)) {
            problems << *problem;
            if (debug)
                debug(QStringLiteral("LoadDevices: option %1: %2").arg(id).arg(*problem));
        }
    }
    return problems;
}

// Devices as the menus see them, for the records of the list.
QList<MenuDevice> menuDevicesOf(const TVeridanesList<RVeridane> &list)
{
    QList<MenuDevice> devices;
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const RVeridane device = list[i];
        devices.append({int(i), device.VeridaneName.toText(), device.DeviceType});
    }
    return devices;
}

} // namespace

std::optional<QString> applyMainWindowOption(MainWindowOptions &options, int id,
                                             const QString &value)
{
    switch (id) {
    case 1:
        options.AktiveEMail = db::readsAsYesLeniently(value);
        break;
    case 2:
        options.EMail_Recipient = value;
        break;
    case 3:
        options.EMail_Sender = value;
        break;
    case 4:
        options.EMail_SMTP = value;
        break;
    case 5: {
        const std::optional<int> port = db::parseOptionInteger(value);
        // arg() with both texts replaces the two places in one pass, so a "%2" inside the stored
        // value is not mistaken for the port. With port 25 set and "abc" stored, 25 stays and the
        // text names both.
        if (!port)
            return Texts::tr("Der gespeicherte Wert \"%1\" der Einstellung 5 (E-Mail-Port) ist "
                             "keine ganze Zahl; der Port %2 bleibt.")
                .arg(value, QString::number(options.EMail_Port));
        options.EMail_Port = *port;
        break;
    }
    case 6:
        options.EMail_Username = value;
        break;
    case 7:
        options.EMail_Password = value;
        break;
    case 8:
        options.EMail_Auth = db::readsAsYesLeniently(value);
        break;
    case 9:
        options.bScrollMode = db::readsAsYesExactly(value);
        break;
    case 10:
        options.SkNa = value;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// ID is the place in the list, VeridaneID the database key. The third device loaded into an empty
// list with VERIDANE_ID 9 gets ID 2 and VeridaneID 9.
RVeridane deviceRecordFor(const DeviceRow &row, int position)
{
    RVeridane device;
    device.ID = position;
    device.VeridaneID = row.VERIDANE_ID;
    device.VeridaneName = row.BEZEICHNUNG;
    if (!row.IMAGE.isNull())
        device.VeridaneBild = row.IMAGE;
    device.DeviceType = row.GERAETE_TYP;
    device.State = StateWords::offline();
    device.AlarmWarnung = StateWords::ok();
    return device;
}

void applyInputRow(RVeridane &device, const InputRow &row)
{
    // Checked before the array is indexed. The exception ends the whole load in LoadDevices, not
    // just this input.
    if (row.EINGANG_ID < 1 || row.EINGANG_ID > InputCount)
        throw std::out_of_range(QStringLiteral("device %1: input number %2 is outside 1..%3")
                                    .arg(device.VeridaneID.integer().value_or(0))
                                    .arg(row.EINGANG_ID)
                                    .arg(InputCount)
                                    .toStdString());
    // Input numbers count from 1 and the array from 0: input 1 goes to index 0, input 8 to index
    // 7.
    RInputs &in = device.Inputs[size_t(row.EINGANG_ID - 1)];
    in.Active = row.AKTIV;
    in.Remark = row.BEZEICHNUNG;
    in.Units = row.MASSEINHEIT;
    in.GraphicColor = row.FARBE;
    // The live alarm and warning states start cleared. Mind the names: in.Alarm_HL is a state
    // flag, while the row's ALARM_HL is a limit and goes to in.HiHi; the warning limits go to
    // in.Hi and in.Lo in the same way.
    in.Alarm = 0;
    in.Warnung = 0;
    in.Alarm_HL = false;
    in.Alarm_LL = false;
    in.Warnung_HL = false;
    in.Warnung_LL = false;
    in.HiHi = row.ALARM_HL;
    in.LoLo = row.ALARM_LL;
    in.Alarm_Hysterese = row.HYSTERESE;
    in.Hi = row.WARNUNG_HL;
    in.Lo = row.WARNUNG_LL;
    in.Warnung_Hysterese = row.WARNUNG_HYST;
    in.LeftAxis = row.SKALA_LINKS;
    in.Decimal = row.NACHKOMMASTELLEN;
    in.Export_emoncms = row.EXPORT_EMONCMS;
}

LoadDevicesResult LoadDevices(fb::Database &database, const SecretBox *secrets,
                              TVeridanesList<RVeridane> &list, MainWindowOptions &options,
                              const DebugSink &debug)
{
    LoadDevicesResult result;
    // Remembered so that a database the caller already had open is left open at the end.
    const bool wasOpen = database.isOpen();
    try {
        database.open();
        fb::Transaction transaction =
            database.begin({fb::Isolation::ReadCommitted, /*readOnly=*/true});
        // Prepared once and run again for each device with its own VERIDANE_ID.
        fb::Statement inputs = transaction.prepare(inputQuery);
        for (const fb::Row &r : transaction.query(deviceQuery)) {
            const DeviceRow row = deviceRowOf(r);
            // The count before Add is the index the new record will get.
            RVeridane device = deviceRecordFor(row, int(list.Count()));
            for (const fb::Row &input : inputs.query(transaction, {row.VERIDANE_ID}))
                applyInputRow(device, inputRowOf(input));
            // Added only after its inputs are filled, so an exception among them leaves no
            // half-filled device in the list.
            list.Add(device);
        }
        const QStringList problems = readOptions(transaction, secrets, options, debug);
        transaction.commit();
        // Option problems fill the error text but leave unreadable false, since the devices were
        // read.
        result.error = problems.join(QLatin1Char('\n'));
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        // Only a database error sets this flag, which makes TDeviceReload keep the shown devices
        // and try again.
        result.unreadable = dynamic_cast<const fb::Error *>(&e) != nullptr;
        if (debug)
            debug(QStringLiteral("LoadDevices: %1").arg(result.error));
    }
    if (!wasOpen) {
        try {
            database.close();
        } catch (const std::exception &e) {
            // A failed close is only logged; it neither leaves the function nor replaces the
            // result of the read.
            if (debug)
                debug(QStringLiteral("LoadDevices: closing the database: %1")
                          .arg(QString::fromUtf8(e.what())));
        }
    }
    const QList<MenuDevice> devices = menuDevicesOf(list);
    result.menus = buildDeviceMenus(devices);
    // Type 0 is the same test buildDeviceMenus uses, so the count matches its entries per
    // controller.
    result.controllerCount = int(std::count_if(
        devices.cbegin(), devices.cend(), [](const MenuDevice &d) { return d.deviceType == 0; }));
    result.messages.append(checkPropertyMessage());
    return result;
}

QString ClearDevices(TVeridanesList<RVeridane> &list)
{
    list.Clear();
    return clearPropertyMessage();
}

} // namespace desktop
