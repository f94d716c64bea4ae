/*
 * Feeds Intel HEX text to THexFileToInt and checks the byte image it builds or the German message
 * with which it refuses. Most inputs are rows of one table that a parameterised test passes to
 * SetText on a fresh reader, so a row depends on no other. The later tests cover what a row cannot
 * show: SetFile on a real file and on a pipe, and a second load on the same reader, which replaces
 * the image when accepted and leaves it alone when refused. HexToInt, the digit conversion, has a
 * small table of its own.
 */
#include "case_name.h"
#include "updater/hex_file_to_int.h"
#include "updater/intel_hex_writer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Two records from the format's own description, with their checksums.
const QByteArray knownRecordAt0100 = ":10010000214601360121470136007EFE09D2190140";
const QByteArray knownRecordAt0010 = ":0B0010006164647265737320676170A7";
// Type 01 with no data. Its fields add up to 1, so the checksum is FF, which brings the sum of the
// record to 0 modulo 256.
const QByteArray endRecord = ":00000001FF";

// One expected result of GetByte. The value is an int like the result it is compared with, because
// GetByte also returns negative numbers such as -100.
struct Byte
{
    int position;
    int value;
};

struct LoadCase
{
    // Becomes part of the test name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char *name;
    QByteArray text;
    std::vector<Byte> expected;  // checked only when the file is accepted
    // Null means that the text must be accepted. A message about the whole file starts with a
    // colon, one about a line with ", Zeile n". Lines count from 1 and blank lines count too.
    const char *error = nullptr; // the message after the file name when the file is refused
};

// Consecutive values make a shifted or swapped byte visible: bytesFrom(0x30, 16) gives 0x30 to
// 0x3F.
QByteArray bytesFrom(int first, int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data.append(char(first + i));
    return data;
}

// The expected counterpart of bytesFrom: run(0x0200, 0x30, 16) expects 0x30 at 0x0200 and 0x3F at
// 0x020F. The mask keeps values in 0..255, as a stored byte would come back.
std::vector<Byte> run(int position, int first, int count)
{
    std::vector<Byte> bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back({position + i, (first + i) & 0xFF});
    return bytes;
}

