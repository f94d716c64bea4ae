// The transfer's handshake and block pacing against a scripted line: the test plays the boot
// loader byte by byte and decides when each answer arrives.
#include "case_name.h"
#include "run_until.h"
#include "updater/firmware_transfer.h"
#include "updater/hex_file_to_int.h"
#include "updater/intel_hex_writer.h"
#include "updater/loader_answers.h"

#include <gtest/gtest.h>

namespace {

constexpr int blockSize = FirmwareTransfer::blockSize;
constexpr int payloadSize = FirmwareTransfer::endPosition - FirmwareTransfer::firstPosition;
constexpr int tickMs = 20;

// The program's end of a serial line: keeps what is written, hands out what the test feeds.
class ScriptedLine : public QIODevice
{
public:
    ScriptedLine() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }

    void feed(const QByteArray &bytes)
    {
        m_incoming += bytes;
        emit readyRead();
    }

    QByteArray written;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_incoming.size());
        std::copy_n(m_incoming.constData(), n, data);
        m_incoming.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        written.append(data, size);
        return size;
    }
    qint64 bytesAvailable() const override
    {
        return m_incoming.size() + QIODevice::bytesAvailable();
    }

private:
    QByteArray m_incoming;
};

class TransferPacing : public testing::Test
{
protected:
    void SetUp() override
    {
        QByteArray image(0x10000, char(0xFF));
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 13 + (i >> 7));
        ASSERT_TRUE(m_image
                        .SetText(intelHexFile(image, FirmwareTransfer::firstPosition,
                                              FirmwareTransfer::endPosition),
                                 {})
                        .ok);
        m_payload = FirmwareTransfer::payload(m_image);
        QObject::connect(&m_transfer, &FirmwareTransfer::logLine,
                         [this](const QString &line) { m_log << line; });
        QObject::connect(&m_transfer, &FirmwareTransfer::finished,
                         [this](bool success) { m_result = success; });
    }

    void start() { m_transfer.start(m_line, m_image); }

    // Starts and acknowledges every block: what comes next is taken as the sum.
    void sendWholeImage()
    {
        start();
        m_line.feed("OK");
        for (int block = 1; block < payloadSize / blockSize; ++block)
            m_line.feed("K");
    }

    // "O" and the first n blocks.
    QByteArray imageStart(int blocks) const { return "O" + m_payload.left(blocks * blockSize); }

    // What went out after the greetings: "" for nothing, "O+n" for "O" and the first n blocks.
    std::string afterGreetings() const
    {
        QByteArray sent = m_line.written;
        while (sent.startsWith("US"))
            sent.remove(0, 2);
        if (sent.isEmpty())
            return {};
        for (int blocks = 0; blocks * blockSize <= payloadSize; ++blocks)
            if (sent == imageStart(blocks))
                return "O+" + std::to_string(blocks);
        return "unexpected " + sent.left(8).toHex(' ').toStdString();
    }

    static TransferTimings shortTicks()
    {
        TransferTimings timings;
        timings.tick = std::chrono::milliseconds(tickMs);
        return timings;
    }

    THexFileToInt m_image;
    QByteArray m_payload;
    FirmwareTransfer m_transfer{shortTicks()};
    ScriptedLine m_line;
    QStringList m_log;
    std::optional<bool> m_result;
};

TEST_F(TransferPacing, PromptLoaderGetsTheImageAtOnce)
{
    start();
    ASSERT_EQ(m_line.written, "US");
    m_line.feed("OK");
    EXPECT_EQ(afterGreetings(), "O+1");
    m_line.feed("K");
    EXPECT_EQ(afterGreetings(), "O+2");
}

