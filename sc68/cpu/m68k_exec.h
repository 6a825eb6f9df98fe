// What the instruction handlers are made of: memory accesses with the RAM fast
// path, effective addresses, condition codes, and the entry points of
// exception processing. Internal to the processor.
//
// Timing model: the cycle counter advances as the 68000's bus does. Every bus
// access adds its 4 cycles when it happens (8 for a long), extension words are
// fetched as they are consumed, and handlers add internal cycles and the
// prefetch of the next instruction where the 68000 spends them. The opcode
// itself is read by the run loop without charge: its cost is the prefetch that
// every handler charges. So an access that faults sees the counter at the
// cycle the 68000 started that access.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cpu/m68k_state.h"

namespace sc68::m68k {

using Handler = void (*)(M68kState& s, uint32_t opcode);

constexpr uint32_t addressMask = 0xFFFFFF;

// ---------------------------------------------------------------- operand sizes

template <int S>
constexpr uint32_t sizeMask = S == 1   ? 0xFFu
                              : S == 2 ? 0xFFFFu
                                       : 0xFFFFFFFFu;
template <int S>
constexpr uint32_t sizeMsb = S == 1   ? 0x80u
                             : S == 2 ? 0x8000u
                                      : 0x80000000u;

template <int S>
constexpr uint32_t signExtend(uint32_t v)
{
    if constexpr (S == 1)
        return uint32_t(int32_t(int8_t(v)));
    else if constexpr (S == 2)
        return uint32_t(int32_t(int16_t(v)));
    else
        return v;
}

// A register after writing an operand of size S into its low part.
template <int S>
constexpr uint32_t merge(uint32_t old, uint32_t v)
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
    int8_t pcOffset;
    bool irNext = false;
};

// Thrown from a faulting access, caught by the run loop; never leaves the core.
struct AddressFault {
    uint32_t address;  // the full 32-bit address the instruction formed
    uint32_t pc;
    uint16_t ir;
    uint8_t access;  // bit 4: read; bits 0-2: function code
};

[[noreturn]] void raiseAddressError(M68kState& s, uint32_t address, bool write, bool program,
                                    uint32_t pc, bool irNext = false);
[[noreturn]] inline void raiseAddressError(M68kState& s, uint32_t address, bool write, bool program,
                                           Spot spot)
{
    raiseAddressError(s, address, write, program,
                      s.instructionPc + uint32_t(int32_t(spot.pcOffset)), spot.irNext);
}

// ---------------------------------------------------------------- raw memory

// The accessors from here on are small and on every handler's path, so they
// are always inlined.

