// sc68play's gain: the rendered frames scaled by a number of decibels before
// they go to the device, saturating at 16 bits. At 0 dB the frames pass
// untouched, bit for bit what sc68render writes.
#pragma once
#include <cstdint>
#include <string>

namespace gain {

constexpr double lowest = -60;  // dB: about a thousandth of the amplitude
constexpr double highest = 20;  // dB: ten times it, loud passages clipped
constexpr double step = 1;      // dB a key press changes it

// 10^(dB/20): the amplitude's factor.
double factor(double decibels);

void apply(std::int16_t* samples, int frames, double decibels);  // stereo frames

// `decibels` moved by `steps` steps, kept within lowest .. highest.
double stepped(double decibels, int steps);

// "+3 dB", "-1.5 dB"; "" at 0 dB.
std::string shown(double decibels);

}  // namespace gain
