/*
 * Scales interleaved stereo samples by a decibel gain, rounding and saturating to 16 bits, and
 * steps and formats that gain for display.
 */
#include "gain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gain {

// +6 dB gives about 1.995 and -20 dB gives 0.1.
double factor(double decibels) { return std::pow(10.0, decibels / 20.0); }

void apply(std::int16_t* samples, int frames, double decibels)
{
    // At exactly 0 dB no arithmetic touches the samples.
    if (decibels == 0)
        return;
    const double scale = factor(decibels);
    for (int i = 0; i < 2 * frames; ++i) {
        // At +6 dB, a sample of 30000 scales to about 59858 and is clamped to 32767.
        const long scaled = std::lround(samples[i] * scale);
        samples[i] = std::int16_t(std::clamp<long>(scaled, INT16_MIN, INT16_MAX));
    }
}

// 19.5 dB stepped up once gives 20.5, which is held at 20.
double stepped(double decibels, int steps) { return std::clamp(decibels + steps * step, lowest, highest); }

std::string shown(double decibels)
{
    if (decibels == 0)
        return "";
    char text[24];
    // %+g always prints the sign and drops trailing zeros: "+3 dB", "-1.5 dB".
    std::snprintf(text, sizeof text, "%+g dB", decibels);
    return text;
}

}  // namespace gain