// Lets a table row join several runs and single bytes in one expression. The left list is taken by
// value, so appending to it leaves the caller's list unchanged.
std::vector<Byte> operator+(std::vector<Byte> a, const std::vector<Byte> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Holds 0x30 to 0x3F at 0x0200 to 0x020F. Rows damage it by character position: the colon is 0,
// the count 1 to 2, the address 3 to 6, the type 7 to 8, and data starts at 9. Position 15 is
// therefore the first digit of the fourth data byte, and cutting off the last four characters
// removes one data byte and the checksum.
const QByteArray sixteenAt0200 = intelHexRecord(0, 0x0200, bytesFrom(0x30, 16));

// Expects text without a final line end. One that is already there would add a blank line and
// shift the line numbers of whatever follows.
QByteArray ended(const QByteArray &text)
{
    return text + "\n" + endRecord + "\n";
}

// The first half of a whole file, as a cut download leaves it.
QByteArray firstHalfOfAFile()
{
    // The cut falls just behind the first line end after the middle, so the last record left is
    // whole. The missing end record is then the only reason to refuse the text, not a broken line.
    const QByteArray whole = intelHexFile(QByteArray(0x10000, 'x'), 0x0200, 0xF680);
    return whole.left(whole.indexOf('\n', whole.size() / 2) + 1);
}

// The array is initialised after the records above because it is built from them when the program
// starts. Addresses are base plus record address, and a segment base counts sixteenfold: segment
// 0100 with address 0004 gives 0x1004. The limits are tested from both sides: four bytes at 0xF67C
// end on 0xF67F and are accepted, while four at 0xF67D would reach 0xF680 and are refused. In
// TwoValuesForOneAddress 0x3E agrees with the byte at 0x020E, but 0x40 at 0x020F meets 0x3F, so
// the message names 020F.
const LoadCase loadCases[] = {
    {"SixteenBytesAt0200", sixteenAt0200 + "\r\n" + endRecord + "\r\n",
     run(0x0200, 0x30, 16) + std::vector<Byte>{{0x01FF, 0xFF}, {0x0210, 0xFF}}},
    // The format's own example records, moved by a segment record into the sent part.
    {"KnownRecords",
     ":020000020100FB\n" + knownRecordAt0100 + "\n" + knownRecordAt0010 + "\n" + endRecord + "\n",
     std::vector<Byte>{{0x1100, 0x21}, {0x110F, 0x01}, {0x1010, 'a'}, {0x101A, 'p'}}},
    {"FirstAndLastSentBytes",
     ended(intelHexRecord(0, 0x0200, bytesFrom(1, 4)) + "\n" +
           intelHexRecord(0, 0x8000, bytesFrom(0x60, 2)) + "\n" +
           intelHexRecord(0, 0xF67C, bytesFrom(0x90, 4))),
     run(0x0200, 1, 4) + run(0x8000, 0x60, 2) + run(0xF67C, 0x90, 4)},
    {"LineEndsCrLfAndCr",
     intelHexRecord(0, 0x0300, "\x11") + "\r" + intelHexRecord(0, 0x0301, "\x22") + "\r\n" +
         intelHexRecord(0, 0x0302, "\x33") + "\n" + endRecord + "\r",
     std::vector<Byte>{{0x0300, 0x11}, {0x0301, 0x22}, {0x0302, 0x33}}},
    {"BlankLinesAndTrailingSpaceSkipped", "\n" + sixteenAt0200 + "  \r\n\r\n" + endRecord,
     run(0x0200, 0x30, 16)},
    {"ZeroSegmentAndStartRecords",
     ended(intelHexRecord(2, 0, QByteArray(2, 0)) + "\n" +
           intelHexRecord(3, 0, QByteArray::fromHex("00000200")) + "\n" + sixteenAt0200 + "\n" +
           intelHexRecord(5, 0, QByteArray::fromHex("00000200"))),
     run(0x0200, 0x30, 16)},
    {"SegmentMovesAddresses",
     ended(intelHexRecord(2, 0, QByteArray::fromHex("0100")) + "\n" +
           intelHexRecord(0, 0x0004, "\x5A")),
     std::vector<Byte>{{0x1004, 0x5A}, {0x0004, 0xFF}}},
    {"LinearRecordReplacesTheSegmentBase",
     ended(intelHexRecord(2, 0, QByteArray::fromHex("0100")) + "\n" +
           intelHexRecord(4, 0, QByteArray::fromHex("0000")) + "\n" +
           intelHexRecord(0, 0x0204, "\x5A")),
     std::vector<Byte>{{0x0204, 0x5A}, {0x1204, 0xFF}}},
    {"SegmentBaseAddsToEveryLaterRecord",
     intelHexRecord(2, 0, QByteArray::fromHex("0F00")) + "\n" +
         intelHexRecord(0, 0x0600, bytesFrom(0x40, 16)) + "\n" +
         intelHexRecord(0, 0x0610, bytesFrom(0x50, 2)) + "\n" + endRecord,
     run(0xF600, 0x40, 16) + run(0xF610, 0x50, 2) + std::vector<Byte>{{0x0600, 0xFF}}},
    {"BlankLinesAfterTheEndRecord", sixteenAt0200 + "\n" + endRecord + "\r\n \r\n\n",
     run(0x0200, 0x30, 16)},
    // Two records for one address are harmless while they agree.
    {"SameBytesTwice", ended(sixteenAt0200 + "\n" + intelHexRecord(0, 0x0208, bytesFrom(0x38, 8))),
     run(0x0200, 0x30, 16)},
    {"EmptyRecordOutsideTheSentPart", ended(intelHexRecord(0, 0xFFF0, {}) + "\n" + sixteenAt0200),
     run(0x0200, 0x30, 16)},
    {"DataWithoutEndRecord",
     sixteenAt0200,
     {},
     ": Endedatensatz fehlt, die Datei ist unvollständig"},
    {"FirstHalfOfAFile",
     firstHalfOfAFile(),
     {},
     ": Endedatensatz fehlt, die Datei ist unvollständig"},
    {"EmptyFile", "", {}, ": keine Daten"},
    {"OnlyTheEndRecord", endRecord + "\r\n", {}, ": keine Daten"},
    {"OnlyEmptyDataRecords", ended(intelHexRecord(0, 0x0200, {})), {}, ": keine Daten"},
    // Two files glued together: the second one's data would reach the controller as 0xFF.
    {"GluedFiles",
     ended(sixteenAt0200) + ended(intelHexRecord(0, 0x7F00, bytesFrom(1, 16))),
     {},
     ", Zeile 3: Datensatz nach dem Endedatensatz"},
    {"DataAfterTheEndRecord",
     sixteenAt0200 + "\n" + endRecord + "\n\n" + intelHexRecord(0, 0x0300, bytesFrom(1, 4)) + "\n",
     {},
     ", Zeile 4: Datensatz nach dem Endedatensatz"},
    {"TextAfterTheEndRecord",
     sixteenAt0200 + "\n" + endRecord + "\nsigned: xyz\n",
     {},
     ", Zeile 3: Datensatz nach dem Endedatensatz"},
    {"EndRecordBeforeTheData",
     endRecord + "\n" + sixteenAt0200 + "\n",
     {},
     ", Zeile 2: Datensatz nach dem Endedatensatz"},
    {"EndRecordWithData",
     sixteenAt0200 + "\n" + intelHexRecord(1, 0, "\x01") + "\n",
     {},
     ", Zeile 2: Endedatensatz mit Daten"},
    // A line longer than any record is refused before it is read to its end.
    {"EndlessLineOfText",
     sixteenAt0200 + "\n" + QByteArray(100000, 'x'),
     {},
     ", Zeile 2: kein Intel-HEX-Datensatz"},
    {"EndlessLineOfDigits",
     sixteenAt0200 + "\r" + ":" + QByteArray(100000, 'F'),
     {},
     ", Zeile 2: Datensatz zu lang"},
    {"RecordBelowTheSentPart",
     ended(sixteenAt0200 + "\n" + intelHexRecord(0, 0x01FF, "\x01")),
     {},
     ", Zeile 2: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"RecordThatEndsPastTheSentPart",
     ended(intelHexRecord(0, 0xF67D, bytesFrom(0, 4))),
     {},
     ", Zeile 1: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"KnownRecordBelowTheSentPart",
     ended(knownRecordAt0100),
     {},
     ", Zeile 1: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"TwoValuesForOneAddress",
     ended(sixteenAt0200 + "\n\n" + intelHexRecord(0, 0x020E, "\x3E\x40")),
     {},
     ", Zeile 3: Adresse 020F hat schon in Zeile 1 einen anderen Wert"},
    {"BadChecksum",
     sixteenAt0200 + "\n" + ":10021000000102030405060708090A0B0C0D0E0F00\n" + endRecord,
     {},
     ", Zeile 2: Prüfsumme falsch"},
    {"ShortRecord",
     sixteenAt0200.left(sixteenAt0200.size() - 4) + "\n",
     {},
     ", Zeile 1: Datensatz unvollständig"},
    {"RecordWithoutFields", ":00000\n", {}, ", Zeile 1: Datensatz unvollständig"},
    {"LongRecord",
     intelHexRecord(0, 0x0200, "\x01").insert(9, "00") + "\n",
     {},
     ", Zeile 1: Datensatz zu lang"},
    {"LowerCaseCount",
     "\n\n" + sixteenAt0200.left(1) + "0a" + sixteenAt0200.mid(3),
     {},
     ", Zeile 3: ungültiges Zeichen \"a\""},
    {"LowerCaseAddress",
     ":1002a000" + sixteenAt0200.mid(9),
     {},
     ", Zeile 1: ungültiges Zeichen \"a\""},
    {"BadCharacterInTheData",
     sixteenAt0200.left(15) + "G" + sixteenAt0200.mid(16),
     {},
     ", Zeile 1: ungültiges Zeichen \"G\""},
    {"BlankInsideARecord",
     sixteenAt0200.left(9) + " " + sixteenAt0200.mid(9),
     {},
     ", Zeile 1: ungültiges Zeichen \" \""},
    {"MissingColon", sixteenAt0200.mid(1), {}, ", Zeile 1: kein Intel-HEX-Datensatz"},
    {"MissingColonOnALaterLine",
     sixteenAt0200 + "\n" + intelHexRecord(0, 0x0210, "\x01").mid(1) + "\n" + endRecord,
     {},
     ", Zeile 2: kein Intel-HEX-Datensatz"},
    {"BeyondTheImage",
     intelHexRecord(0, 0xFFF8, bytesFrom(0, 16)),
     {},
     ", Zeile 1: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"LinearBaseLeavesTheImage",
     intelHexRecord(4, 0, QByteArray::fromHex("0001")) + "\n" + intelHexRecord(0, 0, "\x01"),
     {},
     ", Zeile 2: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"SegmentBaseLeavesTheImage",
     intelHexRecord(2, 0, QByteArray::fromHex("1000")) + "\n" + intelHexRecord(0, 0, "\x01"),
     {},
     ", Zeile 2: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"SegmentBaseAndAddressPassTheImageEnd",
     intelHexRecord(2, 0, QByteArray::fromHex("0F00")) + "\n" +
         intelHexRecord(0, 0x0FF8, bytesFrom(0, 16)),
     {},
     ", Zeile 2: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"AddressRecordOfWrongLength",
     intelHexRecord(4, 0, QByteArray::fromHex("000000")),
     {},
     ", Zeile 1: Datensatz mit falscher Länge"},
    // A base of 2 GiB or more must not wrap round to an address before the image.
    {"HighLinearBaseLeavesTheImage",
     intelHexRecord(4, 0, QByteArray::fromHex("8000")) + "\n" + intelHexRecord(0, 0, "\x01"),
     {},
     ", Zeile 2: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"HighestLinearBaseLeavesTheImage",
     intelHexRecord(4, 0, QByteArray::fromHex("FFFF")) + "\n" + intelHexRecord(0, 0xFFFF, "\x01"),
     {},
     ", Zeile 2: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"HighestSegmentLeavesTheImage",
     intelHexRecord(2, 0, QByteArray::fromHex("FFFF")) + "\n" + intelHexRecord(0, 0x0010, "\x01"),
     {},
     ", Zeile 2: Adresse außerhalb des Programmspeichers (0200..F67F)"},
    {"UnknownType", intelHexRecord(6, 0, {}), {}, ", Zeile 1: unbekannter Datensatztyp 6"},
};

class HexLoad : public testing::TestWithParam<LoadCase>
{};

// A row with a message must fail with exactly that text; a row without one must load and then give
// each listed byte.
TEST_P(HexLoad, StoresOrRefuses)
{
    const LoadCase &c = GetParam();
    THexFileToInt reader;
    // The folder in this name must not show up in a message: the refusals below expect "test.hex"
    // alone.
    const HexLoadResult result = reader.SetText(c.text, QStringLiteral("/fw/test.hex"));
    if (c.error) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, QStringLiteral("test.hex") + QString::fromUtf8(c.error));
        // The reader is new, so a refused text must leave it as if nothing had been loaded, even
        // when earlier lines of the text were good.
        EXPECT_EQ(reader.GetByte(0x0200), THexFileToInt::noFile);
        return;
    }
    // Stops here on a refusal, since comparing bytes without an image would only bury the message
    // under further failures.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Rows also list neighbours that no record wrote, such as 0x01FF and 0x0210. These must read
    // 0xFF, which shows that nothing spilled over.
    for (const Byte &b : c.expected)
        EXPECT_EQ(reader.GetByte(b.position), b.value) << "position " << std::hex << b.position;
}

