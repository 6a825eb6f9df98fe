// What TOS leaves behind when it hands the ST to a program, as music needs
// it: the exception vectors pointing at the ROM's routines (st_tos.s), the
// system variables, the memory pool Malloc hands out, the cookie jar that
// says which machine this is, and the MFP as TOS sets it up. The board calls
// these where TOS would have run: before a music starts and at each reset.
#pragma once
#include <cstdint>

#include "chips/mfp68901.h"

namespace sc68 {

struct StTosMachine {
    std::uint32_t screen = 0;   // the screen's address, the top of the free memory
    std::uint32_t dataEnd = 0;  // the end of the music's data: the pool starts well behind it
    bool ste = false;           // the cookie jar says STE
};

// Writes TOS's RAM into the `size` bytes at `ram` (at least st_tos::tosRamEnd).
void writeStTosRam(std::uint8_t* ram, std::uint32_t size, const StTosMachine& machine);

// The MFP as TOS leaves it, from `cycle` on (after its reset).
void configureStTosMfp(Mfp68901& mfp, std::uint64_t cycle);

}  // namespace sc68
