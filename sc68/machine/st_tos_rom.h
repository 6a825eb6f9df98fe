// The Atari ST's ROM routines (st_tos.s): what TOS does for music, linked at
// $FC0000. Entry points are at fixed offsets from the start.
#pragma once
#include <cstdint>

namespace sc68 {

extern const std::uint8_t stTosRom[];
extern const std::uint32_t stTosRomSize;

namespace st_tos {
constexpr std::uint32_t base = 0xFC0000;
constexpr std::uint32_t osHeader = base;
constexpr std::uint32_t verticalBlank = base + 0x40;
constexpr std::uint32_t timerC = base + 0x44;
constexpr std::uint32_t gemdos = base + 0x48;
constexpr std::uint32_t bios = base + 0x4C;
constexpr std::uint32_t xbios = base + 0x50;
constexpr std::uint32_t lineA = base + 0x54;
}  // namespace st_tos

}  // namespace sc68
