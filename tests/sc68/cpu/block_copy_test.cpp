// A block copy (MOVE (Ay)+,(Ax)+ and a DBRA back to it) run in one call ends
// exactly where the same program run one instruction a call does: registers,
// flags, cycles, instructions and memory. The processor runs such a loop as
// one piece when it can; stepping never lets it. The cases are where the two
// could part: overlap, the loop's own code overwritten, faults, the end of
// RAM, and budgets that run out inside the loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cpu/m68k.h"

using sc68::M68k;
using sc68::M68kRun;

namespace {

constexpr std::uint32_t ramSize = 0x10000;
constexpr std::uint32_t codeAddress = 0x1000;
constexpr std::uint32_t trapAddress = 0x3000;  // every exception ends in a STOP here
constexpr std::uint32_t source = 0x4000;
constexpr std::uint16_t nop = 0x4E71, stop = 0x4E72;
constexpr std::uint16_t moveL = 0x22D8, moveW = 0x32D8, moveB = 0x12D8;  // (A0)+,(A1)+
constexpr std::uint16_t moveBToA7 = 0x1ED8;                              // MOVE.B (A0)+,(A7)+
constexpr std::uint16_t moveLSameRegister = 0x20D8;                      // MOVE.L (A0)+,(A0)+
constexpr std::uint16_t dbraD0 = 0x51C8, backToTheMove = 0xFFFC;

struct Copy {
    const char* what;
    std::uint16_t move;
    std::uint32_t from, to, count;  // A0, A1 (or A7), D0
    bool nopsAsData = false;        // the source holds NOPs instead of a pattern
    std::uint64_t cycleBudget = 1000000;
    std::uint64_t instructionBudget = M68k::noLimit;
};

const Copy copies[] = {
    {"longs", moveL, source, 0x6000, 63},
    {"words", moveW, source, 0x6000, 40},
    {"bytes", moveB, source, 0x6001, 40},
    {"words onto the next word: each copies the one before", moveW, source, source + 2, 100},
    {"bytes to (A7)+, which steps by two", moveBToA7, source, 0x6000, 20},
    {"the same register, not a copy", moveLSameRegister, source, 0x6000, 10},
    {"the count's high word is kept", moveL, source, 0x6000, 0x12340005},
    {"longs over the loop's own code", moveL, source, codeAddress - 16, 15, true},
    {"a long to an odd address", moveL, source, 0x6001, 10},
    {"a word from an odd address", moveW, source + 1, 0x6000, 10},
    {"longs off the end of RAM", moveL, source, ramSize - 8, 7},
    {"longs from beyond RAM", moveL, ramSize - 8, 0x6000, 7},
    {"the cycle budget ends after a DBRA", moveL, source, 0x6000, 200, false, 20 + 10 + 30 * 5},
    {"the cycle budget ends after a MOVE", moveL, source, 0x6000, 200, false, 20 + 30 * 5 - 5},
    {"the instruction budget ends after a MOVE", moveL, source, 0x6000, 200, false, 1000000, 37},
    {"the instruction budget ends after a DBRA", moveL, source, 0x6000, 200, false, 1000000, 38},
};

void PrintTo(const Copy& c, std::ostream* os) { *os << c.what; }

// A 68000 with its RAM, the loop at codeAddress and a STOP after it.
struct Board {
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(ramSize);
    M68k cpu;

    void poke16(std::uint32_t a, std::uint16_t v)
    {
        ram[a] = std::uint8_t(v >> 8);
        ram[a + 1] = std::uint8_t(v);
    }

    explicit Board(const Copy& c)
    {
        cpu.bus().attachRam(ram.data(), ramSize);
        for (std::uint32_t vector = 2; vector < 64; ++vector)
            poke16(4 * vector + 2, std::uint16_t(trapAddress));
        poke16(trapAddress, stop);
        poke16(trapAddress + 2, 0x2700);
        const std::uint16_t loop[] = {c.move, dbraD0, backToTheMove, stop, 0x2700};
        for (std::uint32_t i = 0; i < 5; ++i)
            poke16(codeAddress + 2 * i, loop[i]);
        for (std::uint32_t i = 0; i < 0x400; ++i)
            ram[source + i] = c.nopsAsData ? std::uint8_t(i & 1 ? nop : nop >> 8) : std::uint8_t(i * 7 + 1);
        sc68::M68kRegisters r{};
        r.d[0] = c.count;
        r.a[0] = c.from;
        r.a[1] = c.to;
        r.ssp = c.move == moveBToA7 ? c.to : 0x7800;
        r.usp = 0x7000;
        r.sr = 0x2700;
        r.pc = codeAddress;
        cpu.setRegisters(r);
    }
};

// The same budgets, one instruction a call.
M68kRun runStepped(M68k& cpu, std::uint64_t cycleBudget, std::uint64_t instructionBudget)
{
    const std::uint64_t start = cpu.cycles();
    M68kRun total{sc68::M68kExit::budget, 0, 0};
    while (total.instructions < instructionBudget && cpu.cycles() - start < cycleBudget) {
        const M68kRun r = cpu.run(cycleBudget - (cpu.cycles() - start), 1);
        total.instructions += r.instructions;
        // A call that began stopped would let its budget pass: the whole run
        // returns as the processor stops.
        total.exit = cpu.halted() ? sc68::M68kExit::halted : cpu.stopped() ? sc68::M68kExit::stopped : r.exit;
        if (total.exit != sc68::M68kExit::budget)
            break;
    }
    total.cycles = cpu.cycles() - start;
    return total;
}

class BlockCopyTest : public ::testing::TestWithParam<Copy> {};

TEST_P(BlockCopyTest, EndsWhereSteppingEnds)
{
    const Copy& c = GetParam();
    Board whole(c), stepped(c);
    const M68kRun a = whole.cpu.run(c.cycleBudget, c.instructionBudget);
    const M68kRun b = runStepped(stepped.cpu, c.cycleBudget, c.instructionBudget);

    EXPECT_EQ(a.exit, b.exit);
    EXPECT_EQ(a.instructions, b.instructions);
    EXPECT_EQ(a.cycles, b.cycles);
    const sc68::M68kRegisters ra = whole.cpu.registers(), rb = stepped.cpu.registers();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ra.d[i], rb.d[i]) << "D" << i;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ra.a[i], rb.a[i]) << "A" << i;
    EXPECT_EQ(ra.usp, rb.usp);
    EXPECT_EQ(ra.ssp, rb.ssp);
    EXPECT_EQ(ra.sr, rb.sr);
    EXPECT_EQ(ra.pc, rb.pc);
    EXPECT_TRUE(whole.ram == stepped.ram);
}

INSTANTIATE_TEST_SUITE_P(Loops, BlockCopyTest, ::testing::ValuesIn(copies), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
            name += *p;
    return name;
});

}  // namespace
