// What the instruction handlers are made of: memory accesses with the RAM fast
// path, effective addresses, the status register and the entry points of
// exception processing. Internal to the processor; the condition codes and the
// ALU are in m68k_alu.h, the handler tables in m68k_decode.h.
//
// Timing model: the cycle counter advances as the 68000's bus does. Every bus
// access adds its 4 cycles when it happens (8 for a long), extension words are
// fetched as they are consumed, and handlers add internal cycles and the
// prefetch of the next instruction where the 68000 spends them. The opcode
// itself is read by the run loop without charge: its cost is the prefetch that
// every handler charges. So an access that faults sees the counter at the
// cycle the 68000 started that access.
#pragma once
#include <cstdint>
#include <cstring>

#include "cpu/m68k_state.h"

namespace sc68::m68k {

constexpr std::uint32_t addressMask = 0xFFFFFF;

// ---------------------------------------------------------------- operand sizes

template <int S>
constexpr std::uint32_t sizeMask = S == 1   ? 0xFFu
                                   : S == 2 ? 0xFFFFu
                                            : 0xFFFFFFFFu;
template <int S>
constexpr std::uint32_t sizeMsb = S == 1   ? 0x80u
                                  : S == 2 ? 0x8000u
                                           : 0x80000000u;

template <int S>
constexpr std::uint32_t signExtend(std::uint32_t v)
{
    if constexpr (S == 1)
        return std::uint32_t(std::int32_t(std::int8_t(v)));
    else if constexpr (S == 2)
        return std::uint32_t(std::int32_t(std::int16_t(v)));
    else
        return v;
}

// A register after writing an operand of size S into its low part.
template <int S>
constexpr std::uint32_t merge(std::uint32_t old, std::uint32_t v)
{
    if constexpr (S == 4)
        return v;
    else
        return (old & ~sizeMask<S>) | (v & sizeMask<S>);
}

// ---------------------------------------------------------------- address errors

// How an access that faults reports itself in the group-0 frame: the PC pushed
// is the instruction's address plus pcOffset; the instruction register pushed
// is the opcode, or (irNext) the word before that PC, when the 68000 had
// already moved the next word into it.
struct Spot {
    std::int8_t pcOffset;
    bool irNext = false;
};

// Thrown from a faulting access, caught by the run loop; never leaves the core.
struct AddressFault {
    std::uint32_t address;  // the full 32-bit address the instruction formed
    std::uint32_t pc;
    std::uint16_t ir;
    std::uint8_t access;  // bit 4: read; bits 0-2: function code
};

[[noreturn]] void raiseAddressError(M68kState& s, std::uint32_t address, bool write, bool program, std::uint32_t pc,
                                    bool irNext = false);
[[noreturn]] inline void raiseAddressError(M68kState& s, std::uint32_t address, bool write, bool program, Spot spot)
{
    raiseAddressError(s, address, write, program, s.instructionPc + std::uint32_t(std::int32_t(spot.pcOffset)),
                      spot.irNext);
}

// ---------------------------------------------------------------- raw memory

// The accessors from here on are small and on every handler's path, so they
// are always inlined.

[[gnu::always_inline]] inline std::uint16_t load16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return __builtin_bswap16(v);
}
[[gnu::always_inline]] inline std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
[[gnu::always_inline]] inline void store16(std::uint8_t* p, std::uint16_t v)
{
    v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
}
[[gnu::always_inline]] inline void store32(std::uint8_t* p, std::uint32_t v)
{
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// ---------------------------------------------------------------- devices

// Accesses outside RAM: a device's handlers, or unmapped space. They are rare
// next to RAM accesses and kept out of line as cold, so that the compiler
// leaves the RAM path of every handler free of register saves. A long is two
// word accesses, 4 cycles apart.
[[gnu::cold, gnu::noinline]] inline std::uint8_t deviceReadByte(M68kState& s, std::uint32_t a)
{
    return s.bus->readByte(a, s.cycles);
}
[[gnu::cold, gnu::noinline]] inline std::uint16_t deviceReadWord(M68kState& s, std::uint32_t a, std::uint64_t cycle)
{
    return s.bus->readWord(a, cycle);
}
[[gnu::cold, gnu::noinline]] inline std::uint32_t deviceReadLong(M68kState& s, std::uint32_t a)
{
    const std::uint32_t high = s.bus->readWord(a, s.cycles);
    return high << 16 | s.bus->readWord((a + 2) & addressMask, s.cycles + 4);
}
[[gnu::cold, gnu::noinline]] inline void deviceWriteByte(M68kState& s, std::uint32_t a, std::uint8_t v)
{
    s.bus->writeByte(a, v, s.cycles);
}
[[gnu::cold, gnu::noinline]] inline void deviceWriteWord(M68kState& s, std::uint32_t a, std::uint16_t v,
                                                         std::uint64_t cycle)
{
    s.bus->writeWord(a, v, cycle);
}
[[gnu::cold, gnu::noinline]] inline void deviceWriteLong(M68kState& s, std::uint32_t a, std::uint32_t v)
{
    s.bus->writeWord(a, std::uint16_t(v >> 16), s.cycles);
    s.bus->writeWord((a + 2) & addressMask, std::uint16_t(v), s.cycles + 4);
}
// Low word first, as the 68000 writes a long to -(An).
[[gnu::cold, gnu::noinline]] inline void deviceWriteLongLowFirst(M68kState& s, std::uint32_t a, std::uint32_t v)
{
    s.bus->writeWord((a + 2) & addressMask, std::uint16_t(v), s.cycles);
    s.bus->writeWord(a, std::uint16_t(v >> 16), s.cycles + 4);
}

// A read-modify-write of a byte or word outside RAM (a word's address even):
// the device is found once for both accesses, which come at the cycles the
// read, the prefetch between them and the write give (modifyEa).
template <int S, typename Op>
[[gnu::cold, gnu::noinline]] void deviceModify(M68kState& s, std::uint32_t a, Op op)
{
    s.bus->modify<S>(a, s.cycles, s.cycles + 8, op);
    s.cycles += 12;
}

// Uncharged word access at an even 24-bit address (RAM or bus).
[[gnu::always_inline]] inline std::uint16_t busWord(M68kState& s, std::uint32_t a, std::uint64_t cycle)
{
    return a < s.ramSize ? load16(s.ram + a) : deviceReadWord(s, a, cycle);
}
[[gnu::always_inline]] inline void busWriteWord(M68kState& s, std::uint32_t a, std::uint16_t v, std::uint64_t cycle)
{
    if (a < s.ramSize)
        store16(s.ram + a, v);
    else
        deviceWriteWord(s, a, v, cycle);
}

// ---------------------------------------------------------------- instruction stream

// Handlers read the words that follow the opcode straight from host memory,
// never through the bus: from RAM when the run loop found the whole
// instruction there (up to 10 bytes), else from a copy of the next four words
// that the run loop read through the bus when the instruction started (code in
// a ROM). The cycles are charged as the words are consumed either way.
[[gnu::always_inline]] inline std::uint16_t codeWord(const M68kState& s)
{
    return load16(s.code + ((s.pc - s.codeBase) & addressMask));
}

// The next word of the instruction stream (the program counter is always even).
[[gnu::always_inline]] inline std::uint16_t fetchWord(M68kState& s)
{
    const std::uint16_t v = codeWord(s);
    s.pc += 2;
    s.cycles += 4;
    return v;
}
[[gnu::always_inline]] inline std::uint32_t fetchLong(M68kState& s)
{
    std::uint32_t high = fetchWord(s);
    return high << 16 | fetchWord(s);
}
// A word the 68000 already holds in its prefetch queue: no bus cycle now.
[[gnu::always_inline]] inline std::uint16_t queuedWord(M68kState& s)
{
    const std::uint16_t v = codeWord(s);
    s.pc += 2;
    return v;
}

// ---------------------------------------------------------------- data memory

template <int S>
[[gnu::always_inline]] inline std::uint32_t readMemory(M68kState& s, std::uint32_t address, Spot spot,
                                                       bool program = false)
{
    std::uint32_t v;
    if constexpr (S == 1) {
        std::uint32_t a = address & addressMask;
        v = a < s.ramSize ? s.ram[a] : deviceReadByte(s, a);
        s.cycles += 4;
    } else {
        if (address & 1) [[unlikely]]
            raiseAddressError(s, address, false, program, spot);
        std::uint32_t a = address & addressMask;
        if constexpr (S == 2) {
            v = busWord(s, a, s.cycles);
            s.cycles += 4;
        } else {
            v = a + 2 < s.ramSize ? load32(s.ram + a) : deviceReadLong(s, a);
            s.cycles += 8;
        }
    }
    return v;
}

template <int S>
[[gnu::always_inline]] inline void writeMemory(M68kState& s, std::uint32_t address, std::uint32_t v, Spot spot)
{
    if constexpr (S == 1) {
        std::uint32_t a = address & addressMask;
        if (a < s.ramSize)
            s.ram[a] = std::uint8_t(v);
        else
            deviceWriteByte(s, a, std::uint8_t(v));
        s.cycles += 4;
    } else {
        if (address & 1) [[unlikely]]
            raiseAddressError(s, address, true, false, spot);
        std::uint32_t a = address & addressMask;
        if constexpr (S == 2) {
            busWriteWord(s, a, std::uint16_t(v), s.cycles);
            s.cycles += 4;
        } else {
            if (a + 2 < s.ramSize)
                store32(s.ram + a, v);
            else
                deviceWriteLong(s, a, v);
            s.cycles += 8;
        }
    }
}

// Whether an operand of size S at `address` can be accessed in RAM directly:
// wholly inside RAM, and even unless it is a byte. (RAM's size is even, so
// for an even address this is the test readMemory and writeMemory make.)
template <int S>
[[gnu::always_inline]] inline bool inRam(const M68kState& s, std::uint32_t address)
{
    if constexpr (S != 1)
        if (address & 1)
            return false;
    return (address & addressMask) + S <= s.ramSize;
}

// An access that inRam allows, with its cycles.
template <int S>
[[gnu::always_inline]] inline std::uint32_t readRam(M68kState& s, std::uint32_t address)
{
    const std::uint8_t* p = s.ram + (address & addressMask);
    s.cycles += S == 4 ? 8 : 4;
    if constexpr (S == 1)
        return *p;
    else if constexpr (S == 2)
        return load16(p);
    else
        return load32(p);
}
template <int S>
[[gnu::always_inline]] inline void writeRam(M68kState& s, std::uint32_t address, std::uint32_t v)
{
    std::uint8_t* p = s.ram + (address & addressMask);
    s.cycles += S == 4 ? 8 : 4;
    if constexpr (S == 1)
        *p = std::uint8_t(v);
    else if constexpr (S == 2)
        store16(p, std::uint16_t(v));
    else
        store32(p, v);
}

// A long written low word first, as the 68000 does for -(An) destinations.
inline void writeLongLowFirst(M68kState& s, std::uint32_t address, std::uint32_t v, Spot spot)
{
    if (address & 1) [[unlikely]]
        raiseAddressError(s, address + 2, true, false, spot);
    std::uint32_t a = address & addressMask;
    if (a + 2 < s.ramSize)
        store32(s.ram + a, v);
    else
        deviceWriteLongLowFirst(s, a, v);
    s.cycles += 8;
}

// ---------------------------------------------------------------- stack

constexpr Spot stackSpot{2};

inline void push16(M68kState& s, std::uint32_t v, Spot spot = stackSpot)
{
    s.reg[15] -= 2;
    writeMemory<2>(s, s.reg[15], v, spot);
}
inline void push32(M68kState& s, std::uint32_t v, Spot spot = stackSpot)
{
    s.reg[15] -= 4;
    writeMemory<4>(s, s.reg[15], v, spot);
}
inline std::uint32_t pop16(M68kState& s, Spot spot = stackSpot)
{
    std::uint32_t v = readMemory<2>(s, s.reg[15], spot);
    s.reg[15] += 2;
    return v;
}
inline std::uint32_t pop32(M68kState& s, Spot spot = stackSpot)
{
    std::uint32_t v = readMemory<4>(s, s.reg[15], spot);
    s.reg[15] += 4;
    return v;
}

// ---------------------------------------------------------------- effective addresses

enum EaMode : int {
    eaDn,
    eaAn,
    eaInd,
    eaPost,
    eaPre,
    eaDisp,
    eaIndex,
    eaAbsW,
    eaAbsL,
    eaPcDisp,
    eaPcIndex,
    eaImm,
    eaInvalid
};
constexpr int eaModeCount = 12;

// The mode of a 6-bit effective-address field (mode in bits 5-3, register in 2-0).
constexpr int eaModeOf(unsigned field)
{
    unsigned mode = (field >> 3) & 7, reg = field & 7;
    if (mode < 7)
        return int(mode);
    return reg <= 4 ? eaAbsW + int(reg) : eaInvalid;
}

constexpr bool isMemoryMode(int m) { return m >= eaInd && m <= eaPcIndex; }
constexpr bool isPcRelative(int m) { return m == eaPcDisp || m == eaPcIndex; }

// Extension words an effective address takes.
template <int M, int S>
constexpr int extensionWords = (M == eaDisp || M == eaIndex || M == eaAbsW || M == eaPcDisp || M == eaPcIndex) ? 1
                               : M == eaAbsL                                                                   ? 2
                               : M == eaImm ? (S == 4 ? 2 : 1)
                                            : 0;

// Sets of modes, as the instruction set groups them.
constexpr unsigned modeBit(int m) { return 1u << m; }
constexpr unsigned eaAll = 0xFFF;
constexpr unsigned eaData = eaAll & ~modeBit(eaAn);
constexpr unsigned eaAlterable = 0x1FF;  // Dn .. abs.l
constexpr unsigned eaDataAlterable = eaAlterable & ~modeBit(eaAn);
constexpr unsigned eaMemoryAlterable = eaDataAlterable & ~modeBit(eaDn);
constexpr unsigned eaControl = modeBit(eaInd) | modeBit(eaDisp) | modeBit(eaIndex) | modeBit(eaAbsW) | modeBit(eaAbsL) |
                               modeBit(eaPcDisp) | modeBit(eaPcIndex);
constexpr unsigned eaControlAlterable = eaControl & eaAlterable;

// Where a fault of the operand read reports the PC, by mode and size.
template <int M, int S = 2>
constexpr Spot readSpot{std::int8_t(M == eaPre    ? (S == 4 ? 2 : 4)
                                    : M == eaAbsW ? 4
                                    : M == eaAbsL ? 6
                                                  : 2)};

// (An)+ and -(An) step by the operand size, but keep A7 even.
template <int S>
constexpr std::uint32_t addressStep(unsigned reg)
{
    return (S == 1 && reg == 7) ? 2 : S;
}

// Base + 8-bit displacement + index register from a brief extension word.
[[gnu::always_inline]] inline std::uint32_t indexed(const M68kState& s, std::uint32_t base, std::uint32_t ext)
{
    std::uint32_t index = s.reg[(ext >> 12) & 15];
    if (!(ext & 0x800))
        index = signExtend<2>(index);
    return base + signExtend<1>(ext) + index;
}

// The address of a memory operand, with its extension words and internal
// cycles. -(An) decrements the register here; (An)+ is left to the caller.
template <int M, int S>
[[gnu::always_inline]] inline std::uint32_t eaAddress(M68kState& s, unsigned r)
{
    static_assert(isMemoryMode(M));
    if constexpr (M == eaInd || M == eaPost) {
        return s.reg[8 + r];
    } else if constexpr (M == eaPre) {
        s.cycles += 2;
        return s.reg[8 + r] -= addressStep<S>(r);
    } else if constexpr (M == eaDisp) {
        return s.reg[8 + r] + signExtend<2>(fetchWord(s));
    } else if constexpr (M == eaIndex) {
        s.cycles += 2;
        return indexed(s, s.reg[8 + r], fetchWord(s));
    } else if constexpr (M == eaAbsW) {
        return signExtend<2>(fetchWord(s));
    } else if constexpr (M == eaAbsL) {
        return fetchLong(s);
    } else if constexpr (M == eaPcDisp) {
        std::uint32_t base = s.pc;
        return base + signExtend<2>(fetchWord(s));
    } else {
        std::uint32_t base = s.pc;
        s.cycles += 2;
        return indexed(s, base, fetchWord(s));
    }
}

// -(An) for ADDX, SUBX, ABCD, SBCD: a long is read low word first, the
// register stepping down a word at a time.
template <int S>
[[gnu::always_inline]] inline std::uint32_t readPredecrement(M68kState& s, unsigned r)
{
    std::uint32_t& a = s.reg[8 + r];
    if constexpr (S == 4) {
        // A fault on the first word leaves the register as it was.
        const std::uint32_t low = readMemory<2>(s, a - 2, Spot{4});
        a -= 2;
        const std::uint32_t high = readMemory<2>(s, a -= 2, Spot{4});
        return high << 16 | low;
    } else {
        return readMemory<S>(s, a -= addressStep<S>(r), Spot{4});
    }
}

// (An)+: a byte or word read steps the register first (a faulting read leaves
// it stepped); a long read steps it after its first word.
template <int S>
[[gnu::always_inline]] inline std::uint32_t readPostincrement(M68kState& s, unsigned r, Spot spot)
{
    const std::uint32_t a = s.reg[8 + r];
    if constexpr (S == 4) {
        const std::uint32_t v = readMemory<4>(s, a, spot);
        s.reg[8 + r] = a + 4;
        return v;
    } else {
        s.reg[8 + r] = a + addressStep<S>(r);
        return readMemory<S>(s, a, spot);
    }
}

// Read the operand of size S at an effective address (any mode).
template <int M, int S>
[[gnu::always_inline]] inline std::uint32_t readEa(M68kState& s, unsigned r, Spot spot = readSpot<M, S>)
{
    if constexpr (M == eaDn) {
        return s.reg[r] & sizeMask<S>;
    } else if constexpr (M == eaAn) {
        return s.reg[8 + r] & sizeMask<S>;
    } else if constexpr (M == eaImm) {
        if constexpr (S == 4)
            return fetchLong(s);
        else
            return fetchWord(s) & sizeMask<S>;
    } else if constexpr (M == eaPost) {
        return readPostincrement<S>(s, r, spot);
    } else {
        std::uint32_t a = eaAddress<M, S>(s, r);
        return readMemory<S>(s, a, spot, isPcRelative(M));
    }
}

// Read, modify and write back an operand of size S in a data register or in
// memory: read, prefetch, write (the 68000's order). `op` gets the operand
// and returns the new value.
template <int M, int S, typename Op>
[[gnu::always_inline]] inline void modifyEa(M68kState& s, unsigned r, Op op, Spot spot = readSpot<M, S>)
{
    if constexpr (M == eaDn) {
        s.reg[r] = merge<S>(s.reg[r], op(s.reg[r] & sizeMask<S>));
        s.cycles += 4;
    } else {
        const std::uint32_t a = eaAddress<M, S>(s, r);
        if constexpr (M == eaPost && S != 4)
            s.reg[8 + r] = a + addressStep<S>(r);
        if constexpr (S != 4) {
            if ((S == 1 || !(a & 1)) && (a & addressMask) >= s.ramSize) [[unlikely]] {
                deviceModify<S>(s, a & addressMask, op);
                return;
            }
        }
        const std::uint32_t v = op(readMemory<S>(s, a, spot));
        if constexpr (M == eaPost && S == 4)
            s.reg[8 + r] = a + 4;
        s.cycles += 4;
        writeMemory<S>(s, a, v, spot);
    }
}

// ---------------------------------------------------------------- status register

constexpr std::uint16_t srImplemented = 0xA71F;  // T, S, I2-I0, X N Z V C

inline std::uint16_t readSr(const M68kState& s)
{
    return std::uint16_t((s.trace ? 0x8000 : 0) | (s.supervisor ? 0x2000 : 0) | (s.mask << 8) | (s.flagX << 4) |
                         (s.flagN >> 31 << 3) | (s.flagZ == 0 ? 4 : 0) | (s.flagV << 1) | s.flagC);
}
void writeCcr(M68kState& s, std::uint16_t value);
// Also switches stack pointers and asks the run loop for attention when an
// interrupt becomes acceptable or trace is switched on.
void writeSr(M68kState& s, std::uint16_t value);

// ---------------------------------------------------------------- exceptions

// Vector numbers.
enum Vector : unsigned {
    vecAddressError = 3,
    vecIllegal = 4,
    vecZeroDivide = 5,
    vecChk = 6,
    vecTrapv = 7,
    vecPrivilege = 8,
    vecTrace = 9,
    vecLineA = 10,
    vecLineF = 11,
    vecAutovector = 24,
    vecTrap = 32
};

// Group 1 and 2 exception processing: enter supervisor mode, stack PC and SR,
// continue at the vector. The caller charges the cycles.
void exception(M68kState& s, unsigned vector, std::uint32_t returnPc);

// Continue at `target`; an odd target takes an address error on the fetch,
// which reports `faultPc`.
inline void jumpTo(M68kState& s, std::uint32_t target, std::uint32_t faultPc)
{
    if (target & 1) [[unlikely]]
        raiseAddressError(s, target, false, true, faultPc);
    s.pc = target;
}

// Group 0: stack the 14-byte frame and continue at vector 3; halts on a double
// fault. Called by the run loop with what the faulting access threw.
void takeAddressError(M68kState& s, const AddressFault& f);
// Interrupt (autovectored unless the acknowledge hook gives a vector) and trace.
void takeInterrupt(M68kState& s);
void takeTrace(M68kState& s);

// Illegal instruction, privilege violation and the unimplemented lines: the
// stacked PC is the instruction's own address.
void illegalInstruction(M68kState& s, std::uint32_t opcode);
void privilegeViolation(M68kState& s);
void lineA(M68kState& s, std::uint32_t opcode);
void lineF(M68kState& s, std::uint32_t opcode);

}  // namespace sc68::m68k
