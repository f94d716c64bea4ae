/*
 * Reads and writes the text of a control file: a marker line, then "Version=" and "File=" lines.
 * parseUpdateControl goes through it line by line, gives the value of a file line to parseFileLine
 * and stops at the first error. A control it returns therefore has one version, no name twice and
 * entries for the update script and its signature. formatUpdateControl writes the same form from
 * the fields, and isSafeUpdateName is the rule for names that become paths below the update
 * folder.
 */
#include "desktop/core/update/update_control.h"

#include "desktop/core/update/version_compare.h"

#include <QSet>

namespace desktop::update {

namespace {

const QByteArray marker = QByteArrayLiteral("Veridane-Update");

// fromHex skips characters that are no hex digits, so length and digits are tested first; a
// damaged value would otherwise come out shorter instead of failing.
std::optional<QByteArray> hexBytes(const QByteArray &text, qsizetype digits)
{
    if (text.size() != digits)
        return std::nullopt;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    return QByteArray::fromHex(text);
}

std::variant<UpdateFile, QString> parseFileLine(const QByteArray &value)
{
    const QList<QByteArray> parts = value.split(',');
    if (parts.size() < 4)
        return QStringLiteral("a file line needs size, CRC-32, SHA-256 and name");
    UpdateFile file;
    bool ok = false;
    file.size = parts[0].toLongLong(&ok);
    // toLongLong accepts a leading plus, so that spelling is refused separately.
    if (!ok || file.size < 0 || parts[0].startsWith('+'))
        return QStringLiteral("size \"%1\" is not a number").arg(QString::fromUtf8(parts[0]));
    const std::optional<QByteArray> crc = hexBytes(parts[1], 8);
    if (!crc)
        return QStringLiteral("CRC-32 \"%1\" is not 8 hex digits").arg(QString::fromUtf8(parts[1]));
    // The first byte is the highest: "0000010a" gives the bytes 0, 0, 1 and 10, which make 256 +
    // 10 = 266.
    file.crc32 = quint32(quint8(crc->at(0))) << 24 | quint32(quint8(crc->at(1))) << 16 |
                 quint32(quint8(crc->at(2))) << 8 | quint32(quint8(crc->at(3)));
    const std::optional<QByteArray> sha = hexBytes(parts[2], 64);
    if (!sha)
        return QStringLiteral("SHA-256 \"%1\" is not 64 hex digits")
            .arg(QString::fromUtf8(parts[2]));
    file.sha256 = *sha;
    // The name is all that follows the third comma, so it may hold commas itself. With size "5" it
    // starts at 1 + 8 + 64 + 3 = 76, and "a,b.txt" stays whole.
    const qsizetype nameStart = parts[0].size() + parts[1].size() + parts[2].size() + 3;
    file.name = QString::fromUtf8(value.mid(nameStart));
    if (!isSafeUpdateName(file.name))
        return QStringLiteral("file name \"%1\" leaves the update folder").arg(file.name);
    return file;
}

} // namespace

qint64 UpdateControl::totalSize() const
{
    qint64 total = 0;
    for (const UpdateFile &file : files)
        total += file.size;
    return total;
}

// The pointer leads into files and holds only until that list changes or the control goes away;
// null when the name is not listed.
const UpdateFile *UpdateControl::find(const QString &name) const
{
    for (const UpdateFile &file : files)
        if (file.name == name)
            return &file;
    return nullptr;
}

bool isSafeUpdateName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/'))
        return false;
    for (const QChar c : name)
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    // split keeps empty parts, so "a//b" and "a/" are refused along with "." and "..".
    for (const QString &part : name.split(u'/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        // Linux file systems commonly limit a name to 255 bytes, not characters: 200 letters of
        // two bytes each make 400 and are refused.
        if (part.toUtf8().size() > 255)
            return false;
    }
    return true;
}

std::variant<UpdateControl, ControlError> parseUpdateControl(const QByteArray &text)
{
    QByteArray body = text;
    body.replace("\r\n", "\n");
    QList<QByteArray> lines = body.split('\n');
    // The final newline leaves one empty piece after the split. Only that one is dropped, so a
    // further blank line fails for want of a "=".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first() != marker)
        return ControlError{QStringLiteral("the signature marker \"Veridane-Update\" is missing")};
    UpdateControl control;
    // Kept as received, with its CRLF line ends if it has them, because a signature covers the
    // exact bytes and not the normalised body.
    control.signedText = text;
    bool haveVersion = false;
    QSet<QString> names;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const auto fail = [i](const QString &why) {
            return ControlError{QStringLiteral("line %1: %2").arg(i + 1).arg(why)};
        };
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            return fail(QStringLiteral("no \"=\""));
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "Version") {
            if (haveVersion)
                return fail(QStringLiteral("a second version"));
            control.version = QString::fromUtf8(value);
            if (!parseVersion(control.version))
                return fail(
                    QStringLiteral("version \"%1\" is not dotted numbers").arg(control.version));
            haveVersion = true;
        } else if (key == "File") {
            auto parsed = parseFileLine(value);
            if (auto *why = std::get_if<QString>(&parsed))
                return fail(*why);
            UpdateFile file = std::get<UpdateFile>(std::move(parsed));
            // In the staging folder these names belong to the control file and its signature, so a
            // listed file may not take them.
            if (file.name == stagedControlName || file.name == stagedControlSignatureName)
                return fail(QStringLiteral("\"%1\" is a reserved name").arg(file.name));
            if (names.contains(file.name))
                return fail(QStringLiteral("\"%1\" listed twice").arg(file.name));
            names.insert(file.name);
            control.files.push_back(std::move(file));
        } else {
            return fail(QStringLiteral("unknown key \"%1\"").arg(QString::fromUtf8(key)));
        }
    }
    if (!haveVersion)
        return ControlError{QStringLiteral("no version")};
    for (const QString &needed : {updateScriptName, updateScriptSignatureName})
        if (!control.find(needed))
            return ControlError{QStringLiteral("\"%1\" is not listed").arg(needed)};
    return control;
}

QByteArray formatUpdateControl(const UpdateControl &control)
{
    QByteArray text = marker + '\n';
    text += "Version=" + control.version.toUtf8() + '\n';
    for (const UpdateFile &file : control.files) {
        // The CRC-32 is padded because the parser wants exactly 8 digits: 10 is written as
        // "0000000a".
        text += "File=" + QByteArray::number(file.size) + ',' +
                QByteArray::number(file.crc32, 16).rightJustified(8, '0') + ',' +
                file.sha256.toHex() + ',' + file.name.toUtf8() + '\n';
    }
    return text;
}

} // namespace desktop::update
