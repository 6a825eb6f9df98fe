// MULU, MULS, DIVU, DIVS and CHK: the word-sized arithmetic with
// data-dependent timing.
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

// Set bits of a 16-bit value (std::popcount becomes a library call without
// a POPCNT baseline).
constexpr int countBits(std::uint32_t v)
{
    v = v - ((v >> 1) & 0x5555);
    v = (v & 0x3333) + ((v >> 2) & 0x3333);
    v = (v + (v >> 4)) & 0x0F0F;
    return int((v + (v >> 8)) & 0x1F);
}
static_assert(countBits(0xFFFF) == 16 && countBits(0x8001) == 2 && countBits(0) == 0);

// 38 + 2n cycles: n counts the 1 bits of the multiplier (MULU), or its 01 and
// 10 bit pairs with a 0 appended below (MULS).
template <bool Signed, int M>
void multiply(M68kState& s, std::uint32_t op)
{
    std::uint32_t& d = s.reg[(op >> 9) & 7];
    const std::uint32_t src = readEa<M, 2>(s, op & 7);
    std::uint32_t r;
    int n;
    if constexpr (Signed) {
        r = std::uint32_t(std::int32_t(std::int16_t(d)) * std::int32_t(std::int16_t(src)));
        n = countBits((src ^ (src << 1)) & 0xFFFF);
    } else {
        r = (d & 0xFFFF) * src;
        n = countBits(src);
    }
    d = r;
    s.flagN = s.flagZ = r;
    s.flagV = s.flagC = 0;
    s.cycles += 38 + 2 * n;
}

// The 68000 divides by shift-and-subtract; its time depends on the bits of the
// quotient as they come out.
unsigned unsignedDivideCycles(std::uint32_t dividend, std::uint16_t divisor)
{
    if ((dividend >> 16) >= divisor)
        return 10;  // overflow, found at once
    // Each step: 0 cycles more when a 1 is shifted out of the remainder, 2 when
    // the divisor still goes into it, 4 when it does not. Written without
    // branches, which the host could not predict.
    unsigned cycles = 76;
    const std::uint32_t shiftedDivisor = std::uint32_t(divisor) << 16;
    for (int i = 0; i < 15; ++i) {
        const std::uint32_t carry = dividend >> 31;
        dividend <<= 1;
        const std::uint32_t goes = carry | std::uint32_t(dividend >= shiftedDivisor);
        dividend -= shiftedDivisor & (0u - goes);
        cycles += 4 - 2 * (carry + goes);
    }
    return cycles;
}

unsigned signedDivideCycles(std::int32_t dividend, std::int16_t divisor)
{
    unsigned cycles = dividend < 0 ? 14 : 12;
    const std::uint32_t absDividend = dividend < 0 ? 0u - std::uint32_t(dividend) : std::uint32_t(dividend);
    const std::uint32_t absDivisor = divisor < 0 ? std::uint32_t(-std::int32_t(divisor)) : std::uint32_t(divisor);
    if ((absDividend >> 16) >= absDivisor)
        return cycles + 4;  // overflow
    cycles += 110;
    if (divisor >= 0)
        cycles = dividend >= 0 ? cycles - 2 : cycles + 2;
    // 2 more for each 0 among bits 15-1 of the quotient's magnitude.
    const std::uint32_t quotient = absDividend / absDivisor;
    return cycles + 2 * unsigned(15 - countBits((quotient >> 1) & 0x7FFF));
}

// A quotient too large for 16 bits leaves Dn as it was and sets N and V.
inline void setOverflow(M68kState& s)
{
    s.flagN = 0x80000000u;
    s.flagZ = 1;
    s.flagV = 1;
    s.flagC = 0;
}

template <bool Signed, int M>
void divide(M68kState& s, std::uint32_t op)
{
    std::uint32_t& d = s.reg[(op >> 9) & 7];
    const std::uint32_t src = readEa<M, 2>(s, op & 7);
    if (src == 0) {
        s.flagV = s.flagC = 0;
        s.cycles += 8;
        const std::uint64_t start = s.cycles;
        exception(s, vecZeroDivide, s.pc);
        s.cycles = start + 30;
        return;
    }
    if constexpr (Signed) {
        const std::int32_t dividend = std::int32_t(d);
        const std::int32_t divisor = std::int16_t(src);
        s.cycles += signedDivideCycles(dividend, std::int16_t(divisor));
        const std::int64_t quotient = std::int64_t(dividend) / divisor;
        if (quotient < -32768 || quotient > 32767) {
            setOverflow(s);
            return;
        }
        const std::int32_t remainder = std::int32_t(std::int64_t(dividend) % divisor);
        d = std::uint32_t(remainder) << 16 | (std::uint32_t(quotient) & 0xFFFF);
        s.flagN = s.flagZ = signExtend<2>(std::uint32_t(quotient));
    } else {
        s.cycles += unsignedDivideCycles(d, std::uint16_t(src));
        const std::uint32_t quotient = d / src;
        if (quotient > 0xFFFF) {
            setOverflow(s);
            return;
        }
        d = (d % src) << 16 | quotient;
        s.flagN = s.flagZ = signExtend<2>(quotient);
    }
    s.flagV = s.flagC = 0;
}

// CHK <ea>,Dn: trap when Dn (a word) is below 0 or above the bound. Z, V and
// C come out as the 68000 leaves them. A trap takes 2 cycles more when Dn is
// negative and Dn - bound, in 16 bits, is not above zero.
template <int M>
void check(M68kState& s, std::uint32_t op)
{
    const std::int32_t value = std::int16_t(s.reg[(op >> 9) & 7]);
    // (An)+ steps before the read here, so a faulting read leaves An stepped.
    if constexpr (M == eaPost)
        s.reg[8 + (op & 7)] += 2;
    const std::int32_t bound = std::int16_t(M == eaPost ? readMemory<2>(s, s.reg[8 + (op & 7)] - 2, readSpot<M>)
                                                        : readEa<M, 2>(s, op & 7));
    s.flagZ = value;
    s.flagV = s.flagC = 0;
    s.flagN = value < 0 ? 0x80000000u : 0;
    s.cycles += 4;
    if (value >= 0 && value <= bound) {
        s.cycles += 6;
        return;
    }
    const std::int16_t difference = std::int16_t(value - bound);
    const std::uint64_t start = s.cycles;
    exception(s, vecChk, s.pc);
    s.cycles = start + (value < 0 && difference <= 0 ? 36 : 34);
}

}  // namespace

void installMultiplyDivide(HandlerTable& t)
{
    installEa<eaData>(
        t, 0xC0C0, [](auto m) -> Handler { return chained<&multiply<false, modeOf<decltype(m)>>>; }, true);
    installEa<eaData>(
        t, 0xC1C0, [](auto m) -> Handler { return chained<&multiply<true, modeOf<decltype(m)>>>; }, true);
    installEa<eaData>(
        t, 0x80C0, [](auto m) -> Handler { return chained<&divide<false, modeOf<decltype(m)>>>; }, true);
    installEa<eaData>(
        t, 0x81C0, [](auto m) -> Handler { return chained<&divide<true, modeOf<decltype(m)>>>; }, true);
    installEa<eaData>(
        t, 0x4180, [](auto m) -> Handler { return chained<&check<modeOf<decltype(m)>>>; }, true);
}

}  // namespace sc68::m68k