[[gnu::always_inline]] inline uint16_t load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return __builtin_bswap16(v);
}
[[gnu::always_inline]] inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
[[gnu::always_inline]] inline void store16(uint8_t* p, uint16_t v)
{
    v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
}
[[gnu::always_inline]] inline void store32(uint8_t* p, uint32_t v)
{
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Uncharged word access at an even 24-bit address (RAM or bus).
[[gnu::always_inline]] inline uint16_t busWord(M68kState& s, uint32_t a, uint64_t cycle)
{
    return a < s.ramSize ? load16(s.ram + a) : s.bus->readWord(a, cycle);
}
[[gnu::always_inline]] inline void busWriteWord(M68kState& s, uint32_t a, uint16_t v,
                                                uint64_t cycle)
{
    if (a < s.ramSize)
        store16(s.ram + a, v);
    else
        s.bus->writeWord(a, v, cycle);
}

// ---------------------------------------------------------------- instruction stream

// The next word of the instruction stream (the program counter is always even).
[[gnu::always_inline]] inline uint16_t fetchWord(M68kState& s)
{
    uint32_t a = s.pc & addressMask;
    s.pc += 2;
    uint16_t v = busWord(s, a, s.cycles);
    s.cycles += 4;
    return v;
}
[[gnu::always_inline]] inline uint32_t fetchLong(M68kState& s)
{
    uint32_t high = fetchWord(s);
    return high << 16 | fetchWord(s);
}
// A word the 68000 already holds in its prefetch queue: no bus cycle now.
[[gnu::always_inline]] inline uint16_t queuedWord(M68kState& s)
{
    uint32_t a = s.pc & addressMask;
    s.pc += 2;
    return busWord(s, a, s.cycles);
}

// ---------------------------------------------------------------- data memory

template <int S>
[[gnu::always_inline]] inline uint32_t readMemory(M68kState& s, uint32_t address, Spot spot,
                                                  bool program = false)
{
    uint32_t v;
    if constexpr (S == 1) {
        uint32_t a = address & addressMask;
        v = a < s.ramSize ? s.ram[a] : s.bus->readByte(a, s.cycles);
        s.cycles += 4;
    } else {
        if (address & 1) [[unlikely]]
            raiseAddressError(s, address, false, program, spot);
        uint32_t a = address & addressMask;
        if constexpr (S == 2) {
            v = busWord(s, a, s.cycles);
            s.cycles += 4;
        } else {
            if (a + 2 < s.ramSize) [[likely]] {
                v = load32(s.ram + a);
            } else {
                v = uint32_t(s.bus->readWord(a, s.cycles)) << 16;
                v |= s.bus->readWord((a + 2) & addressMask, s.cycles + 4);
            }
            s.cycles += 8;
        }
    }
    return v;
}

template <int S>
[[gnu::always_inline]] inline void writeMemory(M68kState& s, uint32_t address, uint32_t v,
                                               Spot spot)
{
    if constexpr (S == 1) {
        uint32_t a = address & addressMask;
        if (a < s.ramSize)
            s.ram[a] = uint8_t(v);
        else
            s.bus->writeByte(a, uint8_t(v), s.cycles);
        s.cycles += 4;
    } else {
        if (address & 1) [[unlikely]]
            raiseAddressError(s, address, true, false, spot);
        uint32_t a = address & addressMask;
        if constexpr (S == 2) {
            busWriteWord(s, a, uint16_t(v), s.cycles);
            s.cycles += 4;
        } else {
            if (a + 2 < s.ramSize) [[likely]] {
                store32(s.ram + a, v);
            } else {
                s.bus->writeWord(a, uint16_t(v >> 16), s.cycles);
                s.bus->writeWord((a + 2) & addressMask, uint16_t(v), s.cycles + 4);
            }
            s.cycles += 8;
        }
    }
}

// A long written low word first, as the 68000 does for -(An) destinations.
inline void writeLongLowFirst(M68kState& s, uint32_t address, uint32_t v, Spot spot)
{
    if (address & 1) [[unlikely]]
        raiseAddressError(s, address + 2, true, false, spot);
    uint32_t a = address & addressMask;
    if (a + 2 < s.ramSize) [[likely]] {
        store32(s.ram + a, v);
    } else {
        s.bus->writeWord((a + 2) & addressMask, uint16_t(v), s.cycles);
        s.bus->writeWord(a, uint16_t(v >> 16), s.cycles + 4);
    }
    s.cycles += 8;
}

// ---------------------------------------------------------------- stack

constexpr Spot stackSpot{2};

inline void push16(M68kState& s, uint32_t v, Spot spot = stackSpot)
{
    s.reg[15] -= 2;
    writeMemory<2>(s, s.reg[15], v, spot);
}
inline void push32(M68kState& s, uint32_t v, Spot spot = stackSpot)
{
    s.reg[15] -= 4;
    writeMemory<4>(s, s.reg[15], v, spot);
}
inline uint32_t pop16(M68kState& s, Spot spot = stackSpot)
{
    uint32_t v = readMemory<2>(s, s.reg[15], spot);
    s.reg[15] += 2;
    return v;
}
inline uint32_t pop32(M68kState& s, Spot spot = stackSpot)
{
    uint32_t v = readMemory<4>(s, s.reg[15], spot);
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
constexpr int extensionWords = (M == eaDisp || M == eaIndex || M == eaAbsW || M == eaPcDisp ||
                                M == eaPcIndex)
                                   ? 1
                               : M == eaAbsL ? 2
                               : M == eaImm  ? (S == 4 ? 2 : 1)
                                             : 0;

// Sets of modes, as the instruction set groups them.
constexpr unsigned modeBit(int m) { return 1u << m; }
constexpr unsigned eaAll = 0xFFF;
constexpr unsigned eaData = eaAll & ~modeBit(eaAn);
constexpr unsigned eaAlterable = 0x1FF;  // Dn .. abs.l
constexpr unsigned eaDataAlterable = eaAlterable & ~modeBit(eaAn);
constexpr unsigned eaMemoryAlterable = eaDataAlterable & ~modeBit(eaDn);
constexpr unsigned eaControl = modeBit(eaInd) | modeBit(eaDisp) | modeBit(eaIndex) |
                               modeBit(eaAbsW) | modeBit(eaAbsL) | modeBit(eaPcDisp) |
                               modeBit(eaPcIndex);
constexpr unsigned eaControlAlterable = eaControl & eaAlterable;

// Where a fault of the operand read reports the PC, by mode and size.
template <int M, int S = 2>
constexpr Spot readSpot{int8_t(M == eaPre    ? (S == 4 ? 2 : 4)
                               : M == eaAbsW ? 4
                               : M == eaAbsL ? 6
                                             : 2)};

// (An)+ and -(An) step by the operand size, but keep A7 even.
template <int S>
constexpr uint32_t addressStep(unsigned reg)
{
    return (S == 1 && reg == 7) ? 2 : S;
}

// Base + 8-bit displacement + index register from a brief extension word.
[[gnu::always_inline]] inline uint32_t indexed(const M68kState& s, uint32_t base, uint32_t ext)
{
    uint32_t index = s.reg[(ext >> 12) & 15];
    if (!(ext & 0x800))
        index = signExtend<2>(index);
    return base + signExtend<1>(ext) + index;
}

// The address of a memory operand, with its extension words and internal
// cycles. -(An) decrements the register here; (An)+ is left to the caller.
template <int M, int S>
[[gnu::always_inline]] inline uint32_t eaAddress(M68kState& s, unsigned r)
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
        uint32_t base = s.pc;
        return base + signExtend<2>(fetchWord(s));
    } else {
        uint32_t base = s.pc;
        s.cycles += 2;
        return indexed(s, base, fetchWord(s));
    }
}

