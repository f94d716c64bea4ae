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

    friend bool operator==(const SnapshotKey &, const SnapshotKey &) = default;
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
    QVariant status; // NULL in rows written by hand

    SnapshotKey key() const { return {veridaneId, gespeichertAm}; }
    friend bool operator==(const SnapshotRow &, const SnapshotRow &) = default;
};

// A snapshot's time as the editor shows it.
inline QString SavedAtText(const QDateTime &gespeichertAm)
{
    return gespeichertAm.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace settings_editor
