// The emulated machine's RAM as the tests read it back: the longs and words a
// replay of ours leaves there, big-endian as the 68000 wrote them.
#pragma once
#include <cstdint>

#include "api/instance68.h"

namespace sc68test {

inline std::uint32_t ramLong(api68_t* instance, std::uint32_t address)
{
    const std::uint8_t* ram = instance->machine.cpu().bus().ram();
    return std::uint32_t(ram[address] << 24 | ram[address + 1] << 16 | ram[address + 2] << 8 | ram[address + 3]);
}

inline std::uint16_t ramWord(api68_t* instance, std::uint32_t address)
{
    return std::uint16_t(ramLong(instance, address) >> 16);
}

}  // namespace sc68test
