// A 68000 with 64 KiB of RAM and helpers to place code and data.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/m68k.h"

// Gives each test a 68000 whose bus reads and writes this fixture's 64 KiB vector as RAM, so the
// helpers' stores are what the processor sees. Values are stored big-endian, as the 68000 does;
// code lays words upward from an address, and vector fills the exception table. Tests place code
// and vectors first, then call start, which zeroes every register except the stack pointers, SR
// and PC.
class M68kFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t ramSize = 0x10000;
    static constexpr std::uint32_t codeAddress = 0x1000;
    static constexpr std::uint32_t stackTop = 0x8000;

    M68kFixture() { cpu.bus().attachRam(ram.data(), ramSize); }

    void poke16(std::uint32_t a, std::uint16_t v)
    {
        // High byte first: poke16(0x1000, 0x4E71) puts 0x4E at 0x1000 and 0x71 at 0x1001.
        ram[a] = std::uint8_t(v >> 8);
        ram[a + 1] = std::uint8_t(v);
    }
    void poke32(std::uint32_t a, std::uint32_t v)
    {
        poke16(a, std::uint16_t(v >> 16));
        poke16(a + 2, std::uint16_t(v));
    }
    std::uint16_t peek16(std::uint32_t a) const { return std::uint16_t(ram[a] << 8 | ram[a + 1]); }
    std::uint32_t peek32(std::uint32_t a) const { return std::uint32_t(peek16(a)) << 16 | peek16(a + 2); }

    void code(std::uint32_t at, std::initializer_list<std::uint16_t> words)
    {
        for (std::uint16_t w : words) {
            poke16(at, w);
            at += 2;
        }
    }
    // Each vector is a long at four times its number: vector(28, h) writes h at 0x70.
    void vector(unsigned number, std::uint32_t handler) { poke32(number * 4, handler); }

    // Supervisor mode, interrupts masked unless `sr` says otherwise.
    void start(std::uint32_t pc = codeAddress, std::uint16_t sr = 0x2700)
    {
        sc68::M68kRegisters r{};
        r.ssp = stackTop;
        r.usp = 0x7000;
        r.sr = sr;
        r.pc = pc;
        cpu.setRegisters(r);
    }

    // Declared before cpu, so the processor is destroyed before the memory it was handed.
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(ramSize);
    sc68::M68k cpu;
};

// Opcodes used by the tests.
namespace op {
constexpr std::uint16_t nop = 0x4E71, stop = 0x4E72, rte = 0x4E73, rts = 0x4E75, reset = 0x4E70;
constexpr std::uint16_t braSelf = 0x60FE;    // BRA.S *
constexpr std::uint16_t moveq42d0 = 0x702A;  // MOVEQ #42,D0
constexpr std::uint16_t addqL1d7 = 0x5287;   // ADDQ.L #1,D7
constexpr std::uint16_t moveToSr = 0x46FC;   // MOVE #imm,SR
constexpr std::uint16_t moveWA0d0 = 0x3010;  // MOVE.W (A0),D0
}  // namespace op
