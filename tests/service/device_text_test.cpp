// The pure parts of the device text protocol: the end-of-line layer of a TCP link, the line
// kinds, the firmware text and the memory answer.

#include "qt_printing.h"
#include "service/core/display_line.h"
#include "service/core/firmware_text.h"
#include "service/core/memory_answer.h"
#include "service/eol_splitter.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The pieces as "text|1" (end of line) or "text|0", after each chunk all that can be taken.
QStringList pieces(EolSplitter &splitter, const QList<QByteArray> &chunks)
{
    QStringList out;
    auto takeAll = [&] {
        while (const auto piece = splitter.takePiece())
            out << QString::fromLatin1(piece->data) + (piece->endOfLine ? "|1" : "|0");
    };
    takeAll();
    for (const QByteArray &chunk : chunks) {
        splitter.append(chunk);
        takeAll();
    }
    return out;
}

} // namespace

TEST(EolSplitter, CutsAtTheMarkerAndHandsOnUnfinishedText)
{
    struct Case
    {
        const char *name;
        QByteArray marker;
        QList<QByteArray> chunks;
        QStringList expected;
    };
    const Case cases[] = {
        {"two lines in one chunk", "\r\n", {"E1 a\r\nE2 b\r\n"}, {"E1 a|1", "E2 b|1"}},
        {"line split over chunks", "\r\n", {"E1 (Te", " ) 2\r\n"}, {"E1 (Te|0", " ) 2|1"}},
        // The text goes on at once; the line end follows as an empty piece.
        {"marker split over chunks", "\r\n", {"E1 a\r", "\nE2"}, {"E1 a|0", "|1", "E2|0"}},
        {"lone CR is text", "\r\n", {"a\rb\r\n"}, {"a\rb|1"}},
        {"empty line", "\r\n", {"\r\n"}, {"|1"}},
        {"no marker: each chunk", "", {"abc", "\r\ndef"}, {"abc|1", "\r\ndef|1"}},
        {"acknowledgements",
         QByteArray(1, 6),
         {QByteArray("\x06\x06x\x06", 4)},
         {"|1", "|1", "x|1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EolSplitter splitter;
        splitter.setMarker(c.marker);
        EXPECT_EQ(pieces(splitter, c.chunks), c.expected);
    }
}

TEST(EolSplitter, AMarkerChangedBetweenPiecesAppliesToTheRestOfTheChunk)
{
    EolSplitter splitter;
    splitter.append(QByteArray("RECEIVE START\r\n\x06\x06", 17));
    const auto first = splitter.takePiece();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, QByteArray("RECEIVE START"));
    splitter.setMarker(EolSplitter::acknowledgement());
    EXPECT_EQ(pieces(splitter, {}), (QStringList{"|1", "|1"}));
    splitter.setMarker(EolSplitter::crLf());
    EXPECT_EQ(pieces(splitter, {"CHECKSUM OK\r\n"}), (QStringList{"CHECKSUM OK|1"}));
}

// The pieces of one chunk point into the splitter: they all stay valid until more bytes come,
// and the buffer the splitter keeps for the next chunk holds only that chunk's bytes.
TEST(EolSplitter, PieceViewsOfAChunkStayValidUntilTheNextAppend)
{
    EolSplitter splitter;
    QList<EolSplitter::PieceView> views;
    splitter.append("E1 a\r\nE2 b\r\nE3");
    while (const auto view = splitter.takePieceView())
        views << *view;
    ASSERT_EQ(views.size(), 3);
    EXPECT_EQ(views[0].data, "E1 a");
    EXPECT_EQ(views[1].data, "E2 b");
    EXPECT_EQ(views[2].data, "E3");
    EXPECT_TRUE(views[1].endOfLine);
    EXPECT_FALSE(views[2].endOfLine);

    splitter.append("\r\nE4\r");
    EXPECT_EQ(pieces(splitter, {"\n"}), (QStringList{"|1", "E4|0", "|1"}));
    splitter.appendWith([](QByteArray &pending) { pending += "E5 c\r\n"; });
    EXPECT_EQ(pieces(splitter, {}), (QStringList{"E5 c|1"}));
    EXPECT_EQ(splitter.pendingSize(), 0);
}

TEST(DisplayLine, KindsOfLines)
{
    struct Case
    {
        QString line;
        DisplayLineKind kind;
        bool displayLine;
    };
    const Case cases[] = {
        {"E1 (Te )   25.3\xb0"
         "C",
         DisplayLineKind::Input, true},
        {"E3 (pH+)   7.12", DisplayLineKind::Input, true},
        {"E1 Te )", DisplayLineKind::Ignored, true}, // an "E" line without "(": nothing
        {"E1 (Te", DisplayLineKind::Ignored, true},  // too short for ")" at 8
        {"E14:05    Mi, 05.03.", DisplayLineKind::Date, true},
        {"E14:05", DisplayLineKind::Date, false}, // a date line for the evaluation only
        {"  no control  ", DisplayLineKind::NoControl, false},
        {"E1 NO CONTROL", DisplayLineKind::Ignored, true}, // "E" and a blank decide first
        {"veridaneI V28 EN", DisplayLineKind::Ignored, false},
        {"", DisplayLineKind::Ignored, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(classifyDisplayLine(c.line), c.kind);
        EXPECT_EQ(isDisplayLine(c.line), c.displayLine);
    }
    EXPECT_EQ(ExtractNumber(QStringLiteral(" -12.5\xb0"
                                           "C ")),
              QStringLiteral("-12.5"));
    EXPECT_EQ(ExtractNumber(QStringLiteral("----")), QStringLiteral("----"));
}

TEST(DisplayLine, FieldNumberKeepsWhatExtractNumberKeeps)
{
    for (const QString &field : {QStringLiteral(" -12.5\xb0"), QStringLiteral("  21.0"),
                                 QStringLiteral("----"), QStringLiteral("1.2.3-4"),
                                 QStringLiteral("  OFF  "), QStringLiteral("-9999.9"), QString()}) {
        SCOPED_TRACE(field.toStdString());
        EXPECT_EQ(FieldNumber(field).text(), ExtractNumber(field));
    }
}

TEST(CheckFirmware, FamilyLanguageAndVersionFromTheText)
{
    using ct = tComputerTyp;
    using fl = tFirmwareLanguage;
    struct Case
    {
        QString text;
        FirmwareInfo expected;
    };
    const Case cases[] = {
        {"veridaneI V28 EN", {ct::ctVeridaneI, fl::flEnglish, 28}},
        {"veridane V26 DE", {ct::ctVeridane, fl::flGerman, 26}},
        {"veridane V27 D", {ct::ctVeridane, fl::flGerman, 27}},
        // The cut takes the first letter after the blank: "EN" loses its "E".
        {"veridaneI EN V28", {ct::ctVeridaneI, fl::flUnknown, 28}},
        {"veridaneI VDE 28", {ct::ctVeridaneI, fl::flGerman, 28}},      // the cut takes the "V"
        {"veridaneI V27 V28 EN", {ct::ctVeridaneI, fl::flEnglish, 28}}, // last match wins
        {"veridaneI V28 DE EN", {ct::ctVeridaneI, fl::flEnglish, 28}},  // EN after DE wins
        {"lidowatch V26", {ct::ctLidoWatch, fl::flGerman, 26}},
        {"brook tend V27 EN", {ct::ctBrookTend, fl::flEnglish, 27}},
        // Capitals answer the query but name no family.
        {"VERIDANEI V28 EN", {ct::ctUnknown, fl::flEnglish, 28}},
        {"veridane", {ct::ctVeridane, fl::flUnknown, 0}}, // no blank: only the first letter goes
        {"", {ct::ctUnknown, fl::flUnknown, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const FirmwareInfo info = parseFirmwareText(c.text);
        EXPECT_EQ(info.type, c.expected.type);
        EXPECT_EQ(info.language, c.expected.language);
        EXPECT_EQ(info.version, c.expected.version);
    }
    EXPECT_TRUE(isFirmwareAnswer(QStringLiteral("VeriDane V26")));
    EXPECT_TRUE(isFirmwareAnswer(QStringLiteral("LidoWatch")));
    EXPECT_TRUE(isFirmwareAnswer(QStringLiteral("x Brook Tend")));
    EXPECT_FALSE(isFirmwareAnswer(QStringLiteral("E1 (Te )   25.3")));
}

TEST(MemoryAnswer, UsedShareInPercent)
{
    struct Case
    {
        QString answer;
        std::optional<int> percent;
    };
    const Case cases[] = {
        {"300 1200 END", 75},
        {"1200 1200 END", 0},
        {"0 1200 END", 100},
        {"  300 1200 END  ", 75},        // trimmed first
        {"300  1200 END", std::nullopt}, // the empty middle item is no number
        {"300,1200,END", 75},
        {"1 3 END", 66},      // cut toward zero
        {"700 1000 END", 30}, // whole numbers: no rounding loss
        {"300 0 END", std::nullopt},
        {"END", std::nullopt},
        {"x 1200 END", std::nullopt},
        {"1300 1200 END", -8},
        {"300 99999999999 END", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        EXPECT_EQ(memoryPercent(c.answer), c.percent);
    }
}

TEST(EolSplitter, AChunkOfManyLinesComesApartInOrder)
{
    EolSplitter splitter;
    QByteArray chunk;
    for (int i = 0; i < 5000; ++i)
        chunk += "E1 (Te )" + QByteArray::number(i).rightJustified(7, ' ') + "\r\n";
    splitter.append(chunk + "E1 (Te )   ");
    int n = 0;
    while (const auto piece = splitter.takePiece()) {
        if (!piece->endOfLine) {
            EXPECT_EQ(piece->data, "E1 (Te )   ");
            break;
        }
        EXPECT_EQ(piece->data.mid(8).trimmed().toInt(), n++);
    }
    EXPECT_EQ(n, 5000);
    EXPECT_EQ(splitter.pendingSize(), 0);
    splitter.append("21.0\r\n");
    const auto rest = splitter.takePiece();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->data, "21.0");
    EXPECT_TRUE(rest->endOfLine);
}

TEST(DisplayClock, ReadsTheFixedFieldsOfADateLine)
{
    struct Case
    {
        const char *line;
        std::optional<std::array<int, 4>> clock; // hour, minute, day, month
    };
    const Case cases[] = {
        {"E14:05    Mi, 05.03.", std::array{14, 5, 5, 3}},
        {"E00:00    So, 31.12.", std::array{0, 0, 31, 12}},
        {"E99:99    So, 99.99.", std::array{99, 99, 99, 99}}, // checked by the caller
        {"E14:05    Mi, 05.03", std::nullopt},                // too short
        {"E14:05    Mi, 05/03.", std::nullopt},
        {"E14-05    Mi, 05.03.", std::nullopt},
        {"E1a:05    Mi, 05.03.", std::nullopt},
        {"E14:05    Mi,  5.03.", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const auto clock = readDisplayClock(QString::fromLatin1(c.line));
        ASSERT_EQ(clock.has_value(), c.clock.has_value());
        if (clock) {
            EXPECT_EQ((std::array{clock->hour, clock->minute, clock->day, clock->month}), *c.clock);
        }
    }
}
