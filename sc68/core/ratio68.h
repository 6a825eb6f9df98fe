// a × b / c for a ratio b / c that stays the same for a long time (a chip's
// clock against the processor's, converted at every register access): the
// same quotient and remainder as mulDiv (muldiv68.h), with the division by c
// worked out once as a multiplication by its reciprocal. A 64-bit division
// costs tens of processor cycles; the multiplication a few.
//
// The reciprocal is Granlund and Montgomery's ("Division by Invariant
// Integers using Multiplication", PLDI 1994, figure 4.1): with l =
// ceil(log2 c) and m = floor(2^64 × (2^l - c) / c) + 1, for every 64-bit n,
// t = (m × n) >> 64 and floor(n / c) = (t + ((n - t) >> min(l, 1))) >>
// max(l - 1, 0), exactly. It needs the high half of a 128-bit product: builds
// without a 128-bit integer (32-bit ones) divide as mulDiv does.
#pragma once
#include <bit>
#include <cstdint>

#include "core/muldiv68.h"

namespace sc68 {

class Ratio {
public:
    constexpr Ratio() = default;

    // b / c; c must not be 0.
    constexpr Ratio(std::uint32_t b, std::uint32_t c) : b_(b), c_(c)
    {
        largestShort_ = b ? ~std::uint64_t{0} >> std::bit_width(b) : ~std::uint64_t{0};
#if defined(__SIZEOF_INT128__)
        const int l = std::bit_width(c - 1);  // ceil(log2 c), 0 for 1
        const unsigned __int128 excess = (static_cast<unsigned __int128>(1) << l) - c;
        magic_ = std::uint64_t((excess << 64) / c + 1);
        shortShift_ = l < 1 ? l : 1;
        longShift_ = l > 1 ? l - 1 : 0;
#endif
    }

    // floor(a × b / c) (its low 64 bits) and the remainder, as mulDiv gives.
    constexpr MulDiv of(std::uint64_t a) const
    {
        if (a > largestShort_)
            return mulDiv(a, b_, c_);  // a × b past 64 bits
        const std::uint64_t product = a * b_;
        const std::uint64_t quotient = divide(product);
        return {quotient, std::uint32_t(product - quotient * c_)};
    }

    constexpr std::uint64_t floor(std::uint64_t a) const { return of(a).quotient; }

    constexpr std::uint64_t ceil(std::uint64_t a) const
    {
        const MulDiv result = of(a);
        return result.quotient + (result.remainder != 0 ? 1 : 0);
    }

private:
    constexpr std::uint64_t divide(std::uint64_t n) const
    {
#if defined(__SIZEOF_INT128__)
        const std::uint64_t t = std::uint64_t((static_cast<unsigned __int128>(magic_) * n) >> 64);
        return (t + ((n - t) >> shortShift_)) >> longShift_;
#else
        return n / c_;
#endif
    }

    std::uint32_t b_ = 1, c_ = 1;
    std::uint64_t largestShort_ = ~std::uint64_t{0} >> 1;  // the largest a whose a × b fits 64 bits
#if defined(__SIZEOF_INT128__)
    std::uint64_t magic_ = 1;  // m, for c = 1 (l = 0)
    int shortShift_ = 0, longShift_ = 0;
#endif
};

}  // namespace sc68
