// The C runtime's pseudo-random generator, rand(), as the Windows runtime
// has it: never seeded, so every run draws the same sequence, on every
// platform. Results are 0 to 32767.
#pragma once

constexpr int crtRandMax = 32767;

int crtRand();
