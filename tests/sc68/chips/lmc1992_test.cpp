// The LMC1992: what each command does to the levels and the spectrum, the
// mix, and where in the output a command takes effect.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "chips/lmc1992.h"
#include "chips/step_synth.h"

using sc68::Lmc1992;
using sc68::StepSynth;
namespace command = sc68::lmc1992_command;

namespace {

constexpr std::uint32_t rate = 44100;
constexpr std::uint32_t clock = 8010613;
constexpr int leftSide = 0, rightSide = 1;

struct LmcRig {
    StepSynth synth;
    Lmc1992 lmc;
    std::vector<std::uint64_t> mixChanges;

    LmcRig()
    {
        synth.configure(rate, clock, rate / 50 + 2);
        lmc.attach(&synth, onMix, this);
    }

    static void onMix(void* context, std::uint64_t cycle)
    {
        static_cast<LmcRig*>(context)->mixChanges.push_back(cycle);
    }

    // The gain in dB on `side` for a sine at `frequency`: one second through
    // the chip in passes of 1/50 s, measured on its second half (a whole
    // number of periods for the frequencies used here).
    double gainAt(double frequency, int side)
    {
        std::vector<float> samples[2];
        for (auto& buffer : samples) {
            buffer.resize(rate);
            for (std::uint32_t n = 0; n < rate; ++n)
                buffer[n] = float(std::sin(2 * std::numbers::pi * frequency * n / rate));
        }
        for (std::uint32_t first = 0; first < rate; first += rate / 50)
            lmc.process(samples[0].data() + first, samples[1].data() + first, rate / 50, first);
        double power = 0;
        for (std::uint32_t n = rate / 2; n < rate; ++n)
            power += double(samples[side][n]) * samples[side][n];
        return 10 * std::log10(power / (rate / 2) / 0.5);
    }
};

TEST(Lmc1992, VolumeCommandsSetTheSidesLevels)
{
    struct Case {
        std::vector<std::uint16_t> commands;
        double leftDecibels, rightDecibels;
    };
    using namespace command;
    const Case cases[] = {
        {{}, 0, 0},
        {{make(master, 30)}, -20, -20},
        {{make(master, 0)}, -80, -80},
        {{make(master, 47)}, 0, 0},  // above 40: the loudest
        {{make(left, 10)}, -20, 0},
        {{make(right, 0)}, 0, -40},
        {{make(right, 0x3F)}, 0, 0},  // five data bits: 31, above 20
        {{make(master, 35), make(left, 15)}, -20, -10},
        {{make(right, 5), std::uint16_t(make(left, 5) & ~0x0400)}, 0, -30},  // address %00: not for the LMC1992
        {{make(master, 20), make(6, 0), make(7, 0)}, -40, -40},              // the rear faders are not wired
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        LmcRig rig;
        for (std::uint16_t bits : c.commands)
            rig.lmc.command(bits, 0);
        EXPECT_NEAR(rig.gainAt(1000, leftSide), c.leftDecibels, 0.01);
        EXPECT_NEAR(rig.gainAt(1000, rightSide), c.rightDecibels, 0.01);
    }
}

TEST(Lmc1992, TrebleAndBassAreShelvesAtTheirCorners)
{
    struct Case {
        std::uint16_t function;
        int setting;
        double frequency;
        double decibels;  // expected
        double tolerance;
    };
    using namespace command;
    // A first-order shelf reaches half its boost at its corner and goes on
    // towards the whole of it; the other end stays flat.
    const Case cases[] = {
        {bass, 12, 10, 11.44, 0.05},    {bass, 12, 50, 6.0, 0.02},      {bass, 12, 1000, 0.0, 0.05},
        {bass, 0, 10, -11.44, 0.05},    {bass, 0, 50, -6.0, 0.02},      {bass, 9, 50, 3.0, 0.02},
        {bass, 6, 10, 0.0, 0.001},      {bass, 15, 50, 6.0, 0.02},  // above 12: +12 dB
        {treble, 12, 15000, 6.0, 0.02}, {treble, 12, 1000, 0.0, 0.1},   {treble, 12, 20000, 11.0, 0.3},
        {treble, 0, 15000, -6.0, 0.02}, {treble, 3, 15000, -3.0, 0.02}, {treble, 6, 15000, 0.0, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.function == bass ? "bass " : "treble ") << c.setting << " at "
                                        << c.frequency << " Hz");
        LmcRig rig;
        rig.lmc.command(make(c.function, std::uint16_t(c.setting)), 0);
        EXPECT_NEAR(rig.gainAt(c.frequency, leftSide), c.decibels, c.tolerance);
        EXPECT_NEAR(rig.gainAt(c.frequency, rightSide), c.decibels, c.tolerance);
    }
}

TEST(Lmc1992, OnlyInputOneCarriesTheYm)
{
    LmcRig rig;
    EXPECT_EQ(rig.lmc.ymLevel(), 1.0f);  // as TOS leaves it
    struct Step {
        int mix;
        float ymLevel;
    };
    const Step steps[] = {{2, 0.0f}, {0, 0.0f}, {1, 1.0f}, {3, 0.0f}, {1, 1.0f}, {1, 1.0f}};
    std::vector<std::uint64_t> expected;
    float before = 1.0f;
    std::uint64_t cycle = 5000;
    for (const Step& step : steps) {
        rig.lmc.command(command::make(command::mix, std::uint16_t(step.mix)), cycle);
        EXPECT_EQ(rig.lmc.ymLevel(), step.ymLevel) << "mix " << step.mix;
        if (step.ymLevel != before)
            expected.push_back(cycle);
        before = step.ymLevel;
        cycle += 1000;
    }
    rig.lmc.command(command::make(command::bass, 3), cycle);
    EXPECT_EQ(rig.mixChanges, expected);
}

TEST(Lmc1992, CommandsTakeEffectWhereTheirCycleIsHeard)
{
    // A level of 10000 on both sides from cycle 1000; -20 dB at 10 ms, back
    // to 0 dB just before the first pass ends (heard in the second).
    LmcRig rig;
    rig.synth.restart(0);
    const std::uint64_t pass = clock / 50, quieter = clock / 100, louder = pass - 100;
    std::vector<std::int16_t> frames(2 * rig.synth.passSamples()), out;
    for (std::uint64_t start = 0; start < 2 * pass; start += pass) {
        rig.synth.beginPass(start);
        if (start == 0) {
            rig.synth.step(leftSide, 1000, 10000.0f);
            rig.synth.step(rightSide, 1000, 10000.0f);
            rig.lmc.command(command::make(command::master, 30), quieter);
            rig.lmc.command(command::make(command::master, 40), louder);
        }
        int count = rig.synth.endPass(start + pass, frames.data(), 0.0f, 1.0f);
        out.insert(out.end(), frames.begin(), frames.begin() + 2 * count);
    }
    const int down = int(rig.synth.sampleHeardAt(quieter)), up = int(rig.synth.sampleHeardAt(louder));
    ASSERT_GT(up, int(rate / 50));  // in the second pass
    for (int side : {leftSide, rightSide}) {
        EXPECT_GT(out[2 * (down - 1) + side], 5000);  // the 5 Hz high-pass has had 10 ms
        EXPECT_NEAR(out[2 * down + side], out[2 * (down - 1) + side] / 10.0, 2);
        EXPECT_LT(out[2 * (up - 1) + side], 1000);
        EXPECT_NEAR(out[2 * up + side], out[2 * (up - 1) + side] * 10.0, 20);
    }
}

TEST(Lmc1992, MoreCommandsThanTheQueueHoldsEndWithTheLast)
{
    LmcRig rig;
    for (int n = 0; n < 3 * Lmc1992::pendingLimit; ++n)
        rig.lmc.command(command::make(command::master, std::uint16_t(n % 41)), 1000 + std::uint64_t(n));
    rig.lmc.command(command::make(command::master, 30), 5000);
    EXPECT_NEAR(rig.gainAt(1000, leftSide), -20, 0.01);
}

}  // namespace
