// The C runtime's pseudo-random generator, rand(), as the Windows runtime
// has it: never seeded by the program, so every run draws the same sequence,
// on every platform. Results are 0 to 32767.
#pragma once

constexpr int crtRandMax = 32767;

int crtRand();

// The runtime's srand(): restarts the sequence; seed 1 restores the state a
// process starts with. The program never calls it; tests do.
void crtSrand(unsigned int seed);
