// Merging crowded level changes: changes that stand apart are entered as
// they are; crowded ones keep their sound within the stated bound.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "chips/step_merger.h"
#include "chips/step_synth.h"
#include "sc68/support/signal.h"

using namespace sc68test;

namespace {

constexpr std::uint32_t rate = 44100;
constexpr std::uint32_t clock = 8010613;
constexpr std::uint32_t spacing = clock / (2 * rate);  // half an output sample

using Changes = std::vector<std::pair<std::uint64_t, float>>;

// The changes (cycle, level) through a merger of `slot` cycles, in passes of 1/50 s.
Frames render(const Changes& changes, std::uint32_t slot, std::uint64_t length)
{
    sc68::StepSynth synth;
    synth.configure(rate, clock, rate / 50 + 2);
    synth.restart(0);
    sc68::StepMerger merger;
    merger.attach(&synth, slot);
    Frames out;
    std::vector<std::int16_t> frames(2 * synth.passSamples());
    std::size_t next = 0;
    for (std::uint64_t start = 0; start < length; start += clock / 50) {
        std::uint64_t end = std::min(length, start + clock / 50);
        synth.beginPass(start);
        for (; next < changes.size() && changes[next].first < end; ++next)
            merger.change(changes[next].first, changes[next].second);
        merger.flush(end);
        int count = synth.endPass(end, frames.data(), 0.0f, 1.0f);
        out.insert(out.end(), frames.begin(), frames.begin() + 2 * count);
    }
    return out;
}

TEST(StepMerger, ChangesStandingApartAreEnteredAsTheyAre)
{
    Changes changes;
    float level = 0;
    for (std::uint64_t cycle = 700; cycle < clock / 2; cycle += spacing + cycle % 2000) {
        level = level > 0 ? -3000.0f + float(cycle % 1000) : 8000.0f;
        changes.push_back({cycle, level});
    }
    EXPECT_EQ(render(changes, spacing, clock / 2), render(changes, 0, clock / 2));
}

TEST(StepMerger, CrowdedChangesKeepTheirSoundWithinTheBound)
{
    // A staircase saw of 32 steps 40 cycles apart (6258 Hz): more than two
    // changes a slot.
    Changes saw;
    for (std::uint64_t cycle = 100, k = 0; cycle < clock; cycle += 40, ++k)
        saw.push_back({cycle, float(k % 32 * 300)});
    Frames exact = render(saw, 0, clock), merged = render(saw, spacing, clock);
    const double fundamental = clock / 1280.0;
    auto sinc = [](double x) { return std::sin(std::numbers::pi * x) / (std::numbers::pi * x); };
    for (int harmonic = 1; harmonic * fundamental < 20000; ++harmonic) {
        double f = harmonic * fundamental;
        double ratio = amplitudeAt(merged, 0, f, rate, 2000) / amplitudeAt(exact, 0, f, rate, 2000);
        // A box of one slot, held for a slot.
        double box = std::pow(sinc(f * spacing / clock), 2);
        EXPECT_NEAR(20 * std::log10(ratio), 20 * std::log10(box), 0.2) << f << " Hz";
    }
    // What folds back lies between the harmonics, far down.
    const double loudest = amplitudeAt(exact, 0, fundamental, rate, 2000);
    for (double f = 211; f < 20000; f += 197) {
        if (std::abs(std::remainder(f, fundamental)) < 150)
            continue;
        EXPECT_LT(amplitudeAt(merged, 0, f, rate, 2000), loudest * 3e-3) << f << " Hz";  // -50 dB
    }
}

}  // namespace
