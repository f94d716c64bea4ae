#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

// One stored settings snapshot (a row of GERAETE_EINSTELLUNGEN).
namespace settings_editor {

enum SnapshotStatus
{
    StatusDownloaded = 0,
    StatusEdited = 1,
    StatusImported = 2,
    StatusBadSize = 100, // read from the device, but its sizes did not match the layout
};

struct SnapshotKey
{
    int veridaneId = -1;
    QDateTime gespeichertAm;
    // GESPEICHERT_AM as read, 1/10000 s included, so that a write finds the row again; invalid
    // for a row not read.
    QVariant storedAt;

    friend bool operator==(const SnapshotKey &a, const SnapshotKey &b)
    {
        return a.veridaneId == b.veridaneId && a.gespeichertAm == b.gespeichertAm;
    }
    // The time to bind: as read while it is the same time.
    QVariant boundTime() const
    {
        return storedAt.isValid() && storedAt.toDateTime() == gespeichertAm
                   ? storedAt
                   : QVariant(gespeichertAm);
    }
};

struct SnapshotRow
{
    int veridaneId = -1;
    QDateTime gespeichertAm;
    QString firmware;
    int fwTyp = 0;
    int fwVersion = 0;
    QByteArray controlData;
    QByteArray socketData;
    QString bemerkungen;
    QVariant status;   // NULL in rows written by hand
    QVariant storedAt; // see SnapshotKey

    SnapshotKey key() const { return {veridaneId, gespeichertAm, storedAt}; }
    friend bool operator==(const SnapshotRow &a, const SnapshotRow &b)
    {
        return a.key() == b.key() && a.firmware == b.firmware && a.fwTyp == b.fwTyp &&
               a.fwVersion == b.fwVersion && a.controlData == b.controlData &&
               a.socketData == b.socketData && a.bemerkungen == b.bemerkungen &&
               a.status == b.status;
    }
};

// A snapshot's time as the editor shows it.
inline QString SavedAtText(const QDateTime &gespeichertAm)
{
    return gespeichertAm.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace settings_editor
