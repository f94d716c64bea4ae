#pragma once

#include "shared/settings_layout.h"

#include <array>
#include <cstddef>
#include <span>

// The controller stores every Single big-endian; the program works on them little-endian.
// The swaps reverse the four bytes of each Single in place and are their own inverse.
namespace SettingsVeridaneV26_V27I {

// Reverses the four bytes at p (0 <-> 3, 1 <-> 2). No alignment is assumed.
void SwapSingle(quint8 *p) noexcept;

// A block of records and the Single fields of one record.
struct SingleBlock
{
    RecordArray records;
    std::span<const int> singles;
};

// Every block of the image that holds Singles, in image order.
inline constexpr std::array V26SingleBlocks{
    SingleBlock{{RegelDataBlocks::SystemEinstellungen, rSystemEinstellungen::Size, 1},
                rSystemEinstellungen::Singles},
    SingleBlock{RegelDataBlocks::WerteRegelung, rWerteRegelung::Singles},
    SingleBlock{RegelDataBlocks::IntervallSteuerung, rIntervallSteuerung::Singles},
    SingleBlock{RegelDataBlocks::StroemungsSimulation, rStroemungsSimulation::Singles},
    SingleBlock{RegelDataBlocks::LichtSimulation, rLichtSimulation::Singles},
    SingleBlock{RegelDataBlocks::MondSimulation, rMondSimulation::Singles},
    SingleBlock{RegelDataBlocks::ZeitschaltUhr, rZeitschaltUhr::Singles},
    SingleBlock{RegelDataBlocks::Futterpause, rFutterpause::Singles},
    SingleBlock{{RegelDataBlocks::FutterpauseGE, rFutterpauseGE::Size, 1}, rFutterpauseGE::Singles},
    SingleBlock{RegelDataBlocks::Lichtfunktion, rLichtfunktion::Singles},
};

inline constexpr std::array<int, 1> HysteresisSingle{0};
inline constexpr std::array V27ISingleBlocks = [] {
    std::array<SingleBlock, V26SingleBlocks.size() + 1> blocks{};
    for (std::size_t i = 0; i < V26SingleBlocks.size(); ++i) {
        blocks[i] = V26SingleBlocks[i];
    }
    blocks.back() = {rRegelDataV27I::WerteRegelungSchalthysterese, HysteresisSingle};
    return blocks;
}();

constexpr std::size_t CountSingles(std::span<const SingleBlock> blocks)
{
    std::size_t count = 0;
    for (const SingleBlock &block : blocks) {
        count += static_cast<std::size_t>(block.records.count) * block.singles.size();
    }
    return count;
}

// Image offsets of every Single listed by `Blocks`, ascending.
template<const auto &Blocks>
constexpr auto CollectSingles()
{
    std::array<int, CountSingles(Blocks)> offsets{};
    std::size_t next = 0;
    for (const SingleBlock &block : Blocks) {
        for (int element = 0; element < block.records.count; ++element) {
            for (int single : block.singles) {
                offsets[next++] = block.records.offset + element * block.records.stride + single;
            }
        }
    }
    return offsets;
}

// The Singles that SwapRegelDataV26 and SwapRegelDataV27I swap.
inline constexpr auto SinglesV26 = CollectSingles<V26SingleBlocks>();
inline constexpr auto SinglesV27I = CollectSingles<V27ISingleBlocks>();

static_assert(SinglesV26.size() == 1018);
static_assert(SinglesV27I.size() == 1050);
static_assert(SinglesV26.back() + 4 <= RegelDataBlocks::SharedSize);
static_assert(SinglesV27I.back() + 4 <= rRegelDataV27I::MemoryCheck);

void SwapRegelDataV26(rRegelDataV26 &image) noexcept;
void SwapRegelDataV27I(rRegelDataV27I &image) noexcept;

} // namespace SettingsVeridaneV26_V27I
