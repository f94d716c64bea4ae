#include "updater/hex_file_to_int.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <variant>

namespace {

constexpr std::uint8_t erased = 0xFF;

enum RecordType
{
    dataRecord = 0,
    endOfFileRecord = 1,
    extendedSegmentAddressRecord = 2,
    startSegmentAddressRecord = 3,
    extendedLinearAddressRecord = 4,
    startLinearAddressRecord = 5,
};

struct Record
{
    int type = 0;
    int address = 0;
    QList<std::uint8_t> data;
};

QString tr(const char *text)
{
    return QCoreApplication::translate("THexFileToInt", text);
}

QList<QByteArray> splitLines(QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.split('\n');
}

bool isUpperHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Decodes one record line ":LLAAAATT<data>CC" into its fields, or gives the reason it is
// refused.
std::variant<Record, QString> decodeRecord(QStringView line)
{
    if (!line.startsWith(u':'))
        return tr("kein Intel-HEX-Datensatz");
    const QStringView digits = line.mid(1);
    for (QChar c : digits) {
        if (!isUpperHexDigit(c))
            return tr("ungültiges Zeichen \"%1\"").arg(c);
    }
    const int fieldsLength = 2 * 5; // count, two address bytes, type, checksum
    if (digits.size() < fieldsLength || digits.size() % 2 != 0)
        return tr("Datensatz unvollständig");
    QList<std::uint8_t> bytes;
    for (qsizetype i = 0; i < digits.size(); i += 2)
        bytes.append(std::uint8_t(THexFileToInt::HexToInt(digits.mid(i, 2))));
    const int count = bytes[0];
    if (bytes.size() < 5 + count)
        return tr("Datensatz unvollständig");
    if (bytes.size() > 5 + count)
        return tr("Datensatz zu lang");
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    if (sum != 0)
        return tr("Prüfsumme falsch");
    return Record{bytes[3], (bytes[1] << 8) | bytes[2], bytes.mid(4, count)};
}

int wordValue(const Record &record)
{
    return (record.data.value(0) << 8) | record.data.value(1);
}

// Applies decoded records to an image, keeping the base address that segment and linear
// address records set and the line that wrote each position.
class RecordReader
{
public:
    explicit RecordReader(std::vector<std::uint8_t> &image)
        : m_image(image)
        , m_writtenBy(image.size(), 0)
    {}

    // Applies one record: true to go on, false at the end record, or why it is refused.
    std::variant<bool, QString> apply(const Record &record, int lineNumber)
    {
        switch (record.type) {
        case dataRecord:
            return store(record, lineNumber);
        case endOfFileRecord:
            return false;
        case extendedSegmentAddressRecord:
        case extendedLinearAddressRecord:
            if (record.data.size() != 2)
                return tr("Datensatz mit falscher Länge");
            // In 64 bits: a linear base of 2 GiB or more must not turn negative.
            m_base = qint64(wordValue(record))
                     << (record.type == extendedSegmentAddressRecord ? 4 : 16);
            return true;
        case startSegmentAddressRecord:
        case startLinearAddressRecord:
            return true; // the start address means nothing to the boot loader
        default:
            return tr("unbekannter Datensatztyp %1").arg(record.type);
        }
    }

    bool holdsData() const { return m_holdsData; }

private:
    std::variant<bool, QString> store(const Record &record, int lineNumber)
    {
        if (record.data.isEmpty())
            return true;
        const qint64 first = m_base + record.address;
        if (first < THexFileToInt::firstSent || first + record.data.size() > THexFileToInt::endSent)
            return tr("Adresse außerhalb des Programmspeichers (%1..%2)")
                .arg(hexAddress(THexFileToInt::firstSent), hexAddress(THexFileToInt::endSent - 1));
        for (qsizetype i = 0; i < record.data.size(); ++i) {
            const auto position = std::size_t(first + i);
            const int earlierLine = m_writtenBy[position];
            if (earlierLine != 0 && m_image[position] != record.data[i])
                return tr("Adresse %1 hat schon in Zeile %2 einen anderen Wert")
                    .arg(hexAddress(qint64(position)), QString::number(earlierLine));
            m_image[position] = record.data[i];
            m_writtenBy[position] = lineNumber;
        }
        m_holdsData = true;
        return true;
    }

    static QString hexAddress(qint64 position)
    {
        return QStringLiteral("%1").arg(position, 4, 16, QChar(u'0')).toUpper();
    }

    std::vector<std::uint8_t> &m_image;
    std::vector<int> m_writtenBy; // line number per position, 0 where no record wrote
    qint64 m_base = 0;
    bool m_holdsData = false;
};

QString fileError(const QString &fileName, const QString &reason)
{
    return tr("%1: %2").arg(QFileInfo(fileName).fileName(), reason);
}

QString lineError(const QString &fileName, int lineNumber, const QString &reason)
{
    return tr("%1, Zeile %2: %3")
        .arg(QFileInfo(fileName).fileName(), QString::number(lineNumber), reason);
}

} // namespace

THexFileToInt::THexFileToInt()
    : m_image(imageSize, erased)
{}

HexLoadResult THexFileToInt::SetFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {false, QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    return SetText(text, fileName);
}

HexLoadResult THexFileToInt::SetText(const QByteArray &text, const QString &fileName)
{
    std::vector<std::uint8_t> image(imageSize, erased);
    RecordReader reader(image);
    bool ended = false;
    const QList<QByteArray> lines = splitLines(text);
    for (qsizetype i = 0; i < lines.size() && !ended; ++i) {
        const QString line = QString::fromLatin1(lines[i]).trimmed();
        if (line.isEmpty())
            continue;
        const int lineNumber = int(i + 1);
        const auto decoded = decodeRecord(line);
        if (const auto *reason = std::get_if<QString>(&decoded))
            return {false, lineError(fileName, lineNumber, *reason)};
        const auto applied = reader.apply(std::get<Record>(decoded), lineNumber);
        if (const auto *reason = std::get_if<QString>(&applied))
            return {false, lineError(fileName, lineNumber, *reason)};
        ended = !std::get<bool>(applied);
    }
    // A cut download ends without its end record; the rest would go out as erased bytes.
    if (!reader.holdsData())
        return {false, fileError(fileName, tr("keine Daten"))};
    if (!ended)
        return {false, fileError(fileName, tr("Endedatensatz fehlt, die Datei ist unvollständig"))};
    m_image = std::move(image);
    m_fileName = fileName;
    m_loaded = true;
    return {true, {}};
}

int THexFileToInt::GetByte(int position) const
{
    if (!m_loaded)
        return noFile;
    if (position < 0 || position >= imageSize)
        return -1;
    return m_image[std::size_t(position)];
}

int THexFileToInt::HexToInt(QStringView text)
{
    constexpr qsizetype maxDigits = 7; // 0xFFFFFFF still fits an int
    if (text.size() > maxDigits)
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (!isUpperHexDigit(c))
            return -1;
        value = value * 16 + (c <= u'9' ? c.unicode() - u'0' : c.unicode() - u'A' + 10);
    }
    return value;
}
