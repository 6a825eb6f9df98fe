// ASL, ASR, LSL, LSR, ROL, ROR, ROXL, ROXR on data registers and on memory words.
#include "cpu/m68k_alu.h"
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

enum Kind { arithmetic, logical, rotateExtended, rotate };

// Shift `v` (cut to size) by `count` (0-63) and set the flags.
template <int K, bool Left, int S>
std::uint32_t shift(M68kState& s, std::uint32_t v, unsigned count)
{
    constexpr unsigned bits = 8 * S;
    constexpr std::uint32_t mask = sizeMask<S>;
    std::uint32_t r = v;
    s.flagV = 0;
    // A count of 0 leaves the value and X alone and clears C, except that ROXL and ROXR copy X
    // into C.
    if (count == 0) {
        s.flagC = K == rotateExtended ? s.flagX : 0;
    } else if constexpr (K == arithmetic && Left) {
        if (count < bits) {
            r = (v << count) & mask;
            // C is the last bit shifted out, bit bits-count of v; for a byte 0x40 shifted by 2
            // that is bit 6, so C is 1.
            s.flagC = (v >> (bits - count)) & 1;
            // V: the sign changed at some step, i.e. the top count+1 bits differ.
            const std::uint32_t top = std::uint32_t((std::uint64_t(1) << (count + 1)) - 1) << (bits - 1 - count);
            // For a byte shifted by 2, top is 0xE0; v = 0x40 gives 0x40, neither 0 nor 0xE0, so V
            // is set.
            s.flagV = (v & top) != 0 && (v & top) != top;
        } else {
            // Every bit leaves. C keeps the last one out only when count equals bits, which is bit
            // 0. V is set for any nonzero v because a 1 passes the sign bit and the result ends as
            // 0.
            r = 0;
            s.flagC = count == bits ? v & 1 : 0;
            s.flagV = v != 0;
        }
        s.flagX = s.flagC;
    } else if constexpr (K == arithmetic) {
        // Sign-extending to 32 bits lets the host's signed right shift copy the operand's sign bit
        // for bytes and words too.
        const std::int32_t sv = std::int32_t(signExtend<S>(v));
        if (count < bits) {
            r = std::uint32_t(sv >> count) & mask;
            // C is the last bit shifted out, bit count-1 of the value.
            s.flagC = std::uint32_t(sv >> (count - 1)) & 1;
        } else {
            // At count >= bits the result is all sign bits: mask when negative, else 0, and C and
            // X both equal the sign.
            r = sv < 0 ? mask : 0;
            s.flagC = sv < 0;
        }
        s.flagX = s.flagC;
    } else if constexpr (K == logical) {
        if (count <= bits) {
            // count == bits is taken apart because a 32-bit shift of a long would be undefined in
            // C++. C is then bit 0 for a left shift, or the top bit for a right shift.
            r = count == bits ? 0 : Left ? (v << count) & mask : v >> count;
            s.flagC = Left ? (v >> (bits - count)) & 1 : (v >> (count - 1)) & 1;
        } else {
            // Beyond the operand width both the result and C are 0.
            r = 0;
            s.flagC = 0;
        }
        s.flagX = s.flagC;
    } else if constexpr (K == rotate) {
        // A plain rotation repeats every bits steps. C is read from the result, so a byte ROL by 8
        // leaves v as it was with C = bit 0 of v.
        const unsigned n = count % bits;
        if (n != 0)
            r = Left ? ((v << n) | (v >> (bits - n))) & mask : ((v >> n) | (v << (bits - n))) & mask;
        s.flagC = Left ? r & 1 : (r >> (bits - 1)) & 1;
    } else {
        // Through X: a rotation of the bits+1-bit value X:v.
        const unsigned n = count % (bits + 1);
        // A right rotation by n is done as a left rotation by bits+1-n. Byte ROXR by 1 with X = 1
        // and v = 0x01: wide 0x101, m 8, rotated 0x180, so r = 0x80 and X = 1.
        if (n != 0) {
            const std::uint64_t wide = std::uint64_t(s.flagX) << bits | v;
            const std::uint64_t wideMask = (std::uint64_t(1) << (bits + 1)) - 1;
            const unsigned m = Left ? n : bits + 1 - n;
            const std::uint64_t rotated = ((wide << m) | (wide >> (bits + 1 - m))) & wideMask;
            r = std::uint32_t(rotated) & mask;
            s.flagX = std::uint32_t(rotated >> bits) & 1;
        }
        // When n is 0, X keeps its value and C copies it.
        s.flagC = s.flagX;
    }
    setNZ<S>(s, r);
    return r;
}

