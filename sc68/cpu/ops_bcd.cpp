// ABCD, SBCD and NBCD: packed decimal bytes with X as carry in and out. Z is
// only ever cleared; N and V follow the 68000's decimal adjuster (the manual
// calls them undefined).
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

// Adds in binary, then adds 6 when the low digits plus X pass 9 and 0x60 when the binary sum
// passes 0x99. For example, 0x55 + 0x55 gives 0xAA, then 0xB0, then 0x110, which is kept as 0x10
// with carry.
std::uint32_t addDecimal(M68kState& s, std::uint32_t src, std::uint32_t dst)
{
    const std::uint32_t binary = src + dst + s.flagX;
    std::uint32_t r = binary;
    if ((src & 0x0F) + (dst & 0x0F) + s.flagX > 9)
        r += 0x06;
    const bool carry = binary > 0x99;
    if (carry)
        r += 0x60;
    s.flagC = s.flagX = carry;
    s.flagV = (~binary & r & 0x80) != 0;
    r &= 0xFF;
    s.flagN = signExtend<1>(r);
    // flagZ is zero only while Z is set. OR-ing in the result therefore clears Z on a nonzero byte
    // and leaves it as it was otherwise.
    s.flagZ |= r;
    return r;
}

// Computes dst - src - X, less 6 on a low-digit borrow and less 0x60 when the binary difference is
// negative. For example, 0x42 - 0x17 gives 0x2B, then 0x25, with no borrow.
std::uint32_t subtractDecimal(M68kState& s, std::uint32_t src, std::uint32_t dst)
{
    const std::uint32_t binary = dst - src - s.flagX;
    std::uint32_t r = binary;
    if (int((dst & 0x0F) - (src & 0x0F) - s.flagX) < 0)
        r -= 0x06;
    if (std::int32_t(binary) < 0)
        r -= 0x60;
    // A borrow is also taken when the -6 adjustment alone takes r below zero.
    const bool borrow = std::int32_t(binary) < 0 || std::int32_t(r) < 0;
    s.flagC = s.flagX = borrow;
    s.flagV = (binary & ~r & 0x80) != 0;
    r &= 0xFF;
    s.flagN = signExtend<1>(r);
    s.flagZ |= r;
    return r;
}

template <bool Sub, bool Memory>
void decimal(M68kState& s, std::uint32_t op)
{
    const unsigned x = (op >> 9) & 7, y = op & 7;
    auto compute = [&](std::uint32_t src, std::uint32_t dst) {
        return Sub ? subtractDecimal(s, src, dst) : addDecimal(s, src, dst);
    };
    if constexpr (!Memory) {
        s.reg[x] = merge<1>(s.reg[x], compute(s.reg[y] & 0xFF, s.reg[x] & 0xFF));
        s.cycles += 6;
    } else {
        s.cycles += 2;
        const std::uint32_t src = readPredecrement<1>(s, y);
        const std::uint32_t dst = readPredecrement<1>(s, x);
        const std::uint32_t r = compute(src, dst);
        s.cycles += 4;
        writeMemory<1>(s, s.reg[8 + x], r, Spot{4});
    }
}

// NBCD computes 0 - v - X: v = 0x01 with X clear gives 0x99 and a borrow.
template <int M>
void negateDecimal(M68kState& s, std::uint32_t op)
{
    modifyEa<M, 1>(s, op & 7, [&](std::uint32_t v) { return subtractDecimal(s, v, 0); });
    if constexpr (M == eaDn)
        s.cycles += 2;
}

}  // namespace

void installBcd(HandlerTable& t)
{
    for (std::uint32_t x = 0; x < 8; ++x) {
        for (std::uint32_t y = 0; y < 8; ++y) {
            // ABCD and SBCD sit in opmode 4 of the AND and OR lines, in mode field 0 or 1.
            // installLogic leaves those fields free by giving AND and OR only memory destinations
            // there.
            t[0xC100 | x << 9 | y] = chained<&decimal<false, false>>;
            t[0xC108 | x << 9 | y] = chained<&decimal<false, true>>;
            t[0x8100 | x << 9 | y] = chained<&decimal<true, false>>;
            t[0x8108 | x << 9 | y] = chained<&decimal<true, true>>;
        }
    }
    installEa<eaDataAlterable>(t, 0x4800,
                               [](auto m) -> Handler { return chained<&negateDecimal<modeOf<decltype(m)>>>; });
}

}  // namespace sc68::m68k
