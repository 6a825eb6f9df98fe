// The library's own arithmetic: products over quotients for the timelines
// without a 128-bit integer, and the sin and exp of the output stage, which
// must match the true values as closely as the runtime's do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/math68.h"
#include "core/muldiv68.h"
#include "core/ratio68.h"

namespace {

using Wide = unsigned __int128;

TEST(MulDiv, AgreesWithWideArithmetic)
{
    struct Case {
        std::uint64_t a;
        std::uint32_t b, c;
    };
    const Case cases[] = {
        {0, 44100, 7093790},
        {std::uint64_t(1) << 32, 44100, 7093790},       // the step position per cycle
        {123456789012345, 44100, 7093790},              // hours of cycles into samples
        {~std::uint64_t(0), 0xFFFFFFFFu, 0xFFFFFFFFu},  // the largest product, divided back
        {~std::uint64_t(0), 0xFFFFFFFFu, 1},            // a quotient past 64 bits: its low bits
        {~std::uint64_t(0), 1, 3},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu},
        {5, 7, 35},
        {5, 7, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
        const Wide product = Wide(c.a) * c.b;
        const sc68::MulDiv result = sc68::mulDiv(c.a, c.b, c.c);
        EXPECT_EQ(result.quotient, std::uint64_t(product / c.c));
        EXPECT_EQ(result.remainder, std::uint32_t(product % c.c));
        EXPECT_EQ(sc68::mulDivCeil(c.a, c.b, c.c), std::uint64_t((product + c.c - 1) / c.c));
    }
    // And a spread of everyday values.
    std::uint64_t state = 1;
    for (int i = 0; i < 100000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t a = state >> (state & 31);
        const std::uint32_t b = std::uint32_t(state >> 17), c = std::uint32_t(state >> 40) | 1;
        const Wide product = Wide(a) * b;
        ASSERT_EQ(sc68::mulDivFloor(a, b, c), std::uint64_t(product / c)) << a << " " << b << " " << c;
    }
}

// A fixed ratio divides by its reciprocal: the same integers as mulDiv for
// the machines' clock pairs, divisors from 1 to 2^32 - 1, and dividends at
// and around multiples of the divisor, where a reciprocal that is a little
// off shows first.
TEST(Ratio, AgreesWithMulDiv)
{
    struct Pair {
        std::uint32_t b, c;
    };
    const Pair pairs[] = {
        {8010613, 8021247},
        {8021247, 8010613},  // the ST's YM-2149 source against its 68000, both ways
        {2457600, 8021247},
        {8021247, 2457600},  // the MFP's timer clock
        {44100, 7093790},
        {1, 1},
        {1, 2},
        {3, 1},
        {0, 5},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
        {1, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0x80000001u},
        {7, 0x80000000u},
    };
    std::uint64_t state = 1;
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(testing::Message() << pair.b << " / " << pair.c);
        const sc68::Ratio ratio(pair.b, pair.c);
        auto check = [&](std::uint64_t a) {
            const sc68::MulDiv expected = sc68::mulDiv(a, pair.b, pair.c);
            const sc68::MulDiv result = ratio.of(a);
            ASSERT_EQ(result.quotient, expected.quotient) << a;
            ASSERT_EQ(result.remainder, expected.remainder) << a;
            ASSERT_EQ(ratio.ceil(a), sc68::mulDivCeil(a, pair.b, pair.c)) << a;
        };
        for (std::uint64_t a : {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}, std::uint64_t{1} << 41})
            check(a);
        for (int i = 0; i < 20000; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const std::uint64_t a = state >> (state & 63);
            check(a);
            // The first a whose a × b reaches k × c, and the one before.
            if (pair.b) {
                const std::uint64_t first = sc68::mulDivCeil(a >> 24, pair.c, pair.b);
                check(first);
                check(first - 1);
            }
        }
    }
}

TEST(Math68, SinPiIsExactAtWholeAndHalfNumbers)
{
    struct Case {
        double x, sine;
    };
    const Case cases[] = {{0, 0},   {1, 0},    {-1, 0},  {9, 0},     {-9, 0},  {1e6, 0},
                          {0.5, 1}, {1.5, -1}, {2.5, 1}, {-0.5, -1}, {-1.5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(sc68::sinPi(c.x), c.sine) << c.x;
}

TEST(Math68, SinPiAndExpAreAsCloseAsTheRuntime)
{
    // Against the runtime in extended precision, which is closer still.
    const long double pi = 3.141592653589793238462643383279502884L;
    for (double x = -20.0; x <= 20.0; x += 0.0137) {
        const double truth = double(std::sin(pi * (long double)x));
        ASSERT_NEAR(sc68::sinPi(x), truth, 4e-16) << x;
    }
    for (double x = -2.0; x <= 2.0; x += 0.00071) {
        const double truth = double(std::exp((long double)x));
        ASSERT_NEAR(sc68::exp68(x) / truth, 1.0, std::fabs(x) <= 0.0625 ? 3e-16 : 2e-14) << x;
    }
    // The 5 Hz leak of the integrator at the usual rates.
    for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 192000.0}) {
        const double x = -2.0 * sc68::pi68 * 5.0 / rate;
        EXPECT_EQ(float(sc68::exp68(x)), float(std::exp(x))) << rate;
    }
}

}  // namespace
