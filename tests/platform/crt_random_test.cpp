// The runtime's generator from its default state: the sequence every
// Windows program gets from an unseeded rand().
#include "platform/crt_random.h"

#include <gtest/gtest.h>

namespace {

const int firstTen[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

}  // namespace

TEST(CrtRandom, UnseededSequenceMatchesTheWindowsRuntime)
{
    for (int expected : firstTen)
        EXPECT_EQ(crtRand(), expected);
    for (int i = 0; i < 100000; ++i) {
        int value = crtRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, crtRandMax);
    }
}

TEST(CrtRandom, SeedOneRestartsTheDefaultSequence)
{
    crtRand();
    crtRand();
    crtSrand(1);
    for (int expected : firstTen)
        EXPECT_EQ(crtRand(), expected);
}
