// The Amiga's beam counters (Agnus), read by replays that time their DMA
// waits on the raster: VPOSR and VHPOSR derived from the 68000's cycle count.
// PAL, not interlaced: every frame is a long frame of 313 lines of 227 colour
// clocks (two 68000 cycles each), about 49.92 frames a second.
#pragma once
#include <cstdint>

namespace sc68::amiga_beam {

constexpr std::uint32_t vposr = 0x004;  // offsets in the custom chip area
constexpr std::uint32_t vhposr = 0x006;

constexpr std::uint64_t cyclesPerColourClock = 2;
constexpr std::uint64_t colourClocksPerLine = 227;
constexpr std::uint64_t linesPerFrame = 313;
constexpr std::uint16_t longFrame = 0x8000;  // VPOSR bit 15 (LOF); Agnus id 0 (OCS, PAL)

constexpr std::uint32_t line(std::uint64_t cycle)
{
    return std::uint32_t(cycle / cyclesPerColourClock / colourClocksPerLine % linesPerFrame);
}

constexpr std::uint32_t horizontal(std::uint64_t cycle)
{
    return std::uint32_t(cycle / cyclesPerColourClock % colourClocksPerLine);
}

// VPOSR: LOF, Agnus id, and the vertical position's bit 8.
constexpr std::uint16_t readVposr(std::uint64_t cycle) { return std::uint16_t(longFrame | (line(cycle) >> 8 & 1)); }

// VHPOSR: vertical position bits 7-0, horizontal position in colour clocks.
constexpr std::uint16_t readVhposr(std::uint64_t cycle)
{
    return std::uint16_t((line(cycle) & 0xFF) << 8 | horizontal(cycle));
}

}  // namespace sc68::amiga_beam
