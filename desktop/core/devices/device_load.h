#pragma once

#include "db/device_row.h"
#include "desktop/core/devices/device_menus.h"
#include "platform/firebird/database.h"
#include "platform/secrets/secret_box.h"
#include "shared/desktop_records.h"
#include "shared/veridanes_list.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Filling the desktop's device list from the database, and the program options the main window
// needs. The pure pieces (a record from its rows, an option from its text) are separate from the
// database walk, so they can be tried without a database.
namespace desktop {

// Rows 1 to 10 of PROGRAMM_PROPERTY as the main window keeps them. A missing or unreadable row
// leaves its field as it was.
struct MainWindowOptions
{
    bool AktiveEMail = false; // row 1, lenient yes/no
    QString EMail_Recipient;  // row 2
    QString EMail_Sender;     // row 3
    QString EMail_SMTP;       // row 4
    int EMail_Port = 0;       // row 5
    QString EMail_Username;   // row 6
    QString EMail_Password;   // row 7, in clear in memory only: never logged or shown
    bool EMail_Auth = false;  // row 8, lenient yes/no
    bool bScrollMode = false; // row 9, exactly "True"
    QString SkNa;             // row 10, skin name

    bool operator==(const MainWindowOptions &) const = default;
};

// Applies one option row; other rows are ignored. A value that cannot be read (row 5 not a
// decimal integer) keeps the old value and returns the user's text saying so (never the value
// of a credential row).
std::optional<QString> applyMainWindowOption(MainWindowOptions &options, int id,
                                             const QString &value);

using db::DeviceRow;

// An active row of VERIDANE_EINSTELLUNGEN.
struct InputRow
{
    int EINGANG_ID = 0;
    bool AKTIV = false;
    QString BEZEICHNUNG;
    QString MASSEINHEIT;
    qint32 FARBE = 0;
    double ALARM_HL = 0;
    double ALARM_LL = 0;
    double HYSTERESE = 0;
    double WARNUNG_HL = 0;
    double WARNUNG_LL = 0;
    double WARNUNG_HYST = 0;
    bool SKALA_LINKS = false;
    qint32 NACHKOMMASTELLEN = 0;
    bool EXPORT_EMONCMS = false;
};

// The record of a device loaded at the position: state "Offline", summary "OK" (the current
// language's words), every other live field empty.
RVeridane deviceRecordFor(const DeviceRow &row, int position);
// Fills input EINGANG_ID of the record; std::out_of_range for a number outside 1..8.
void applyInputRow(RVeridane &device, const InputRow &row);

// What LoadDevices leaves for the main window.
struct LoadDevicesResult
{
    DeviceMenus menus;
    int controllerCount = 0;
    // Empty on success. Otherwise the error that ended the load (database, input number); the
    // list then holds the devices added before it and the menus the entries built so far. An
    // option row that cannot be read (row 5 not a number) is an error too, but every device and
    // every other option is read.
    QString error;
    // The database could not be read (lost, refused): the list holds what was read before.
    bool unreadable = false;
    // Messages the caller sends, in order, whether or not the load succeeded: the service is
    // told to read its devices and options again ("-1,CheckProperty,;").
    QStringList messages;

    bool ok() const { return error.isEmpty(); }
};

using DebugSink = std::function<void(const QString &)>;

// Appends every active device with its active inputs to the list (callers start from an empty
// list), in ascending VERIDANE_ID, and reads rows 1 to 10 of PROGRAMM_PROPERTY into the options.
// Opens the database, reads in one read-only transaction and closes it again. Never throws: a
// failure is in the result. The list's Modified flag is left for RefreshDataSourcesIfModified.
// secrets reveals the protected password row; without it a protected row keeps the old value.
LoadDevicesResult LoadDevices(fb::Database &database, const SecretBox *secrets,
                              TVeridanesList<RVeridane> &list, MainWindowOptions &options,
                              const DebugSink &debug);

// Empties the list; returns the message the caller sends: "-1,ClearProperty,;".
QString ClearDevices(TVeridanesList<RVeridane> &list);

} // namespace desktop
