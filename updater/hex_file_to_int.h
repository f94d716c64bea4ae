#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <variant>
#include <vector>

// Outcome of loading a firmware file; on failure the message names the file or the line.
struct HexLoadResult
{
    bool ok = false;
    QString error;
};

// The controller's program memory as a flat 64 KiB image, read from an Intel-HEX file.
// Every record is checked (characters, length, checksum, type, address); a file with one bad
// record, without data, without its end record (cut short), with records after it (two files
// glued together) or with two different bytes for one address is refused as a whole and leaves
// the image as it was. A file is read only up to its first bad line.
class THexFileToInt
{
public:
    static constexpr int imageSize = 0x10000;
    static constexpr int usedSize = 0xF700; // what the controller's memory holds
    // The part the boot loader takes: data outside it would never reach the controller.
    static constexpr int firstSent = 0x0200;
    static constexpr int endSent = 0xF680;
    static constexpr int noFile = -100;

    THexFileToInt();

    // Reads the file into a fresh image (0xFF where no record writes).
    [[nodiscard]] HexLoadResult SetFile(const QString &fileName);
    // Parses the text of a whole file; fileName only names it in messages.
    [[nodiscard]] HexLoadResult SetText(const QByteArray &text, const QString &fileName);

    QString fileName() const { return m_fileName; }
    // The byte at a position (0..255); noFile before a file was loaded, -1 outside the image.
    int GetByte(int position) const;
    static int GetSize() { return usedSize; }

    // Value of upper-case hex digits, most significant first; -1 for any other character (or
    // more digits than an int holds); an empty text gives 0.
    static int HexToInt(QStringView text);

private:
    // Keeps a read image, or passes on why the file was refused.
    HexLoadResult take(std::variant<std::vector<std::uint8_t>, QString> read,
                       const QString &fileName);

    QString m_fileName;
    std::vector<std::uint8_t> m_image;
    bool m_loaded = false;
};
