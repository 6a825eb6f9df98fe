// A chip on its own, run as the machine runs it: the step synthesiser its
// steps go to, a clock the test moves (`now`, from cycle 1000 on), and passes
// of 1/50 s, in each of which the chip is brought up to the pass's end and the
// synthesiser hands out the pass's frames, appended to `out`.
//
// A chip's rig derives from PassRig<Rig, clock>, attaches its chip to `synth`
// and restarts the synthesiser at `now`, and says how its chip runs up to a
// cycle in runChips(cycle). What it shows of the chip (registers, memory,
// callbacks) is its own.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "chips/step_synth.h"
#include "sc68/support/signal.h"

namespace sc68test {

template <class Rig, std::uint32_t Clock>
struct PassRig {
    static constexpr std::uint32_t rate = 44100;
    static constexpr std::uint32_t clock = Clock;
    static constexpr std::uint64_t passCycles = clock / 50;
    static constexpr std::uint32_t passSamples = rate / 50 + 2;     // output samples a pass may complete
    static constexpr std::uint64_t start = 1000;                    // the cycle a rig starts at
    static constexpr double lag = sc68::StepSynth::taps / 2 - 0.5;  // output samples

    sc68::StepSynth synth;
    std::uint64_t now = start;  // the cycle the test is at
    float blend = 0.0f;         // share of the other side in each side's output
    float gain = 1.0f;
    Frames out;

    PassRig() { synth.configure(rate, clock, passSamples); }

    // Plays until `cycles` from now, appending the frames to `out`.
    void play(std::uint64_t cycles)
    {
        const std::uint64_t end = now + cycles;
        std::int16_t frames[2 * passSamples];
        while (now < end) {
            const std::uint64_t next = std::min(end, now + passCycles);
            synth.beginPass(now);
            static_cast<Rig*>(this)->runChips(next);
            const int count = synth.endPass(next, frames, blend, gain);
            out.insert(out.end(), frames, frames + 2 * count);
            now = next;
        }
    }
    void playSeconds(double seconds) { static_cast<Rig*>(this)->play(std::uint64_t(seconds * clock)); }
    void playUntil(std::uint64_t cycle) { static_cast<Rig*>(this)->play(cycle > now ? cycle - now : 0); }

    // The output frame where what happens at `cycle` is heard.
    int frameAt(std::uint64_t cycle) const { return int(synth.sampleHeardAt(cycle)); }

    // The output sample at which a step at `cycle` is half way up.
    static double samplePosition(std::uint64_t cycle) { return double(cycle - start) * rate / clock + lag; }

    // The chip's level at each output sample of the left side: the output
    // with the synthesiser's 5 Hz high-pass undone.
    std::vector<double> levels() const
    {
        const double leak = float(std::exp(-2.0 * std::numbers::pi * 5.0 / rate));  // as the synthesiser has it
        std::vector<double> level(out.size() / 2);
        double past = 0.0;
        for (std::size_t i = 0; i < level.size(); ++i) {
            level[i] = out[2 * i] + (1.0 - leak) * past;
            past += out[2 * i];
        }
        return level;
    }

    // The level at the middle of a steady stretch around `cycle`.
    static double levelAt(const std::vector<double>& level, std::uint64_t cycle)
    {
        return level[std::size_t(std::lround(samplePosition(cycle)))];
    }
};

// Where `level` crosses `threshold`, to a fraction of a sample, from `first` on.
inline std::vector<double> crossings(const std::vector<double>& level, double threshold, std::size_t first = 0)
{
    std::vector<double> at;
    for (std::size_t i = std::max<std::size_t>(first, 1); i < level.size(); ++i) {
        double a = level[i - 1] - threshold, b = level[i] - threshold;
        if ((a < 0) != (b < 0))
            at.push_back(double(i - 1) + a / (a - b));
    }
    return at;
}

// Frequency of a periodic wave from its first and last crossings, Hz.
inline double crossingFrequency(const std::vector<double>& at, unsigned rate)
{
    if (at.size() < 3)
        return 0.0;
    return (at.size() - 1) / 2.0 / ((at.back() - at.front()) / rate);
}

}  // namespace sc68test
