// Real-to-integer conversion used throughout: the nearest integer, halves to
// the even neighbour (the FPU's default rounding).
#pragma once
#include <cmath>
#include <cstdint>

inline int32_t roundHalfEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }
