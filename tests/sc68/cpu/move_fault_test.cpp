// The condition codes a MOVE leaves when one of its accesses takes an address
// error. The 68000 sets the flags as its microcode passes the operand through
// the 16-bit ALU, and a fault stops it where it is, so the flags show how far
// it got: a word has its flags before the write; a long from a register has
// none to (An) or (An)+, N and Z of the high word to d16(An) or d8(An,Xn), and
// all of them to -(An), (xxx).w and (xxx).l; a long from memory has the flags
// of its low word, and N and Z of its high word too when the destination's
// address took an extension word or a decrement. A byte never faults, and a
// faulting read leaves the flags alone.
#include "sc68/cpu/m68k_fixture.h"

#include <string>
#include <vector>

namespace {

enum class Ea { dn, an, ind, post, pre, disp, index, absW, absL, pcDisp, pcIndex, imm };

// The operand is 0x80000000 (long), 0x8000 (word) or 0x80 (byte): its N and Z
// differ from those of its low word, and all of them from the flags before.
constexpr std::uint16_t flagX = 0x10, flagN = 0x08, flagZ = 0x04, flagV = 0x02, flagC = 0x01;
constexpr std::uint16_t flagsBefore = flagX | flagZ | flagV | flagC;
constexpr std::uint16_t unchanged = flagsBefore;
constexpr std::uint16_t fullFlags = flagX | flagN;                   // N and Z of the value, V and C clear
constexpr std::uint16_t highWordNZ = flagX | flagN | flagV | flagC;  // V and C as they were
constexpr std::uint16_t lowWordFlags = flagX | flagZ;

const std::vector<Ea> registerSources{Ea::dn, Ea::an, Ea::imm};
const std::vector<Ea> memorySources{Ea::ind,  Ea::post, Ea::pre,    Ea::disp,   Ea::index,
                                    Ea::absW, Ea::absL, Ea::pcDisp, Ea::pcIndex};
const std::vector<Ea> dataSources{Ea::dn,   Ea::ind,  Ea::post,   Ea::pre,     Ea::disp, Ea::index,
                                  Ea::absW, Ea::absL, Ea::pcDisp, Ea::pcIndex, Ea::imm};
const std::vector<Ea> memoryDestinations{Ea::ind, Ea::post, Ea::pre, Ea::disp, Ea::index, Ea::absW, Ea::absL};

struct MoveFault {
    const char* what;
    int size;
    std::vector<Ea> sources, destinations;
    bool oddSource;       // the read faults; otherwise the write does (bytes: nothing does)
    std::uint16_t flags;  // X N Z V C afterwards
};

const MoveFault moveFaults[] = {
    {"byte to an odd address: no fault", 1, dataSources, memoryDestinations, false, fullFlags},
    {"word: flags, then the write", 2, dataSources, memoryDestinations, false, fullFlags},
    {"word from an odd address", 2, memorySources, memoryDestinations, true, unchanged},
    {"long from a register to (An), (An)+: the write first", 4, registerSources, {Ea::ind, Ea::post}, false, unchanged},
    {"long from a register to d16(An), d8(An,Xn): N and Z of the high word",
     4,
     registerSources,
     {Ea::disp, Ea::index},
     false,
     highWordNZ},
    {"long from a register to -(An), (xxx).w, (xxx).l: all flags",
     4,
     registerSources,
     {Ea::pre, Ea::absW, Ea::absL},
     false,
     fullFlags},
    {"long from memory to (An), (An)+, (xxx).l: the low word's flags",
     4,
     memorySources,
     {Ea::ind, Ea::post, Ea::absL},
     false,
     lowWordFlags},
    {"long from memory to -(An), d16(An), d8(An,Xn), (xxx).w: N and Z of the high word too",
     4,
     memorySources,
     {Ea::pre, Ea::disp, Ea::index, Ea::absW},
     false,
     fullFlags},
    {"long from an odd address", 4, memorySources, memoryDestinations, true, unchanged},
};

const char* name(Ea mode)
{
    static const char* const names[] = {"Dn",        "An",      "(An)",    "(An)+",   "-(An)",     "d16(An)",
                                        "d8(An,Xn)", "(xxx).w", "(xxx).l", "d16(PC)", "d8(PC,Xn)", "#imm"};
    return names[int(mode)];
}

class MoveFaultTest : public M68kFixture {
protected:
    static constexpr std::uint32_t handler = 0x2000;
    static constexpr std::uint32_t source = 0x3000;                    // the operand, or one byte before it
    static constexpr std::uint32_t target = 0x4000;                    // the destination, or one byte before it
    static constexpr unsigned sourceRegister = 1, targetRegister = 2;  // A1/D1 and A2
    static constexpr unsigned sourceIndex = 3, targetIndex = 4;        // D3 and D4