// A loader slower than one tick gets a second "US"; its late "OK" must not count as the first
// block's "K", or every further block goes out one acknowledgement early.
TEST_F(TransferPacing, LateAnswerToASecondGreetingIsNoBlockAcknowledgement)
{
    start();
    ASSERT_TRUE(runUntil([&] { return m_line.written.size() >= 4; }, 5000));
    const QByteArray greetings = m_line.written;
    for (qsizetype answered = 1; answered < greetings.size() / 2; ++answered) {
        m_line.feed("OK");
        ASSERT_EQ(afterGreetings(), "") << "\"O\" went out while a greeting was unanswered";
    }
    m_line.feed("O");
    m_line.feed("K");
    EXPECT_EQ(m_line.written.left(greetings.size()), greetings);
    EXPECT_EQ(afterGreetings(), "O+1");
    runFor(3 * tickMs);
    EXPECT_EQ(afterGreetings(), "O+1");
    m_line.feed("K");
    EXPECT_EQ(afterGreetings(), "O+2");
    EXPECT_EQ(m_log, (QStringList{"Verbindung mit Veridane", "Sektor 005 OK"}));
}

// A loader that was not yet listening misses greetings and never answers them: after a quiet
// spell the transfer goes on.
TEST_F(TransferPacing, UnansweredGreetingsEndAfterAQuietSpell)
{
    start();
    ASSERT_TRUE(runUntil([&] { return m_line.written.size() >= 6; }, 5000));
    m_line.feed("ok");
    const QByteArray greetings = m_line.written;
    EXPECT_TRUE(greetings == QByteArray("US").repeated(greetings.size() / 2));
    EXPECT_TRUE(runUntil([&] { return !afterGreetings().empty(); }, 5000));
    EXPECT_EQ(m_line.written.left(greetings.size()), greetings);
    EXPECT_EQ(afterGreetings(), "O+1");
}

// An answer later than the quiet spell still arrives as "OK", which is never a block's "K".
TEST_F(TransferPacing, StrayGreetingAnswerDuringTheImageIsSkipped)
{
    start();
    m_line.feed("OK");
    ASSERT_EQ(afterGreetings(), "O+1");
    m_line.feed("OK");
    m_line.feed("o");
    m_line.feed("k");
    EXPECT_EQ(afterGreetings(), "O+1");
    m_line.feed("k");
    EXPECT_EQ(afterGreetings(), "O+2");
}

// What arrived before a block went out cannot acknowledge it.
TEST_F(TransferPacing, OneAcknowledgementPerBlock)
{
    start();
    m_line.feed("OK");
    m_line.feed("KK");
    EXPECT_EQ(afterGreetings(), "O+2");
    runFor(3 * tickMs);
    EXPECT_EQ(afterGreetings(), "O+2");
    m_line.feed("K");
    EXPECT_EQ(afterGreetings(), "O+3");
}

TEST_F(TransferPacing, WholeImageWithTheSum)
{
    sendWholeImage();
    EXPECT_EQ(afterGreetings(), "O+489");
    m_line.feed(QByteArray(1, char(FirmwareTransfer::sum(m_payload))));
    EXPECT_EQ(m_result, true);
    EXPECT_EQ(m_log.size(), 1 + 488 + 2);
    EXPECT_EQ(m_log.last(), "Prüfsumme OK");
}

// Bytes left on the line from before the transfer (a controller's last display line, an
// earlier loader's answer) answer none of its greetings.
TEST_F(TransferPacing, InputFromBeforeTheStartIsNoAnswer)
{
    m_line.feed("OK");
    start();
    m_line.feed("");
    runFor(3 * tickMs);
    EXPECT_EQ(afterGreetings(), "");
    m_line.feed("OK");
    EXPECT_TRUE(runUntil([&] { return afterGreetings() == "O+1"; }, 5000)) << afterGreetings();
}

// The sum is the first byte after the image: text that follows a wrong one and happens to hold
// the right byte does not mend it.
TEST_F(TransferPacing, SumIsTheFirstByteAfterTheImage)
{
    sendWholeImage();
    ASSERT_EQ(afterGreetings(), "O+489");
    const char right = char(FirmwareTransfer::sum(m_payload));
    m_line.feed(QByteArray(1, char(right ^ 0x20)) + "Start " + QByteArray(3, right) + "\r\n");
    EXPECT_EQ(m_result, false);
    EXPECT_EQ(m_log.last(), "Prüfsumme Fehler");
}

