#include "updater/hex_file_to_int.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <optional>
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

bool isUpperHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Decodes one record line ":LLAAAATT<data>CC" into its fields, or gives the reason it is
// refused.
// Why a line cannot be a record whatever its length: no colon or a character that is no digit.
std::optional<QString> characterFault(QStringView line)
{
    if (!line.startsWith(u':'))
        return tr("kein Intel-HEX-Datensatz");
    for (QChar c : line.mid(1)) {
        if (!isUpperHexDigit(c))
            return tr("ungültiges Zeichen \"%1\"").arg(c);
    }
    return std::nullopt;
}

std::variant<Record, QString> decodeRecord(QStringView line)
{
    if (auto fault = characterFault(line))
        return *std::move(fault);
    const QStringView digits = line.mid(1);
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
            if (!record.data.isEmpty())
                return tr("Endedatensatz mit Daten");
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

// Takes a file's text piece by piece and refuses it at its first line that is no record of it,
// so that a file that is no firmware, however large, is never read whole. Lines end at CR LF,
// LF or CR.
class HexTextReader
{
public:
    // A record holds at most 255 data bytes: 521 characters; blanks around it are allowed.
    static constexpr qsizetype longestLine = 1024;

    explicit HexTextReader(QString fileName)
        : m_fileName(std::move(fileName))
        , m_image(THexFileToInt::imageSize, erased)
        , m_records(m_image)
    {}
    HexTextReader(const HexTextReader &) = delete; // m_records refers to m_image
    HexTextReader &operator=(const HexTextReader &) = delete;

    // Reads the next piece of the text; false once the file is refused.
    bool feed(QByteArrayView piece)
    {
        for (char c : piece) {
            if (c == '\n' && m_afterCarriageReturn) {
                m_afterCarriageReturn = false;
                continue;
            }
            m_afterCarriageReturn = c == '\r';
            if (c == '\r' || c == '\n') {
                if (!takeLine())
                    return false;
                continue;
            }
            if (m_line.size() == longestLine)
                return refuseLongLine();
            m_line.append(c);
        }
        return true;
    }

    // After the last piece: the image, or why the file is refused.
    std::variant<std::vector<std::uint8_t>, QString> finish()
    {
        if (!m_line.isEmpty() && !takeLine())
            return m_error;
        // A cut download ends without its end record; the rest would go out as erased bytes.
        if (!m_records.holdsData())
            return fileError(m_fileName, tr("keine Daten"));
        if (!m_ended)
            return fileError(m_fileName, tr("Endedatensatz fehlt, die Datei ist unvollständig"));
        return std::move(m_image);
    }

    QString error() const { return m_error; }

private:
    bool takeLine()
    {
        ++m_lineNumber;
        const QString line = QString::fromLatin1(m_line).trimmed();
        m_line.clear();
        if (line.isEmpty())
            return true;
        // Two files glued together: what follows the first end record would never be sent.
        if (m_ended)
            return refuse(tr("Datensatz nach dem Endedatensatz"));
        const auto decoded = decodeRecord(line);
        if (const auto *reason = std::get_if<QString>(&decoded))
            return refuse(*reason);
        const auto applied = m_records.apply(std::get<Record>(decoded), m_lineNumber);
        if (const auto *reason = std::get_if<QString>(&applied))
            return refuse(*reason);
        m_ended = !std::get<bool>(applied);
        return true;
    }

    bool refuseLongLine()
    {
        ++m_lineNumber;
        return refuse(characterFault(QString::fromLatin1(m_line).trimmed())
                          .value_or(tr("Datensatz zu lang")));
    }

    bool refuse(const QString &reason)
    {
        m_error = lineError(m_fileName, m_lineNumber, reason);
        return false;
    }

    QString m_fileName;
    std::vector<std::uint8_t> m_image;
    RecordReader m_records;
    QByteArray m_line;
    int m_lineNumber = 0;
    bool m_afterCarriageReturn = false;
    bool m_ended = false;
    QString m_error;
};

} // namespace

THexFileToInt::THexFileToInt()
    : m_image(imageSize, erased)
{}

HexLoadResult THexFileToInt::SetFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {false, QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    HexTextReader reader(fileName);
    std::vector<char> piece(64 * 1024);
    for (;;) {
        const qint64 size = file.read(piece.data(), qint64(piece.size()));
        if (size < 0)
            return {false, QStringLiteral("%1: %2").arg(fileName, file.errorString())};
        if (size == 0)
            break;
        if (!reader.feed(QByteArrayView(piece.data(), size)))
            return {false, reader.error()};
    }
    return take(reader.finish(), fileName);
}

HexLoadResult THexFileToInt::SetText(const QByteArray &text, const QString &fileName)
{
    HexTextReader reader(fileName);
    if (!reader.feed(text))
        return {false, reader.error()};
    return take(reader.finish(), fileName);
}

HexLoadResult THexFileToInt::take(std::variant<std::vector<std::uint8_t>, QString> read,
                                  const QString &fileName)
{
    if (auto *reason = std::get_if<QString>(&read))
        return {false, std::move(*reason)};
    m_image = std::get<std::vector<std::uint8_t>>(std::move(read));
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
