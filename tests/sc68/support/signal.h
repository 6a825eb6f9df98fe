// Measures on rendered frames (left, right interleaved 16-bit samples).
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sc68test {

using Frames = std::vector<std::int16_t>;  // 2 values a frame

inline int frameCount(const Frames& frames) { return int(frames.size() / 2); }

inline double rms(const Frames& frames, int side, int first = 0, int last = -1)
{
    if (last < 0)
        last = frameCount(frames);
    double sum = 0;
    for (int i = first; i < last; ++i)
        sum += double(frames[2 * i + side]) * frames[2 * i + side];
    return last > first ? std::sqrt(sum / (last - first)) : 0.0;
}

// Sign changes, with a dead band so that noise around 0 does not count.
inline int zeroCrossings(const Frames& frames, int side, int first = 0, int last = -1, int deadBand = 200)
{
    if (last < 0)
        last = frameCount(frames);
    int crossings = 0, sign = 0;
    for (int i = first; i < last; ++i) {
        int value = frames[2 * i + side];
        int now = value > deadBand ? 1 : value < -deadBand ? -1 : 0;
        if (now && sign && now != sign)
            ++crossings;
        if (now)
            sign = now;
    }
    return crossings;
}

// Frequency of a periodic signal from its zero crossings, Hz.
inline double measuredFrequency(const Frames& frames, int side, unsigned rate, int first = 0, int last = -1)
{
    if (last < 0)
        last = frameCount(frames);
    return zeroCrossings(frames, side, first, last) / 2.0 / ((last - first) / double(rate));
}

// Frequency from the times of the first and the last rising zero crossing
// (placed between samples by linear interpolation), Hz: precise to far
// better than one crossing in the span.
inline double preciseFrequency(const Frames& frames, int side, unsigned rate, int first = 0, int last = -1,
                               int deadBand = 200)
{
    if (last < 0)
        last = frameCount(frames);
    double firstTime = -1, lastTime = -1;
    int rises = 0;
    bool armed = false;  // the signal was below -deadBand since the last rise
    for (int i = first + 1; i < last; ++i) {
        int before = frames[2 * (i - 1) + side], now = frames[2 * i + side];
        if (now < -deadBand)
            armed = true;
        if (armed && before < 0 && now >= 0) {
            double time = i - 1 + double(-before) / double(now - before);
            if (firstTime < 0)
                firstTime = time;
            lastTime = time;
            ++rises;
            armed = false;
        }
    }
    return rises > 1 ? (rises - 1) / ((lastTime - firstTime) / rate) : 0.0;
}

// Amplitude of the component at `frequency` (Goertzel, Hann window), in
// sample units.
inline double amplitudeAt(const Frames& frames, int side, double frequency, unsigned rate, int first = 0, int last = -1)
{
    if (last < 0)
        last = frameCount(frames);
    int n = last - first;
    double w = 2 * std::numbers::pi * frequency / rate;
    double coefficient = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        double s0 = window * frames[2 * (first + i) + side] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / (n * 0.5);
}

// Where the odd harmonics of `fundamental` above the Nyquist frequency would
// fold back into the output's band with a plain sample-and-hold.
inline std::vector<double> foldedHarmonics(double fundamental, double rate)
{
    std::vector<double> folded;
    for (int k = 3; k <= 15; k += 2) {
        double harmonic = k * fundamental;
        if (harmonic < rate / 2)
            continue;
        double image = std::fmod(harmonic, rate);
        if (image > rate / 2)
            image = rate - image;
        bool nearTrueHarmonic = false;
        for (int j = 1; j * fundamental < rate / 2; j += 2)
            nearTrueHarmonic |= std::abs(image - j * fundamental) < 300;
        if (!nearTrueHarmonic && image > 300)
            folded.push_back(image);
    }
    return folded;
}

}  // namespace sc68test
