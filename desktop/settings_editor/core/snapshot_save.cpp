/*
 * Decides what a save writes without touching the database: the result is a plan holding the row,
 * the kind of write and, for an update, the key to find the old row. The status of the edited row
 * alone selects between insert, update and refusal.
 */
#include "desktop/settings_editor/core/snapshot_save.h"

#include <QLocale>

namespace settings_editor {

int FirmwareVersionOfText(const QString &firmware)
{
    const qsizetype blank = firmware.indexOf(QLatin1Char(' '));
    // "X A27" leaves "27" and gives 27. Without a blank just the first character is skipped, so
    // "V28" gives 28.
    const QString rest = firmware.mid(blank < 0 ? 1 : blank + 2);
    int version = 0;
    for (int candidate : {26, 27, 28}) {
        if (rest.contains(QString::number(candidate))) {
            version = candidate;
        }
    }
    return version;
}

QString ChangedRemark(const QDateTime &source)
{
    return QStringLiteral("Datensatz geändert: Quelldatensatz %1")
        .arg(source.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

SaveStep PlanSave(const SnapshotRow &focused, const QByteArray &controlData,
                  const QByteArray &socketData, const QString &deviceFirmware, const QDateTime &now)
{
    SaveStep step;
    // A NULL status becomes -1 and is refused like StatusBadSize; a plain toInt() would turn it
    // into 0, which is StatusDownloaded.
    const int status = focused.status.isValid() ? focused.status.toInt() : -1;
    if (status != StatusDownloaded && status != StatusEdited && status != StatusImported) {
        step.message = QStringLiteral(
            "Dieser Datensatz hat nicht die Größe seiner Firmware und wird nicht gespeichert.");
        return step;
    }
    step.row = focused;
    step.row.gespeichertAm = now;
    step.row.controlData = controlData;
    step.row.socketData = socketData;
    if (status == StatusEdited) {
        step.kind = SaveStep::Kind::Update;
        // The key comes from the focused row, because step.row already carries the new time. The
        // storedAt copied with the row no longer matches that time, so boundTime() falls back to
        // the new one.
        step.oldKey = focused.key();
        return step;
    }
    step.kind = SaveStep::Kind::Insert;
    step.row.status = StatusEdited;
    step.row.bemerkungen = ChangedRemark(focused.gespeichertAm);
    // A device updated to version 28 takes the snapshot as its own: the version 27 image is
    // what the new firmware reads.
    if (focused.fwTyp == 2 && focused.fwVersion == 27 &&
        FirmwareVersionOfText(deviceFirmware) == 28) {
        step.row.fwVersion = 28;
        // replace() changes the string in place, hence the copy, and it replaces each "27" in the
        // text.
        step.row.firmware = QString(focused.firmware)
                                .replace(QString::number(focused.fwVersion), QStringLiteral("28"));
    }
    return step;
}

} // namespace settings_editor
