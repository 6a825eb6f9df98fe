// a × b / c without rounding, for the timelines: cycles (64 bits) times a
// rate or a clock (32 bits) over another (32 bits). The product needs 96
// bits; the 32-bit builds have no 128-bit integer, so it is done in 32-bit
// halves, which gives every build the same exact result.
#pragma once
#include <bit>
#include <cstdint>

namespace sc68 {

struct MulDiv {
    std::uint64_t quotient;   // floor(a × b / c), its low 64 bits
    std::uint32_t remainder;  // a × b - quotient × c
};

// c must not be 0.
constexpr MulDiv mulDiv(std::uint64_t a, std::uint32_t b, std::uint32_t c)
{
    // Where a × b fits 64 bits (a below 2^(64 - bits of b): for a clock of
    // 8 MHz, 2^41 cycles, three days), one division does.
    if (b == 0 || (a >> (64 - std::bit_width(b))) == 0) {
        const std::uint64_t product = a * b;
        return {product / c, std::uint32_t(product % c)};
    }
    // a × b = high × 2^32 + low with high = (a >> 32) × b + carry < 2^64.
    const std::uint64_t lowProduct = (a & 0xFFFFFFFFu) * b;
    const std::uint64_t high = (a >> 32) * b + (lowProduct >> 32);
    const std::uint64_t low = lowProduct & 0xFFFFFFFFu;
    // Long division by c, one 32-bit digit after the other: each partial
    // remainder is below c, so remainder × 2^32 + digit fits 64 bits.
    const std::uint64_t highQuotient = high / c;
    const std::uint64_t rest = ((high % c) << 32) | low;
    return {(highQuotient << 32) + rest / c, std::uint32_t(rest % c)};
}

// floor(a × b / c) and ceil(a × b / c).
constexpr std::uint64_t mulDivFloor(std::uint64_t a, std::uint32_t b, std::uint32_t c)
{
    return mulDiv(a, b, c).quotient;
}

constexpr std::uint64_t mulDivCeil(std::uint64_t a, std::uint32_t b, std::uint32_t c)
{
    const MulDiv result = mulDiv(a, b, c);
    return result.quotient + (result.remainder != 0 ? 1 : 0);
}

}  // namespace sc68