    // Runs MOVE.<size> from `from` to `to`; the operand sits at an odd address
    // when `oddSource`, else the destination does. Returns X N Z V C after it.
    std::uint16_t move(int size, Ea from, Ea to, bool oddSource)
    {
        const std::uint32_t value = size == 4 ? 0x80000000u : size == 2 ? 0x8000u : 0x80u;
        const std::uint32_t operand = source + (oddSource ? 1 : 0);
        const std::uint32_t destination = target + (oddSource ? 0 : 1);
        if (!oddSource)
            poke(source, size, value);
        words.clear();
        const std::uint16_t sizeBits = size == 1 ? 0x1000 : size == 2 ? 0x3000 : 0x2000;
        const std::uint16_t field = sourceField(from, size, operand, value);
        const std::uint16_t destinationBits = destinationField(to, size, destination);
        const std::uint16_t opcode = sizeBits | std::uint16_t((destinationBits & 7) << 9) |
                                     std::uint16_t((destinationBits >> 3) << 6) | field;
        std::uint32_t at = codeAddress;
        poke16(at, opcode);
        for (std::uint16_t w : words)
            poke16(at += 2, w);
        code(handler, {op::nop});
        vector(3, handler);
        sc68::M68kRegisters r = registers;
        r.ssp = stackTop;
        r.sr = std::uint16_t(0x2700 | flagsBefore);
        r.pc = codeAddress;
        cpu.setRegisters(r);
        cpu.step();
        faulted = cpu.pc() == handler;
        return cpu.sr() & 0x1F;
    }

    bool faulted = false;

private:
    void poke(std::uint32_t a, int size, std::uint32_t v)
    {
        if (size == 4)
            poke32(a, v);
        else if (size == 2)
            poke16(a, std::uint16_t(v));
        else
            ram[a] = std::uint8_t(v);
    }

    // The source's 6-bit field; its extension words and registers are set up.
    std::uint16_t sourceField(Ea mode, int size, std::uint32_t operand, std::uint32_t value)
    {
        const std::uint32_t pc = codeAddress + 2;  // where PC-relative modes start from
        switch (mode) {
        case Ea::dn: registers.d[sourceRegister] = value; return 0 << 3 | sourceRegister;
        case Ea::an: registers.a[sourceRegister] = value; return 1 << 3 | sourceRegister;
        case Ea::ind: registers.a[sourceRegister] = operand; return 2 << 3 | sourceRegister;
        case Ea::post: registers.a[sourceRegister] = operand; return 3 << 3 | sourceRegister;
        case Ea::pre: registers.a[sourceRegister] = operand + std::uint32_t(size); return 4 << 3 | sourceRegister;
        case Ea::disp:
            registers.a[sourceRegister] = operand - 0x100;
            words.push_back(0x100);
            return 5 << 3 | sourceRegister;
        case Ea::index:
            registers.a[sourceRegister] = operand - 0x110;
            registers.d[sourceIndex] = 0x100;
            words.push_back(std::uint16_t(sourceIndex << 12 | 0x800 | 0x10));  // D3.L, +0x10
            return 6 << 3 | sourceRegister;
        case Ea::absW: words.push_back(std::uint16_t(operand)); return 7 << 3 | 0;
        case Ea::absL:
            words.push_back(std::uint16_t(operand >> 16));
            words.push_back(std::uint16_t(operand));
            return 7 << 3 | 1;
        case Ea::pcDisp: words.push_back(std::uint16_t(operand - pc)); return 7 << 3 | 2;
        case Ea::pcIndex:
            registers.d[sourceIndex] = operand - pc - 0x10;
            words.push_back(std::uint16_t(sourceIndex << 12 | 0x800 | 0x10));
            return 7 << 3 | 3;
        case Ea::imm:
            if (size == 4)
                words.push_back(std::uint16_t(value >> 16));
            words.push_back(std::uint16_t(value));
            return 7 << 3 | 4;
        }
        return 0;
    }

    // The destination's 6-bit field (mode, then register); likewise set up.
    std::uint16_t destinationField(Ea mode, int size, std::uint32_t destination)
    {
        switch (mode) {
        case Ea::ind: registers.a[targetRegister] = destination; return 2 << 3 | targetRegister;
        case Ea::post: registers.a[targetRegister] = destination; return 3 << 3 | targetRegister;
        case Ea::pre:
            // A long writes its low word first, two bytes below the register.
            registers.a[targetRegister] = destination + std::uint32_t(size == 4 ? 2 : size);
            return 4 << 3 | targetRegister;
        case Ea::disp:
            registers.a[targetRegister] = destination - 0x200;
            words.push_back(0x200);
            return 5 << 3 | targetRegister;
        case Ea::index:
            registers.a[targetRegister] = destination - 0x220;
            registers.d[targetIndex] = 0x200;
            words.push_back(std::uint16_t(targetIndex << 12 | 0x800 | 0x20));  // D4.L, +0x20
            return 6 << 3 | targetRegister;
        case Ea::absW: words.push_back(std::uint16_t(destination)); return 7 << 3 | 0;
        case Ea::absL:
            words.push_back(std::uint16_t(destination >> 16));
            words.push_back(std::uint16_t(destination));
            return 7 << 3 | 1;
        default: return 0;
        }
    }

    sc68::M68kRegisters registers{};
    std::vector<std::uint16_t> words;  // extension words, source's first
};

TEST_F(MoveFaultTest, FlagsShowHowFarTheMoveGotBeforeTheFault)
{
    for (const MoveFault& c : moveFaults) {
        for (Ea from : c.sources) {
            for (Ea to : c.destinations) {
                SCOPED_TRACE(std::string(c.what) + ": MOVE." + "?bw?l"[c.size] + " " + name(from) + "," + name(to));
                const std::uint16_t flags = move(c.size, from, to, c.oddSource);
                EXPECT_EQ(faulted, c.size != 1);
                EXPECT_EQ(flags, c.flags);
            }
        }
    }
}

}  // namespace