// On a data register: the count is immediate (1-8) or a data register (mod 64).
// 6 + 2n cycles, 8 + 2n for long.
template <int K, bool Left, int S, bool CountInRegister>
void shiftRegister(M68kState& s, std::uint32_t op)
{
    const unsigned field = (op >> 9) & 7;
    // Immediate field 0 means 8: (0 - 1) & 7 = 7, then +1. Fields 1-7 map to themselves. A
    // register count of 65 becomes 1.
    const unsigned count = CountInRegister ? s.reg[field] & 63 : ((field - 1) & 7) + 1;
    std::uint32_t& d = s.reg[op & 7];
    d = merge<S>(d, shift<K, Left, S>(s, d & sizeMask<S>, count));
    // LSL.W by a register holding 10 costs 6 + 20 = 26 cycles; a count of 0 costs only the base.
    s.cycles += (S == 4 ? 8 : 6) + 2 * count;
}

// On a memory word: by one bit.
template <int K, bool Left, int M>
void shiftMemory(M68kState& s, std::uint32_t op)
{
    // The memory forms always shift a word by exactly one bit.
    modifyEa<M, 2>(s, op & 7, [&](std::uint32_t v) { return shift<K, Left, 2>(s, v, 1); });
}

template <int K, bool Left>
void installKind(HandlerTable& t)
{
    const std::uint32_t direction = Left ? 0x100 : 0;
    for (std::uint32_t field = 0; field < 8; ++field) {
        for (std::uint32_t r = 0; r < 8; ++r) {
            // Bit 8 gives the direction, bits 7-6 the size (0 byte, 1 word, 2 long) and bit 5
            // (0x20) a count held in a register. Size 3 belongs to the memory form.
            const std::uint32_t base = 0xE000 | field << 9 | direction | K << 3 | r;
            t[base | 0 << 6] = chained<&shiftRegister<K, Left, 1, false>>;
            t[base | 1 << 6] = chained<&shiftRegister<K, Left, 2, false>>;
            t[base | 2 << 6] = chained<&shiftRegister<K, Left, 4, false>>;
            t[base | 0x20 | 0 << 6] = chained<&shiftRegister<K, Left, 1, true>>;
            t[base | 0x20 | 1 << 6] = chained<&shiftRegister<K, Left, 2, true>>;
            t[base | 0x20 | 2 << 6] = chained<&shiftRegister<K, Left, 4, true>>;
        }
    }
    // In the memory form the kind moves to bits 10-9 and the size field is 3 (0xC0).
    installEa<eaMemoryAlterable>(t, 0xE0C0 | K << 9 | direction,
                                 [](auto m) -> Handler { return chained<&shiftMemory<K, Left, modeOf<decltype(m)>>>; });
}

}  // namespace

void installShifts(HandlerTable& t)
{
    // The eight calls fill disjoint opcodes, so their order does not matter.
    installKind<arithmetic, false>(t);
    installKind<arithmetic, true>(t);
    installKind<logical, false>(t);
    installKind<logical, true>(t);
    installKind<rotateExtended, false>(t);
    installKind<rotateExtended, true>(t);
    installKind<rotate, false>(t);
    installKind<rotate, true>(t);
}

}  // namespace sc68::m68k
