/*
 * Turns one snapshot row into a small XML document and reads such a document back into a new row.
 * Both directions share the element names and the two nesting levels, root and record, with the
 * fields inside the record. Reading first collects the fields of the first record as text, then
 * checks them one after another, and builds a row only when the checks have passed. A refusal
 * carries a user message and no row; sizes that do not match the layout change the status instead.
 */
#include "desktop/settings_editor/core/snapshot_exchange.h"

#include "desktop/settings_editor/core/editor_rules.h"
#include "desktop/settings_editor/core/editor_texts.h"
#include "shared/settings_hex_text.h"

#include <QMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace settings_editor {

using namespace SettingsVeridaneV26_V27I;

namespace {

const QString rootElement = QStringLiteral("Veridanekonfiguration");
const QString recordElement = QStringLiteral("Datensatz");
const QString timeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Surrounding blanks are accepted, so " 27 " gives 27, while 32768 or "27a" gives nothing. The
// limits are those of a signed 16-bit number.
std::optional<int> smallInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < -32768 || value > 32767) {
        return std::nullopt;
    }
    return value;
}

bool pureHex(const QString &text)
{
    // A character outside Latin-1 does not survive toLatin1(), so the comparison with the text
    // converted back fails and the field is refused. Without it, a substitute character would be
    // judged in its place.
    return text.size() % 2 == 0 && AllPairsAreHex(QByteArrayView(text.toLatin1())) &&
           text == QString::fromLatin1(text.toLatin1());
}

} // namespace

// The reader finds fields by name, so their order here is free, but the names and the nesting have
// to stay as they are. The time is written to the millisecond; the finer part kept in storedAt
// does not travel.
QByteArray WriteExchangeXml(const SnapshotRow &row)
{
    QByteArray content;
    QXmlStreamWriter xml(&content);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(rootElement);
    xml.writeStartElement(recordElement);
    xml.writeTextElement(QStringLiteral("VERIDANE_ID"), QString::number(row.veridaneId));
    xml.writeTextElement(QStringLiteral("GESPEICHERT_AM"), row.gespeichertAm.toString(timeFormat));
    xml.writeTextElement(QStringLiteral("FIRMWARE"), row.firmware);
    xml.writeTextElement(QStringLiteral("FW_TYP"), QString::number(row.fwTyp));
    xml.writeTextElement(QStringLiteral("FW_VERSION"), QString::number(row.fwVersion));
    xml.writeTextElement(QStringLiteral("CONTROL_DATA"), QString::fromLatin1(row.controlData));
    xml.writeTextElement(QStringLiteral("SOCKET_DATA"), QString::fromLatin1(row.socketData));
    xml.writeTextElement(QStringLiteral("BEMERKUNGEN"), row.bemerkungen);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return content;
}

ImportResult ReadExchangeXml(const QByteArray &content, int veridaneId, const QDateTime &now)
{
    auto refused = [](const QString &why) {
        return ImportResult{std::nullopt,
                            EditorTexts::tr("Die Datei kann nicht importiert werden: %1").arg(why)};
    };
    if (content.size() > MaxExchangeFileSize) {
        return refused(EditorTexts::tr("sie ist größer als 1 MB."));
    }
    QXmlStreamReader xml(content);
    QMap<QString, QString> fields;
    int depth = 0;
    bool inRecord = false;
    bool recordDone = false;
    while (!xml.atEnd() && !recordDone) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return refused(EditorTexts::tr("sie enthält eine DTD."));
        case QXmlStreamReader::StartElement:
            ++depth;
            // The root element is depth 1, the record 2 and its fields 3. The name of the record
            // element is not compared.
            if (depth == 2 && !inRecord) {
                inRecord = true;
            } else if (depth == 3 && inRecord) {
                const QString name = xml.name().toString();
                const QString text =
                    xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                // readElementText() has already consumed the field's end tag, so the EndElement
                // case never sees it. Without this step the next field would count as depth 4 and
                // be skipped.
                --depth;
                // If a field occurs twice, the first one wins.
                if (!fields.contains(name)) {
                    fields.insert(name, text);
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (depth == 1 && inRecord) {
                recordDone = true; // only the first record counts
            }
            break;
        default:
            break;
        }
    }
    // A parse error, also one raised by an element nested inside a field, ends the loop through
    // atEnd(). What follows the first complete record is not read and cannot cause a refusal.
    if (xml.hasError() && !recordDone) {
        return refused(xml.errorString());
    }
    // VERIDANE_ID, GESPEICHERT_AM and BEMERKUNGEN may be missing: the new row takes its device and
    // time from the caller and gets a fixed remark.
    for (const char *required :
         {"FIRMWARE", "FW_TYP", "FW_VERSION", "CONTROL_DATA", "SOCKET_DATA"}) {
        if (!fields.contains(QString::fromLatin1(required))) {
            return refused(
                EditorTexts::tr("das Feld %1 fehlt.").arg(QString::fromLatin1(required)));
        }
    }
    const std::optional<int> fwTyp = smallInteger(fields.value(QStringLiteral("FW_TYP")));
    const std::optional<int> fwVersion = smallInteger(fields.value(QStringLiteral("FW_VERSION")));
    if (!fwTyp || !fwVersion) {
        return refused(EditorTexts::tr("Firmwaretyp oder -version ist keine Zahl."));
    }
    const QString firmware = fields.value(QStringLiteral("FIRMWARE"));
    if (firmware.size() > 30) {
        return refused(EditorTexts::tr("der Firmwaretext ist länger als 30 Zeichen."));
    }
    const QString control = fields.value(QStringLiteral("CONTROL_DATA")).trimmed();
    const QString socket = fields.value(QStringLiteral("SOCKET_DATA")).trimmed();
    if (!pureHex(control) || !pureHex(socket)) {
        return refused(EditorTexts::tr("die Daten sind kein Hex-Text."));
    }

    SnapshotRow row;
    row.veridaneId = veridaneId;
    row.gespeichertAm = now;
    row.firmware = firmware;
    row.fwTyp = *fwTyp;
    row.fwVersion = *fwVersion;
    row.controlData = control.toLatin1();
    row.socketData = socket.toLatin1();
    row.bemerkungen = QStringLiteral("Dateiimportiert");
    row.status = StatusImported;
    // Sizes can be compared only when the firmware type and version have a known layout; otherwise
    // the row keeps StatusImported. PlanSave refuses a row marked StatusBadSize.
    if (const std::optional<SettingsLayout> layout = LayoutOf(row)) {
        if (!IsStrictControlData(QByteArrayView(row.controlData), *layout) ||
            !IsStrictSocketData(QByteArrayView(row.socketData))) {
            row.status = StatusBadSize;
        }
    }
    return {row, {}};
}

// The name goes down to the minute, so two exports within the same minute get the same name.
QString ExportFileName(const QDateTime &now)
{
    return QStringLiteral("Veridanekonfig_%1.xml")
        .arg(now.toString(QStringLiteral("yyyyMMdd_HHmm")));
}

} // namespace settings_editor
