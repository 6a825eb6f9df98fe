#include "platform/crt_random.h"

#ifdef _WIN32
#include <cstdlib>

int crtRand() { return std::rand(); }
void crtSrand(unsigned int seed) { std::srand(seed); }

#else
#include <cstdint>

namespace {

// The runtime's linear congruential generator, from its default state.
uint32_t crtRandState = 1;

}  // namespace

int crtRand()
{
    crtRandState = crtRandState * 214013u + 2531011u;
    return int((crtRandState >> 16) & 0x7FFF);
}

void crtSrand(unsigned int seed) { crtRandState = seed; }

#endif