// -(An) for ADDX, SUBX, ABCD, SBCD: a long is read low word first, the
// register stepping down a word at a time.
template <int S>
[[gnu::always_inline]] inline uint32_t readPredecrement(M68kState& s, unsigned r)
{
    uint32_t& a = s.reg[8 + r];
    if constexpr (S == 4) {
        // A fault on the first word leaves the register as it was.
        const uint32_t low = readMemory<2>(s, a - 2, Spot{4});
        a -= 2;
        const uint32_t high = readMemory<2>(s, a -= 2, Spot{4});
        return high << 16 | low;
    } else {
        return readMemory<S>(s, a -= addressStep<S>(r), Spot{4});
    }
}

// (An)+: a byte or word read steps the register first (a faulting read leaves
// it stepped); a long read steps it after its first word.
template <int S>
[[gnu::always_inline]] inline uint32_t readPostincrement(M68kState& s, unsigned r, Spot spot)
{
    const uint32_t a = s.reg[8 + r];
    if constexpr (S == 4) {
        const uint32_t v = readMemory<4>(s, a, spot);
        s.reg[8 + r] = a + 4;
        return v;
    } else {
        s.reg[8 + r] = a + addressStep<S>(r);
        return readMemory<S>(s, a, spot);
    }
}

// Read the operand of size S at an effective address (any mode).
template <int M, int S>
[[gnu::always_inline]] inline uint32_t readEa(M68kState& s, unsigned r, Spot spot = readSpot<M, S>)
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
        uint32_t a = eaAddress<M, S>(s, r);
        return readMemory<S>(s, a, spot, isPcRelative(M));
    }
}

