// BTST, BCHG, BCLR, BSET (bit number in a register or immediate) and TAS.
#include "cpu/m68k_alu.h"
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

enum BitOp { btst, bchg, bclr, bset };

inline std::uint32_t applyBit(int kind, std::uint32_t v, std::uint32_t bit)
{
    switch (kind) {
    case bchg: return v ^ bit;
    case bclr: return v & ~bit;
    case bset: return v | bit;
    default: return v;
    }
}

// On a data register the bit number counts modulo 32; on memory (a byte),
// modulo 8.
template <int K, bool Immediate, int M>
void bitOp(M68kState& s, std::uint32_t op)
{
    const std::uint32_t number = Immediate ? fetchWord(s) : s.reg[(op >> 9) & 7];
    if constexpr (M == eaDn) {
        std::uint32_t& d = s.reg[op & 7];
        const std::uint32_t n = number & 31;
        s.flagZ = (d >> n) & 1;
        d = applyBit(K, d, 1u << n);
        s.cycles += 4;
        // Internal cycles: more for a bit in the upper word, more again for BCLR.
        if constexpr (K == btst)
            s.cycles += 2;
        else
            s.cycles += (K == bclr ? 4 : 2) + (n >= 16 ? 2 : 0);
    } else {
        const std::uint32_t bit = 1u << (number & 7);
        constexpr Spot spot{std::int8_t(readSpot<M, 1>.pcOffset + (Immediate ? 2 : 0))};
        if constexpr (K == btst) {
            s.flagZ = readEa<M, 1>(s, op & 7, spot) & bit;
            s.cycles += M == eaImm ? 6 : 4;
        } else {
            modifyEa<M, 1>(
                s, op & 7,
                [&](std::uint32_t v) {
                    s.flagZ = v & bit;
                    return applyBit(K, v, bit);
                },
                spot);
        }
    }
}

// TAS: test a byte and set its bit 7 in one indivisible read-modify-write.
template <int M>
void testAndSet(M68kState& s, std::uint32_t op)
{
    if constexpr (M == eaDn) {
        std::uint32_t& d = s.reg[op & 7];
        setLogicFlags<1>(s, d);
        d |= 0x80;
        s.cycles += 4;
    } else {
        const std::uint32_t a = eaAddress<M, 1>(s, op & 7);
        const std::uint32_t v = readMemory<1>(s, a, readSpot<M, 1>);
        setLogicFlags<1>(s, v);
        s.cycles += 2;
        writeMemory<1>(s, a, v | 0x80, readSpot<M, 1>);
        s.cycles += 4;
        if constexpr (M == eaPost)
            s.reg[8 + (op & 7)] = a + addressStep<1>(op & 7);
    }
}

template <int K>
void installOp(HandlerTable& t)
{
    constexpr unsigned dynamicModes = K == btst ? eaData : eaDataAlterable;
    constexpr unsigned staticModes = K == btst ? eaData & ~modeBit(eaImm) : eaDataAlterable;
    installEa<dynamicModes>(
        t, 0x0100 | K << 6, [](auto m) -> Handler { return chained<&bitOp<K, false, modeOf<decltype(m)>>>; }, true);
    installEa<staticModes>(t, 0x0800 | K << 6,
                           [](auto m) -> Handler { return chained<&bitOp<K, true, modeOf<decltype(m)>>>; });
}

}  // namespace

void installBits(HandlerTable& t)
{
    installOp<btst>(t);
    installOp<bchg>(t);
    installOp<bclr>(t);
    installOp<bset>(t);
    installEa<eaDataAlterable>(t, 0x4AC0, [](auto m) -> Handler { return chained<&testAndSet<modeOf<decltype(m)>>>; });
}

}  // namespace sc68::m68k