// A controller that runs its program prints display lines full of "OK" and "K": none of them is
// the loader's greeting, and one where a block's "K" belongs ends the transfer.
constexpr char displayLine[] = "E1 Status OK, Kanal 1: 7.02 pH\r\n";

TEST_F(TransferPacing, DisplayLineIsNoGreeting)
{
    start();
    m_line.feed(displayLine);
    runFor(3 * tickMs);
    EXPECT_EQ(afterGreetings(), "");
    EXPECT_FALSE(m_result.has_value());
    EXPECT_TRUE(m_log.isEmpty());
    m_line.feed("OK");
    EXPECT_TRUE(runUntil([&] { return afterGreetings() == "O+1"; }, 5000)) << afterGreetings();
}

// An "OK" cut off from the rest of its display line is taken back when the rest comes.
TEST_F(TransferPacing, DisplayLineAfterAnOkCancelsTheGreeting)
{
    start();
    ASSERT_TRUE(runUntil([&] { return m_line.written.size() >= 4; }, 5000));
    m_line.feed("OK");
    ASSERT_EQ(afterGreetings(), "");
    m_line.feed(", Kanal 1: 7.02 pH\r\n");
    runFor(30 * tickMs);
    EXPECT_EQ(afterGreetings(), "");
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(TransferPacing, DisplayLineIsNoBlockAcknowledgement)
{
    start();
    m_line.feed("OK");
    ASSERT_EQ(afterGreetings(), "O+1");
    m_line.feed(displayLine);
    EXPECT_EQ(afterGreetings(), "O+1");
    EXPECT_EQ(m_result, false);
    EXPECT_EQ(m_log, (QStringList{"Verbindung mit Veridane", "Sektor 005 FEHLER"}));
}

struct AnswerCase
{
    const char *received;
    int greetings;         // "OK"s read by takeGreetingAnswers, -1: foreign
    const char *afterRead; // what it leaves
    BlockAnswer answer;    // what takeBlockAcknowledgement reads
    const char *afterAck;  // what that leaves
};

class LoaderAnswers : public testing::TestWithParam<AnswerCase>
{};

TEST_P(LoaderAnswers, GreetingsAndAcknowledgements)
{
    const AnswerCase &c = GetParam();
    QByteArray received = c.received;
    const GreetingRead read = takeGreetingAnswers(received);
    EXPECT_EQ(read.foreign ? -1 : read.answers, c.greetings);
    EXPECT_EQ(received, c.afterRead);
    received = c.received;
    EXPECT_EQ(takeBlockAcknowledgement(received), c.answer);
    EXPECT_EQ(received, c.afterAck);
}

constexpr BlockAnswer pending = BlockAnswer::Pending;
constexpr BlockAnswer acknowledged = BlockAnswer::Acknowledged;
constexpr BlockAnswer foreign = BlockAnswer::Foreign;

INSTANTIATE_TEST_SUITE_P(
    Lines, LoaderAnswers,
    testing::Values(
        AnswerCase{"", 0, "", pending, ""}, AnswerCase{"OK", 1, "", pending, ""},
        AnswerCase{"okOk", 2, "", pending, ""}, AnswerCase{"OKO", 1, "O", pending, "O"},
        AnswerCase{"O", 0, "O", pending, "O"}, AnswerCase{"xO", -1, "", foreign, ""},
        AnswerCase{"OOK", -1, "", foreign, ""}, AnswerCase{"K", -1, "", acknowledged, ""},
        AnswerCase{"kx", -1, "", acknowledged, "x"}, AnswerCase{"OKK", -1, "", acknowledged, ""},
        AnswerCase{"OxK", -1, "", foreign, ""}, AnswerCase{"KOK", -1, "", acknowledged, "OK"},
        AnswerCase{"OKOKKO", -1, "", acknowledged, "O"},
        AnswerCase{"Status OK", -1, "", foreign, ""}, AnswerCase{"OK, Kanal", -1, "", foreign, ""}),
    [](const auto &info) { return caseName(std::string_view(info.param.received)); });

} // namespace