// Read, modify and write back an operand of size S in a data register or in
// memory: read, prefetch, write (the 68000's order). `op` gets the operand
// and returns the new value.
template <int M, int S, typename Op>
[[gnu::always_inline]] inline void modifyEa(M68kState& s, unsigned r, Op op,
                                            Spot spot = readSpot<M, S>)
{
    if constexpr (M == eaDn) {
        s.reg[r] = merge<S>(s.reg[r], op(s.reg[r] & sizeMask<S>));
        s.cycles += 4;
    } else {
        const uint32_t a = eaAddress<M, S>(s, r);
        if constexpr (M == eaPost && S != 4)
            s.reg[8 + r] = a + addressStep<S>(r);
        const uint32_t v = op(readMemory<S>(s, a, spot));
        if constexpr (M == eaPost && S == 4)
            s.reg[8 + r] = a + 4;
        s.cycles += 4;
        writeMemory<S>(s, a, v, spot);
    }
}

// ---------------------------------------------------------------- condition codes

template <int S>
inline void setNZ(M68kState& s, uint32_t result)
{
    s.flagN = s.flagZ = signExtend<S>(result & sizeMask<S>);
}

template <int S>
inline void setLogicFlags(M68kState& s, uint32_t result)
{
    setNZ<S>(s, result);
    s.flagV = s.flagC = 0;
}

// dst + src, flags X N Z V C. Operands are already cut to size.
template <int S>
inline uint32_t addWithFlags(M68kState& s, uint32_t src, uint32_t dst)
{
    uint32_t r = (dst + src) & sizeMask<S>;
    s.flagC = s.flagX = S == 4 ? (r < dst) : ((dst + src) >> (8 * S)) & 1;
    s.flagV = (((src ^ r) & (dst ^ r)) >> (8 * S - 1)) & 1;
    setNZ<S>(s, r);
    return r;
}

// dst - src, flags N Z V C (compare).
template <int S>
inline uint32_t compareWithFlags(M68kState& s, uint32_t src, uint32_t dst)
{
    uint32_t r = (dst - src) & sizeMask<S>;
    s.flagC = src > dst;
    s.flagV = (((src ^ dst) & (r ^ dst)) >> (8 * S - 1)) & 1;
    setNZ<S>(s, r);
    return r;
}

// dst - src, flags X N Z V C.
template <int S>
inline uint32_t subtractWithFlags(M68kState& s, uint32_t src, uint32_t dst)
{
    uint32_t r = compareWithFlags<S>(s, src, dst);
    s.flagX = s.flagC;
    return r;
}

// dst + src + X; Z only cleared.
template <int S>
inline uint32_t addExtendedWithFlags(M68kState& s, uint32_t src, uint32_t dst)
{
    uint64_t wide = uint64_t(dst) + src + s.flagX;
    uint32_t r = uint32_t(wide) & sizeMask<S>;
    s.flagC = s.flagX = uint32_t(wide >> (8 * S)) & 1;
    s.flagV = (((src ^ r) & (dst ^ r)) >> (8 * S - 1)) & 1;
    s.flagN = signExtend<S>(r);
    s.flagZ |= r;
    return r;
}

// dst - src - X; Z only cleared.
template <int S>
inline uint32_t subtractExtendedWithFlags(M68kState& s, uint32_t src, uint32_t dst)
{
    uint64_t wide = uint64_t(dst) - src - s.flagX;
    uint32_t r = uint32_t(wide) & sizeMask<S>;
    s.flagC = s.flagX = uint32_t(wide >> (8 * S)) & 1;
    s.flagV = (((src ^ dst) & (r ^ dst)) >> (8 * S - 1)) & 1;
    s.flagN = signExtend<S>(r);
    s.flagZ |= r;
    return r;
}

inline bool flagNSet(const M68kState& s) { return s.flagN >> 31; }

