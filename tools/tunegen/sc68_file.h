// Writes an SC68 music file with one music whose data carries its own replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tunegen {

// The 56 bytes every SC68 file starts with: 55 characters and a zero byte.
constexpr char sc68Identification[] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ";
constexpr std::size_t sc68IdentificationSize = sizeof sc68Identification;  // counts the zero byte
static_assert(sc68IdentificationSize == 56);

struct Sc68Music {
    std::string title;     // "FN": the disk name
    std::string composer;  // "AN" and "CN"
    std::uint32_t loadAddress = 0;
    std::uint32_t seconds = 0;       // "TI"
    std::uint32_t hardware = 0;      // "TY": 1 YM-2149, 2 STE DMA, 4 Paula
    std::vector<std::uint8_t> data;  // "DA"
};

// Identification, the "SC68" base chunk, then FN, MU, AN, CN, AT, TI, TY, LP
// (0xFFFFFFFF, skipped by loaders that do not know it), DA and EF.
std::vector<std::uint8_t> writeSc68(const Sc68Music& music);

}  // namespace tunegen
