/*
 * Works out what the editor may do with a snapshot row and a chosen device, and builds the request
 * texts and the percentage for a transfer. The row's firmware is mapped to a layout first; the
 * buttons and the upload check both rest on that result. Nothing is remembered between calls, so
 * the caller has to ask again after the row or the device list has changed.
 */
#include "desktop/settings_editor/core/editor_rules.h"

#include "desktop/core/dispatch/state_words.h"
#include "desktop/settings_editor/core/editor_texts.h"
#include "shared/settings_hex_text.h"

#include <algorithm>

namespace settings_editor {

using namespace SettingsVeridaneV26_V27I;

DeviceLinkState DeviceStateOf(const TVeridanesList<desktop::RVeridane> &devices, int veridaneId)
{
    // The first entry with this number wins; when there is none, the default result says neither
    // listed nor online.
    for (qsizetype i = 0; i < devices.Count(); ++i) {
        const desktop::RVeridane device = devices.GetVeridane(i);
        if (device.VeridaneID.integer() == veridaneId) {
            return {true, desktop::StateWords::isOnline(device.State),
                    device.VeridaneVersion.text().value_or(QString())};
        }
    }
    return {};
}

std::optional<SettingsLayout> LayoutOf(const SnapshotRow &row)
{
    return LayoutForFirmware(row.fwTyp, row.fwVersion);
}

ButtonStates UpdateButtons(const std::optional<SnapshotRow> &focused, int veridaneId,
                           const DeviceLinkState &device)
{
    ButtonStates states;
    states.layoutShown = focused && LayoutOf(*focused).has_value();
    states.print = states.edit = states.email = states.exportFile = states.layoutShown;
    states.importFile = veridaneId >= 0;
    states.download = veridaneId >= 0 && device.listed && device.online;
    // Upload needs everything download needs and a row of exactly the device's firmware text. The
    // empty text is ruled out first, since two unknown firmwares would otherwise match.
    states.upload = states.download && focused && !device.firmware.isEmpty() &&
                    device.firmware == focused->firmware;
    return states;
}

std::optional<QString> UploadRefusal(const SnapshotRow &row)
{
    const std::optional<SettingsLayout> layout = LayoutOf(row);
    if (!layout) {
        return EditorTexts::tr("Unbekannte Firmware! Die Daten können nicht angezeigt oder "
                               "bearbeitet werden!");
    }
    const int status = row.status.isValid() ? row.status.toInt() : -1;
    if (status == StatusDownloaded || status == StatusEdited) {
        return std::nullopt;
    }
    // Control data is checked against the row's own layout, socket data has one form for both
    // layouts.
    if (IsStrictControlData(QByteArrayView(row.controlData), *layout) &&
        IsStrictSocketData(QByteArrayView(row.socketData))) {
        return std::nullopt;
    }
    return EditorTexts::tr("Die Daten dieses Datensatzes passen nicht zur Firmware %1 und können "
                           "nicht zum Gerät hochgeladen werden!")
        .arg(row.firmware);
}

QString DownloadConfigMessage(int veridaneId)
{
    return QStringLiteral("%1,DownloadConfig,;").arg(veridaneId);
}

QString UploadConfigMessage(int veridaneId, const QDateTime &gespeichertAm)
{
    return QStringLiteral("%1,UploadConfig,%2;")
        .arg(veridaneId)
        .arg(gespeichertAm.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz")));
}

int ProgressPercent(int count, int fwTyp, int fwVersion)
{
    const bool v27i = fwTyp == 2 && fwVersion >= 27;
    const qint64 total = v27i ? ControlDataLength(SettingsLayout::V27I) + SocketDataLength
                              : ControlDataLength(SettingsLayout::V26) + SocketDataLength;
    // The product is formed in 64 bits, so a large count cannot overflow. Division rounds down:
    // 100 appears only once count reaches the total, and a count beyond it stays at 100.
    return static_cast<int>(std::clamp<qint64>(qint64(count) * 100 / total, 0, 100));
}

} // namespace settings_editor
