// The 68000's byte order: the most significant byte at the lowest address.
// The machines' RAM and ROM, SC68 and SNDH files and ICE-packed data keep
// their words and long words in it; these read and write them byte by byte,
// on any host and at any alignment.
#pragma once
#include <cstdint>

namespace sc68::big_endian {

constexpr std::uint16_t read16(const std::uint8_t* at) { return std::uint16_t(at[0] << 8 | at[1]); }

constexpr std::uint32_t read32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

constexpr void write16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value);
}

constexpr void write32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = std::uint8_t(value >> 24);
    at[1] = std::uint8_t(value >> 16);
    at[2] = std::uint8_t(value >> 8);
    at[3] = std::uint8_t(value);
}

}  // namespace sc68::big_endian