// The sixteen conditions of Bcc, DBcc and Scc.
template <int C>
inline bool condition(const M68kState& s)
{
    const bool n = flagNSet(s), z = s.flagZ == 0, v = s.flagV, c = s.flagC;
    if constexpr (C == 0)
        return true;
    else if constexpr (C == 1)
        return false;
    else if constexpr (C == 2)
        return !c && !z;  // HI
    else if constexpr (C == 3)
        return c || z;  // LS
    else if constexpr (C == 4)
        return !c;  // CC
    else if constexpr (C == 5)
        return c;  // CS
    else if constexpr (C == 6)
        return !z;  // NE
    else if constexpr (C == 7)
        return z;  // EQ
    else if constexpr (C == 8)
        return !v;  // VC
    else if constexpr (C == 9)
        return v;  // VS
    else if constexpr (C == 10)
        return !n;  // PL
    else if constexpr (C == 11)
        return n;  // MI
    else if constexpr (C == 12)
        return n == v;  // GE
    else if constexpr (C == 13)
        return n != v;  // LT
    else if constexpr (C == 14)
        return !z && n == v;  // GT
    else
        return z || n != v;  // LE
}

// ---------------------------------------------------------------- status register

constexpr uint16_t srImplemented = 0xA71F;  // T, S, I2-I0, X N Z V C

uint16_t readSr(const M68kState& s);
void writeCcr(M68kState& s, uint16_t value);
// Also switches stack pointers and asks the run loop for attention when an
// interrupt becomes acceptable or trace is switched on.
void writeSr(M68kState& s, uint16_t value);
void requestAttention(M68kState& s);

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
void exception(M68kState& s, unsigned vector, uint32_t returnPc);

// Continue at `target`; an odd target takes an address error on the fetch,
// which reports `faultPc`.
inline void jumpTo(M68kState& s, uint32_t target, uint32_t faultPc)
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
void illegalInstruction(M68kState& s, uint32_t opcode);
void privilegeViolation(M68kState& s);
void lineA(M68kState& s, uint32_t opcode);
void lineF(M68kState& s, uint32_t opcode);

// ---------------------------------------------------------------- handler tables

using HandlerTable = std::array<Handler, 65536>;

// Calls f(field, mode) for every 6-bit effective-address field whose mode is
// in the set.
template <typename F>
void forEachEa(unsigned modes, F f)
{
    for (unsigned field = 0; field < 64; ++field) {
        int m = eaModeOf(field);
        if (m != eaInvalid && (modes >> m & 1))
            f(field, m);
    }
}

// The handler for mode M if M is in Modes: make(std::integral_constant<int, M>).
template <unsigned Modes, int M, typename Make>
constexpr Handler handlerForMode(Make make)
{
    if constexpr ((Modes >> M) & 1)
        return make(std::integral_constant<int, M>{});
    else
        return nullptr;
}
template <unsigned Modes, typename Make, int... M>
constexpr std::array<Handler, eaModeCount> handlersByMode(Make make,
                                                          std::integer_sequence<int, M...>)
{
    return {handlerForMode<Modes, M>(make)...};
}

// Install a handler per mode at base | field for every field whose mode is in
// Modes, and for each of the eight registers in bits 11-9 when `perRegister`.
// Handlers are instantiated for the modes of the set only.
template <unsigned Modes, typename Make>
void installEa(HandlerTable& t, uint32_t base, Make make, bool perRegister = false)
{
    const auto handlers =
        handlersByMode<Modes>(make, std::make_integer_sequence<int, eaModeCount>{});
    for (uint32_t r = 0; r < (perRegister ? 8u : 1u); ++r)
        forEachEa(Modes, [&](unsigned field, int m) { t[base | r << 9 | field] = handlers[m]; });
}

// The mode of a handler template argument made by installEa.
template <typename M>
constexpr int modeOf = M::value;

// Each group of instructions fills in its opcodes.
void installMove(HandlerTable& t);
void installArithmetic(HandlerTable& t);
void installLogic(HandlerTable& t);
void installShifts(HandlerTable& t);
void installBits(HandlerTable& t);
void installBcd(HandlerTable& t);
void installMultiplyDivide(HandlerTable& t);
void installFlow(HandlerTable& t);
void installSystem(HandlerTable& t);
void installMultiple(HandlerTable& t);

const HandlerTable& handlerTable();

}  // namespace sc68::m68k
