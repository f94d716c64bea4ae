#pragma once

#include <QByteArray>
#include <QString>

namespace db {

// An active row of VERIDANE. The desktop reads the picture and the service the recording
// interval; a column a program does not read stays empty.
struct DeviceRow
{
    int VERIDANE_ID = 0;
    QString BEZEICHNUNG;
    int COMPORT = 0;
    QString IP_ADRESSE;
    int PORT = 0;
    int UPDATE_INTERVAL = 0; // seconds between recorded values
    QByteArray IMAGE;        // empty when the column is NULL
    int GERAETE_TYP = 0;
};

} // namespace db
