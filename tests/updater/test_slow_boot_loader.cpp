// A boot loader that answers later than one tick: it gets more than one "US", and its late
// answers must not pace the blocks. Real time: about 40 s per run at 80 ms.
#include "flashdeck_window_fixture.h"
#include "updater/intel_hex_writer.h"

namespace {

constexpr int slowFinishTimeoutMs = 240000;

class SlowBootLoader : public FlashdeckWindow, public testing::WithParamInterface<int>
{};

TEST_P(SlowBootLoader, EveryBlockWaitsForItsOwnAcknowledgement)
{
    startLoader({QStringLiteral("--answer-delay"), QString::number(GetParam())});
    makeWindow();
    const QByteArray image = patternImage();
    const QByteArray sent = image.mid(firstSent, endSent - firstSent);
    update(writeHexFile(firmwareFile(image)), slowFinishTimeoutMs);

    const QByteArray raw = m_loader->raw();
    EXPECT_GE(raw.indexOf('O'), 4) << "the loader answered the first \"US\" within one tick";
    // The loader reports every byte that came while it was still writing the block before.
    EXPECT_EQ(m_loader->output().toStdString(), "");
    const QStringList lines = log();
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"Verbindungsaufnahme", "Verbindung mit Veridane"}));
    EXPECT_EQ(lines.mid(2, 488), sectorLines(5, 492));
    EXPECT_EQ(lines.last().toStdString(), "Prüfsumme OK");
    EXPECT_TRUE(loaderImageOnceItHas(sent.size()) == sent) << "the image arrived damaged";
}

INSTANTIATE_TEST_SUITE_P(Answers, SlowBootLoader, testing::Values(80, 150),
                         [](const auto &info) { return std::to_string(info.param) + "ms"; });

} // namespace
