// The Atari ST's ROM routines (st_tos.s): what TOS does for music, linked at
// st_tos::romBase ($FC0000), its entry points at the fixed places
// st_tos_addresses.h gives.
#pragma once
#include <cstdint>

#include "machine/st_tos_addresses.h"

namespace sc68 {

extern const std::uint8_t stTosRom[];
extern const std::uint32_t stTosRomSize;

}  // namespace sc68
