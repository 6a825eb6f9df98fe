// The YM-2149 on its own: the step synthesiser and a clock the test moves,
// in passes of 1/50 s, as the machine would; and the chip's level read back
// from the output.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "chips/step_synth.h"
#include "chips/ym2149.h"
#include "chips/ym2149_dac.h"
#include "sc68/support/signal.h"

namespace sc68test {

struct YmRig {
    static constexpr std::uint32_t rate = 44100;
    static constexpr std::uint32_t clock = 8010613;  // the ST's 68000
    static constexpr std::uint64_t passCycles = clock / 50;
    static constexpr float scale = 24000.0f;  // all three channels high at step 31
    static constexpr std::uint64_t start = 1000;
    static constexpr double lag = sc68::StepSynth::taps / 2 - 0.5;  // output samples

    sc68::StepSynth synth;
    sc68::Ym2149 ym;
    std::uint64_t now = start;  // the cycle the test is at
    Frames out;

    YmRig()
    {
        synth.configure(rate, clock, rate / 50 + 2);
        ym.attach(&synth, scale);
        synth.restart(now);
        ym.reset(now);
    }

    void write(int reg, int value) { ym.writeRegister(reg, std::uint8_t(value), now); }
    void tone(int channel, int period)
    {
        write(2 * channel, period & 0xFF);
        write(2 * channel + 1, period >> 8);
    }
    void envelope(int period, int shape)
    {
        write(sc68::ym_register::envelopeFine, period & 0xFF);
        write(sc68::ym_register::envelopeCoarse, period >> 8);
        write(sc68::ym_register::envelopeShape, shape);
    }

    // Plays until `cycles` from now, appending the frames to `out`.
    void play(std::uint64_t cycles)
    {
        std::uint64_t end = now + cycles;
        std::int16_t frames[2 * (rate / 50 + 2)];
        while (now < end) {
            std::uint64_t next = std::min(end, now + passCycles);
            synth.beginPass(now);
            ym.runUntil(next);
            int count = synth.endPass(next, frames, 0.0f, 1.0f);
            out.insert(out.end(), frames, frames + 2 * count);
            now = next;
        }
    }
    void playSeconds(double seconds) { play(std::uint64_t(seconds * clock)); }
    void playUntil(std::uint64_t cycle) { play(cycle > now ? cycle - now : 0); }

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

// One channel alone at `step`, and the mix of several, as the model has them.
inline double modelLevel(std::initializer_list<int> steps)
{
    const float* conductance = sc68::ym_dac::conductances();
    float sum = 0.0f;
    for (int step : steps)
        sum += conductance[step];
    return YmRig::scale * sc68::ym_dac::loadShare(sum) / sc68::ym_dac::loadShare(3 * conductance[31]);
}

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
