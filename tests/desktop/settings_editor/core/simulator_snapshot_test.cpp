// Snapshots as the controller simulator prints them, for both layouts: decoded and encoded
// back unedited they are the same texts, and one edited set point changes only its bytes.

#include "controller_sim.h"
#include "desktop/settings_editor/core/snapshot_decoder.h"
#include "desktop/settings_editor/core/snapshot_encoder.h"
#include "shared/settings_snapshot_codec.h"

#include <gtest/gtest.h>

namespace {

using namespace SettingsVeridaneV26_V27I;
using settings_editor::DecodeContext;

// One simulated device: the firmware string given to the simulator, and the layout, type and
// version that the decoder has to be told to match it.
struct FirmwareCase
{
    const char *firmware;
    SettingsLayout layout;
    int fwTyp;
    int fwVersion;
};

class SimulatorSnapshot : public ::testing::TestWithParam<FirmwareCase>
{};

// Runs the path from device text to tables and back twice on the same loaded image, first unedited
// and then with one edit. The second encode starts again from the loaded image and sockets, not
// from the first result.
TEST_P(SimulatorSnapshot, RoundTripAndOneEdit)
{
    const FirmwareCase &fw = GetParam();
    testing_support::ControllerSim sim(
        {"--tcp", "0", "--firmware", QString::fromLatin1(fw.firmware)});
    ASSERT_TRUE(sim.isReady()) << sim.failure().toStdString();
    // An empty reply still splits into one empty word, so the size check below stops the test
    // before words 2 and 3 are used.
    const QStringList words = sim.command(QStringLiteral("SETTINGS")).value(0).split(' ');
    ASSERT_EQ(words.size(), 4);
    const QByteArray control = words[2].toLatin1();
    const QByteArray socket = words[3].toLatin1();
    // The texts are hexadecimal, two characters for a byte, hence twice the size of the binary
    // image.
    ASSERT_EQ(control.size(), 2 * ImageSize(fw.layout));
    ASSERT_EQ(socket.size(), 2 * tDosen::Size);

    DecodeContext context;
    context.isV27I = fw.layout == SettingsLayout::V27I;
    context.fwTyp = fw.fwTyp;
    context.fwVersion = fw.fwVersion;
    context.socketNames = settings_editor::DefaultSocketNames();
    const rRegelDataV27I image = DecodeControlData(control, fw.layout);
    const tDosen sockets = DecodeSocketData(socket);
    // Whether the second alarm limits exist is derived from firmware type and version, not from
    // the layout: the V27 and V28 cases share the V27I layout.
    const settings_editor::EncodeContext encodeContext{
        context.isV27I, HasSecondAlarmLimits(fw.fwTyp, fw.fwVersion)};

    settings_editor::SnapshotTables tables =
        settings_editor::DecodeSnapshot(image, sockets, context);
    settings_editor::EncodeResult unedited =
        settings_editor::EncodeSnapshot(tables, image, sockets, encodeContext);
    ASSERT_TRUE(unedited.ok()) << unedited.error.toStdString();
    EXPECT_EQ(EncodeControlData(unedited.image, fw.layout), control);
    EXPECT_EQ(EncodeSocketData(unedited.sockets), socket);

    // Sensor 3, process 2: the night set point, big-endian in the text.
    ASSERT_TRUE(tables.sensors[2].setValue(1, QStringLiteral("Sommer_Nacht"), 21.5));
    const settings_editor::EncodeResult edited =
        settings_editor::EncodeSnapshot(tables, image, sockets, encodeContext);
    ASSERT_TRUE(edited.ok()) << edited.error.toStdString();
    // Block positions count sensors and processes from 1, whereas the tables count from 0:
    // sensors[2] with row 1 is position (3, 2).
    const int offset = *RegelDataBlocks::WerteRegelungAt(3, 2) + rWerteRegelung::Sommer_Nacht;
    QByteArray expected = control;
    // The byte offset is doubled for the hex text, and 8 characters cover the 4 bytes of a Single.
    // 21.5 is 1.34375 * 16, which as an IEEE 754 single is 41AC0000.
    expected.replace(2 * offset, 8, "41AC0000");
    EXPECT_EQ(EncodeControlData(edited.image, fw.layout), expected);
    EXPECT_EQ(EncodeSocketData(edited.sockets), socket);
}

// The version number forms the test name, so two cases with the same fwVersion would clash.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SimulatorSnapshot,
    ::testing::Values(FirmwareCase{"veridane V26 DE", SettingsLayout::V26, 1, 26},
                      FirmwareCase{"veridaneI V27 DE", SettingsLayout::V27I, 2, 27},
                      FirmwareCase{"veridaneI V28 EN", SettingsLayout::V27I, 2, 28}),
    [](const auto &info) { return "Version" + std::to_string(info.param.fwVersion); });

} // namespace
