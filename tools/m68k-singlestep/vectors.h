// Reader for the 68000 single-instruction test vectors (tests/data/m68000,
// format in its README.md).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace m68kvectors {

struct RamWord {
    std::uint32_t address;
    std::uint16_t value;
};

struct State {
    std::uint32_t d[8];
    std::uint32_t a[7];
    std::uint32_t usp, ssp, sr, pc;  // pc: the instruction's address + 4 (prefetch)
    std::uint32_t prefetch[2];
    std::vector<RamWord> ram;
};

struct Test {
    std::string name;
    State initial, final;
    std::uint32_t cycles;
};

// Reads every test of a file. Returns false with a reason on a malformed file.
bool readFile(const std::string& path, std::vector<Test>& tests, std::string& error);

}  // namespace m68kvectors
