/*
 * Supplies the settings image, sockets and context that the decoder and encoder tests share. A
 * test may change these members after construction. It then decodes them into tables and encodes
 * the tables again on top of the same image and sockets, so both directions work from one state.
 */
#pragma once

#include "desktop/settings_editor/core/snapshot_decoder.h"
#include "desktop/settings_editor/core/snapshot_encoder.h"
#include "shared/settings_image_test_data.h"

#include <QDate>
#include <vector>

// A random working image with a few fields set so that the tables show what a test expects.
namespace settings_editor_test {

using namespace SettingsVeridaneV26_V27I;
using settings_editor::DecodeContext;
using settings_editor::EncodeContext;
using settings_editor::SnapshotTables;

struct Snapshot
{
    rRegelDataV27I image;
    tDosen sockets;
    DecodeContext context;

    // The same seed gives the same snapshot, and the sockets use the next seed. isV27I keeps the
    // default of DecodeContext until a test sets it.
    explicit Snapshot(unsigned seed, int fwVersion = 27)
        : image(settings_test::randomRecord<rRegelDataV27I>(seed))
        , sockets(settings_test::randomRecord<tDosen>(seed + 1))
    {
        context.fwTyp = 2;
        context.fwVersion = fwVersion;
        context.socketNames = settings_editor::DefaultSocketNames();
        // Makes group and number readable in the result: group 2, number 3 gives "L2.3".
        context.label = [](int group, int k) {
            return QStringLiteral("L%1.%2").arg(group).arg(k);
        };
        // Every process names a real socket so that its percentages are shown.
        for (int s = 1; s <= 8; ++s) {
            for (int p = 1; p <= 4; ++p) {
                // s + p runs from 2 (1 + 1) to 12 (8 + 4), so the remainder by 17 is the sum
                // itself and never 0.
                image.setByte(*RegelDataBlocks::WerteRegelungAt(s, p) + rWerteRegelung::Dose,
                              static_cast<quint8>((s + p) % 17));
            }
        }
        // The flow simulation entries get the socket numbers 1 to 16, one each.
        for (int k = 1; k <= 16; ++k) {
            image.setByte(*RegelDataBlocks::StroemungsSimulation.at(k) +
                              rStroemungsSimulation::Dose_Ebbe,
                          static_cast<quint8>(k));
        }
    }

    // Worked out at each call, so a firmware or layout that a test sets later reaches the encoder
    // as well as the decoder.
    EncodeContext encodeContext() const
    {
        return {context.isV27I, HasSecondAlarmLimits(context.fwTyp, context.fwVersion)};
    }
    SnapshotTables decode() const
    {
        return settings_editor::DecodeSnapshot(image, sockets, context);
    }
    // The present image and sockets go in next to the tables. Do not change them between decode
    // and encode, or the tables no longer match the bytes below them.
    settings_editor::EncodeResult encode(const SnapshotTables &tables) const
    {
        return settings_editor::EncodeSnapshot(tables, image, sockets, encodeContext());
    }
};

// Offsets where two records differ.
template<class Record>
std::vector<int> differingOffsets(const Record &a, const Record &b)
{
    std::vector<int> offsets;
    // Compares byte by byte, so the offsets come out in ascending order and equal records give an
    // empty list.
    for (int i = 0; i < Record::Size; ++i) {
        if (a.byte(i) != b.byte(i)) {
            offsets.push_back(i);
        }
    }
    return offsets;
}

} // namespace settings_editor_test