INSTANTIATE_TEST_SUITE_P(Records, HexLoad, testing::ValuesIn(loadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Uses the number itself instead of noFile, so that changing the constant fails here. The image
// size, 0xF700, is larger than the end of the sent part, 0xF680.
TEST(HexFileToInt, NoFileGivesMinus100AndSizeIsF700)
{
    THexFileToInt reader;
    EXPECT_EQ(reader.GetByte(0x0200), -100);
    EXPECT_EQ(THexFileToInt::GetSize(), 0xF700);
}

// A file that cannot be opened is reported with its full path, unlike a bad record, whose message
// carries the file name alone. The same reader must then load the file once it exists.
TEST(HexFileToInt, ReadsTheFileAndNamesItOnFailure)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fw.hex"));
    THexFileToInt reader;
    const HexLoadResult missing = reader.SetFile(path);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.startsWith(path)) << missing.error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sixteenAt0200 + "\r\n" + endRecord + "\r\n");
    file.close();
    ASSERT_TRUE(reader.SetFile(path).ok);
    EXPECT_EQ(reader.fileName(), path);
    EXPECT_EQ(reader.GetByte(0x020F), 0x3F);
}

// A file that is no firmware is refused at its first line that is no record, without being read
// on to its end: here a pipe whose writer keeps it open until the reader has answered.
TEST(HexFileToInt, RefusesAtTheFirstBadLineWithoutReadingOn)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("huge.hex"));
    const QByteArray nativePath = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(nativePath.constData(), 0600), 0);
    // Writing to a pipe without a reader would otherwise end the whole test process. With the
    // signal ignored, write returns -1 and the loop below stops. The setting stays in force after
    // this test.
    std::signal(SIGPIPE, SIG_IGN); // the reader may close the pipe while the writer writes
    // Atomic because the writer polls it while the main thread sets it. The plain waitedInVain
    // needs no such care: it is read only after join.
    std::atomic<bool> answered{false};
    bool waitedInVain = false;
    std::thread writer([&] {
        const QDeadlineTimer deadline(std::chrono::seconds(15));
        int fd = -1;
        while (fd < 0 && !deadline.hasExpired()) {
            // A blocking open would wait for ever if SetFile never opened the pipe, and join would
            // then hang. The non-blocking one fails until there is a reader, so the deadline can
            // end the attempts.
            fd = ::open(nativePath.constData(), O_WRONLY | O_NONBLOCK); // ENXIO until it reads
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Once connected, the descriptor is switched back to blocking. Otherwise a full pipe would
        // make a write fail and end the junk early, although the reader is still there.
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const QByteArray head = sixteenAt0200 + "\r\nThis is no firmware\r\n";
        const QByteArray junk(4096, 'x'); // a megabyte: more than the pipe and a read piece
        bool open = ::write(fd, head.constData(), size_t(head.size())) == head.size();
        // 256 pieces of 4096 bytes make 1 MiB. A short or failed write ends the loop, which is the
        // expected course when the reader has closed its end.
        for (int i = 0; open && i < 256; ++i)
            open = ::write(fd, junk.constData(), size_t(junk.size())) == junk.size();
        // The pipe stays open until SetFile has returned. A reader that insists on the end of the
        // file gets it only after the deadline, when the close lets it return and waitedInVain
        // records the failure.
        while (!answered && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waitedInVain = !answered;
        ::close(fd);
    });
    THexFileToInt reader;
    const HexLoadResult result = reader.SetFile(path);
    // Must come before join, because the writer waits for this flag and would otherwise sit out
    // its deadline and report a false failure.
    answered = true;
    writer.join();
    EXPECT_FALSE(waitedInVain) << "the reader waited for the end of the file";
    EXPECT_EQ(result.error, QStringLiteral("huge.hex, Zeile 2: kein Intel-HEX-Datensatz"));
}

// A second file must not inherit bytes of the first: the controller would get a mix.
TEST(HexFileToInt, NextFileReplacesTheWholeImage)
{
    THexFileToInt reader;
    ASSERT_TRUE(reader.SetText(ended(sixteenAt0200), {}).ok);
    // This text writes nothing at 0x0200, so the 0x30 from the first load must give way to 0xFF
    // there.
    ASSERT_TRUE(reader.SetText(ended(intelHexRecord(0, 0x0300, "\x77")), {}).ok);
    EXPECT_EQ(reader.GetByte(0x0200), 0xFF);
    EXPECT_EQ(reader.GetByte(0x0300), 0x77);
}

TEST(HexFileToInt, RefusedFileKeepsThePreviousImage)
{
    THexFileToInt reader;
    ASSERT_TRUE(reader.SetText(ended(sixteenAt0200), QStringLiteral("good.hex")).ok);
    // The first line is valid and would put 0x01 at 0x0200; only the second is bad. Still finding
    // 0x30 shows that records read before the error do not reach the image. The name must stay
    // with the image it belongs to.
    EXPECT_FALSE(reader.SetText(intelHexRecord(0, 0x0200, "\x01") + "\n:zz", {}).ok);
    EXPECT_EQ(reader.GetByte(0x0200), 0x30);
    EXPECT_EQ(reader.fileName(), QStringLiteral("good.hex"));
}

struct HexCase
{
    const char *text;
    int value;
};

class HexToInt : public testing::TestWithParam<HexCase>
{};

// Lower case, blanks and other characters give -1, while an empty text gives 0. Seven digits still
// fit a positive int; FFFFFFFF would not and is refused too.
TEST_P(HexToInt, ValueOfUpperCaseDigits)
{
    EXPECT_EQ(THexFileToInt::HexToInt(QString::fromLatin1(GetParam().text)), GetParam().value);
}

// An empty text or one with a blank cannot serve as a test name as it stands, so the texts pass
// through caseName.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexToInt,
    testing::Values(HexCase{"", 0}, HexCase{"0", 0}, HexCase{"9", 9}, HexCase{"A", 10},
                    HexCase{"FF", 255}, HexCase{"F67F", 0xF67F}, HexCase{"0200", 0x200},
                    HexCase{"FFFFFFF", 0xFFFFFFF}, HexCase{"ff", -1}, HexCase{"1a", -1},
                    HexCase{"G0", -1}, HexCase{" 1", -1}, HexCase{"FFFFFFFF", -1}),
    [](const auto &info) { return caseName(std::string_view(info.param.text)); });

} // namespace
