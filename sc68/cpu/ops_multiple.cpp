// MOVEM (register lists) and MOVEP (bytes at alternate addresses, for 8-bit
// peripherals).
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

// A fault reports the PC two bytes past the instruction.
template <int M>
constexpr Spot listSpot{std::int8_t(6 + 2 * extensionWords<M, 2>)};

// Registers to memory. For -(An) the mask runs from A7 (bit 0) down to D0
// (bit 15) and the registers are stored at descending addresses; the value
// stored for An itself is its value before the instruction.
template <int S, int M>
void registersToMemory(M68kState& s, std::uint32_t op)
{
    const unsigned r = op & 7;
    const std::uint32_t mask = fetchWord(s);
    if constexpr (M == eaPre) {
        std::uint32_t a = s.reg[8 + r];
        for (int i = 0; i < 16; ++i) {
            if (!(mask >> i & 1))
                continue;
            a -= S;
            if constexpr (S == 4)
                writeLongLowFirst(s, a, s.reg[15 - i], listSpot<M>);
            else
                writeMemory<2>(s, a, s.reg[15 - i], listSpot<M>);
        }
        s.reg[8 + r] = a;
    } else {
        std::uint32_t a = eaAddress<M, S>(s, r);
        for (int i = 0; i < 16; ++i) {
            if (!(mask >> i & 1))
                continue;
            writeMemory<S>(s, a, s.reg[i], listSpot<M>);
            a += S;
        }
    }
    s.cycles += 4;
}

// Memory to registers, words sign-extended. The 68000 reads one word past the
// last register. For (An)+ the final address goes to An, even when An was in
// the list.
template <int S, int M>
void memoryToRegisters(M68kState& s, std::uint32_t op)
{
    const unsigned r = op & 7;
    const std::uint32_t mask = fetchWord(s);
    std::uint32_t a = M == eaPost ? s.reg[8 + r] : eaAddress<M, S>(s, r);
    for (int i = 0; i < 16; ++i) {
        if (!(mask >> i & 1))
            continue;
        const std::uint32_t v = readMemory<S>(s, a, listSpot<M>, isPcRelative(M));
        s.reg[i] = signExtend<S>(v);
        a += S;
    }
    readMemory<2>(s, a, listSpot<M>, isPcRelative(M));
    if constexpr (M == eaPost)
        s.reg[8 + r] = a;
    s.cycles += 4;
}

// MOVEP: opmode 4 word to register, 5 long to register, 6 word to memory,
// 7 long to memory.
template <int Opmode>
void movePeripheral(M68kState& s, std::uint32_t op)
{
    std::uint32_t& d = s.reg[(op >> 9) & 7];
    std::uint32_t a = s.reg[8 + (op & 7)] + signExtend<2>(fetchWord(s));
    constexpr int bytes = (Opmode & 1) ? 4 : 2;
    if constexpr (Opmode >= 6) {
        for (int i = bytes - 1; i >= 0; --i, a += 2)
            writeMemory<1>(s, a, d >> (8 * i), Spot{4});
    } else {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i, a += 2)
            v = v << 8 | readMemory<1>(s, a, Spot{4});
        d = bytes == 4 ? v : merge<2>(d, v);
    }
    s.cycles += 4;
}

template <int S>
void installSize(HandlerTable& t, std::uint32_t sizeBit)
{
    installEa<eaControlAlterable | modeBit(eaPre)>(t, 0x4880 | sizeBit, [](auto m) -> Handler {
        return chained<&registersToMemory<S, modeOf<decltype(m)>>>;
    });
    installEa<eaControl | modeBit(eaPost)>(t, 0x4C80 | sizeBit, [](auto m) -> Handler {
        return chained<&memoryToRegisters<S, modeOf<decltype(m)>>>;
    });
}

}  // namespace

void installMultiple(HandlerTable& t)
{
    installSize<2>(t, 0);
    installSize<4>(t, 0x40);
    for (std::uint32_t d = 0; d < 8; ++d) {
        for (std::uint32_t a = 0; a < 8; ++a) {
            const std::uint32_t regs = d << 9 | a;
            t[0x0108 | regs] = chained<&movePeripheral<4>>;
            t[0x0148 | regs] = chained<&movePeripheral<5>>;
            t[0x0188 | regs] = chained<&movePeripheral<6>>;
            t[0x01C8 | regs] = chained<&movePeripheral<7>>;
        }
    }
}

}  // namespace sc68::m68k
