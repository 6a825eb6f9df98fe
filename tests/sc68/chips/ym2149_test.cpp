// The YM-2149's tones, noise, envelope, levels and registers, driven through
// its registers without a processor and heard through the step synthesiser.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "sc68/chips/ym2149_rig.h"

using namespace sc68test;
using namespace sc68::ym_register;

namespace {

constexpr int left = 0, right = 1;
constexpr int allOff = 0x3F;      // mixer: every tone and noise off, so levels are heard as they are
constexpr int onlyToneA = 0x3E;   // mixer: channel A's tone, nothing else
constexpr int onlyNoiseA = 0x37;  // mixer: channel A's noise, nothing else
constexpr int envelopeMode = 0x10;

// Frequency of a tone period, Hz.
double toneFrequency(int period) { return YmRig::clock / 4.0 / (16.0 * period); }

// The published levels of the 16 fixed volumes (Alive 9), $F = 1.
constexpr double publishedVolumes[16] = {0.000, 0.005, 0.008, 0.012, 0.018, 0.024, 0.036, 0.048,
                                         0.069, 0.095, 0.139, 0.191, 0.287, 0.407, 0.648, 1.000};

TEST(Ym2149, ToneRegistersGiveTheirFrequency)
{
    struct Case {
        int channel, fine, coarse;  // as written
        int period;                 // as played: 12 bits
    };
    const Case cases[] = {
        {0, 0x1C, 0x01, 284}, {1, 0xE8, 0x03, 1000}, {2, 0xFF, 0x0F, 4095},
        {0, 28, 0, 28},       {1, 9, 0, 9},          {2, 0x23, 0xF1, 0x123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " period " << c.period);
        YmRig rig;
        rig.write(mixer, 0x3F & ~(1 << c.channel));
        rig.write(levelA + c.channel, 15);
        rig.write(toneFineA + 2 * c.channel, c.fine);
        rig.write(toneCoarseA + 2 * c.channel, c.coarse);
        rig.playSeconds(1.0);
        std::vector<double> level = rig.levels();
        double measured = crossingFrequency(crossings(level, modelLevel({31}) / 2, 200), YmRig::rate);
        EXPECT_NEAR(measured, toneFrequency(c.period), toneFrequency(c.period) * 0.001);
        for (int i = 0; i < frameCount(rig.out); ++i)
            ASSERT_EQ(rig.out[2 * i + left], rig.out[2 * i + right]) << "frame " << i;  // mono
    }
}

// One envelope ramp per character: '/' up, '\' down, '_' at step 0, '-' at step 31.
double expectedStep(const char* ramps, int position)
{
    int step = position % 32;
    switch (ramps[position / 32]) {
    case '/': return step;
    case '\\': return 31 - step;
    case '-': return 31;
    default: return 0;
    }
}

// Each shape from the write of register 13: written once, and written again
// a ramp and a bit later, which restarts it from its first step (the levels
// of the steps heard before the restart are not taken for those after it).
TEST(Ym2149, EnvelopeShapesWalkTheirRamps)
{
    struct Case {
        int shape;
        const char* ramps;
    };
    // The 16 values of register 13; 8 distinct shapes.
    const Case cases[] = {
        {0, "\\__"},   {1, "\\__"}, {2, "\\__"},   {3, "\\__"},  {4, "/__"},  {5, "/__"},  {6, "/__"},   {7, "/__"},
        {8, "\\\\\\"}, {9, "\\__"}, {10, "\\/\\"}, {11, "\\--"}, {12, "///"}, {13, "/--"}, {14, "/\\/"}, {15, "/__"},
    };
    constexpr int period = 400;  // 12800 cycles a step, 70 output samples
    constexpr std::uint64_t stepCycles = 32 * period;
    for (const Case& c : cases) {
        for (bool restarted : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape << (restarted ? ", restarted mid-ramp" : ""));
            YmRig rig;
            rig.write(mixer, allOff);
            rig.write(levelA, envelopeMode);
            rig.envelope(period, c.shape);
            if (restarted) {
                rig.play(40 * stepCycles + stepCycles / 3);  // every step's level seen first
                rig.write(envelopeShape, c.shape);
            }
            const std::uint64_t restart = rig.now;
            rig.play(96 * stepCycles + 100000);
            std::vector<double> level = rig.levels();
            for (int position = 0; position < 96; ++position) {
                double expected = modelLevel({int(expectedStep(c.ramps, position))});
                double measured = YmRig::levelAt(level, restart + stepCycles * position + stepCycles / 2);
                ASSERT_NEAR(measured, expected, 3 + expected * 0.005) << "position " << position;
            }
        }
    }
}

TEST(Ym2149, LevelsFollowTheMeasuredCurve)
{
    // The fixed volumes of one channel against the published measurements.
    YmRig rig;
    rig.write(mixer, allOff);
    const std::uint64_t volumeCycles = 20000;
    for (int volume = 0; volume < 16; ++volume) {
        rig.write(levelA, volume);
        rig.play(volumeCycles);
    }
    // Then, after a rest, the envelope's 32 steps going up.
    const int period = 400;
    const std::uint64_t stepCycles = 32 * period;
    rig.write(levelA, 0);
    rig.play(20000);
    rig.write(levelA, envelopeMode);
    rig.envelope(period, 13);
    const std::uint64_t ramp = rig.now;
    rig.play(32 * stepCycles + 20000);

    std::vector<double> level = rig.levels();
    auto volumeLevel = [&](int volume) {
        return YmRig::levelAt(level, YmRig::start + volumeCycles * volume + volumeCycles / 2);
    };
    const double full = volumeLevel(15);
    EXPECT_NEAR(full, modelLevel({31}), 2);
    for (int volume = 0; volume < 16; ++volume)
        EXPECT_NEAR(volumeLevel(volume) / full, publishedVolumes[volume], 0.0006) << "volume " << volume;

    std::vector<double> steps;
    for (int step = 0; step < 32; ++step)
        steps.push_back(YmRig::levelAt(level, ramp + stepCycles * step + stepCycles / 2));
    EXPECT_NEAR(steps[0], 0.0, 1.0);
    EXPECT_NEAR(steps[1], 0.0, 1.0);
    for (int step = 2; step < 32; ++step)
        EXPECT_GT(steps[step], steps[step - 1] + 4) << "step " << step;
    for (int volume = 0; volume < 16; ++volume)
        EXPECT_NEAR(steps[2 * volume + 1], volumeLevel(volume), 3) << "volume " << volume;
    for (int step = 4; step < 32; step += 2)  // on the logarithmic curve between the measured ones
        EXPECT_NEAR(steps[step], std::sqrt(steps[step - 1] * steps[step + 1]), 3 + steps[step] * 0.005)
            << "step " << step;
}

TEST(Ym2149, ChannelsMixThroughTheLoadBelowTheirSum)
{
    struct Case {
        std::initializer_list<int> volumes;  // A, B, C
        double ofOneAtFull;                  // the model's mix, one channel at volume 15 = 1
    };
    // One channel at step 31 sets 1/5 of the supply across the 1 kOhm load
    // (g = 1/4 of the load's conductance): two give 1/3, three 3/7.
    const Case cases[] = {
        {{15, 0, 0}, 1.0},
        {{0, 15, 0}, 1.0},
        {{15, 15, 0}, 5.0 / 3.0},
        {{15, 15, 15}, 15.0 / 7.0},
    };
    for (const Case& c : cases) {
        YmRig rig;
        rig.write(mixer, allOff);
        int n = 0;
        for (int volume : c.volumes)
            rig.write(levelA + n++, volume);
        rig.play(20000);
        double mix = YmRig::levelAt(rig.levels(), YmRig::start + 10000);
        SCOPED_TRACE(mix);
        EXPECT_NEAR(mix / modelLevel({31}), c.ofOneAtFull, 0.005);
        if (c.ofOneAtFull > 1.5) {
            EXPECT_LT(mix, c.volumes.size() * modelLevel({31}));
        }
    }
    // Full scale: all three channels high at step 31.
    EXPECT_NEAR(modelLevel({31, 31, 31}), YmRig::scale, 0.01);
}

// The sample position at which the level first crosses half way between its
// value before `cycle` and after.
double measuredStepPosition(const std::vector<double>& level, std::uint64_t cycle)
{
    double position = YmRig::samplePosition(cycle);
    double before = level[std::size_t(position) - 20], after = level[std::size_t(position) + 20];
    std::vector<double> at = crossings(level, (before + after) / 2, std::size_t(position) - 10);
    return at.empty() ? -1.0 : at.front();
}

TEST(Ym2149, WritesTakeEffectAtTheirCycle)
{
    struct Case {
        const char* what;
        std::function<void(YmRig&)> before;  // set up, then played for a while
        std::function<void(YmRig&)> write;   // at the cycle of the case
        std::uint64_t offset;                // from that cycle to the step heard
    };
    const std::uint64_t at = YmRig::start + 100005;  // not on a tick
    const std::uint64_t nextTick = YmRig::start + 32 * ((100005 + 31) / 32);
    const Case cases[] = {
        {"volume", [](YmRig& r) { r.write(mixer, allOff); }, [](YmRig& r) { r.write(levelA, 15); }, 0},
        {"mixer",
         [](YmRig& r) {
             r.write(mixer, onlyToneA);
             r.write(levelA, 15);
             r.tone(0, 4000);  // low until 128000 cycles
         },
         [](YmRig& r) { r.write(mixer, allOff); }, 0},
        {"smaller period: the tone toggles at the next tick",
         [](YmRig& r) {
             r.write(mixer, onlyToneA);
             r.write(levelA, 15);
             r.tone(0, 4000);
         },
         [](YmRig& r) {
             r.write(toneFineA, 1000 & 0xFF);  // 4072 first: still above the count
             r.write(toneCoarseA, 1000 >> 8);  // 1000: below it
         },
         nextTick - at},
        {"the same envelope shape again restarts it",
         [](YmRig& r) {
             r.write(mixer, allOff);
             r.write(levelA, envelopeMode);
             r.envelope(10, 13);  // up in 10240 cycles, then held at the top
         },
         [](YmRig& r) { r.write(envelopeShape, 13); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YmRig rig;
        c.before(rig);
        rig.playUntil(at);
        c.write(rig);
        rig.play(20000);
        std::vector<double> level = rig.levels();
        // A tick (32 cycles) is 0.18 of a sample.
        EXPECT_NEAR(measuredStepPosition(level, at + c.offset), YmRig::samplePosition(at + c.offset), 0.06);
    }
}

TEST(Ym2149, TimerDrivenWritesSetThePitch)
{
    // Writes at a timer's rate, as interrupts make them: the pitch heard is the timer's.
    struct Case {
        const char* what;
        std::function<void(YmRig&)> setUp;
        std::function<void(YmRig&, int)> write;  // the n-th write
    };
    const Case cases[] = {
        {"sync-buzzer: a saw envelope restarted at each write",
         [](YmRig& r) {
             r.write(mixer, allOff);
             r.write(levelA, envelopeMode);
             r.envelope(7, 8);  // its own saw: 1118 Hz
         },
         [](YmRig& r, int) { r.write(envelopeShape, 8); }},
        {"voice toggled by its volume", [](YmRig& r) { r.write(mixer, allOff); },
         [](YmRig& r, int n) { r.write(levelA, n % 2 ? 15 : 0); }},
        {"voice toggled by the mixer over an ultrasonic tone",
         [](YmRig& r) {
             r.write(levelA, 15);
             r.tone(0, 1);
         },
         [](YmRig& r, int n) { r.write(mixer, n % 2 ? allOff : onlyToneA); }},
    };
    const std::uint64_t interval = 4513;  // cycles between writes: 887.5 Hz, or half that for toggles
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YmRig rig;
        c.setUp(rig);
        const std::uint64_t first = rig.now + 7;
        for (int n = 0; n < 1000; ++n) {
            rig.playUntil(first + n * interval);
            c.write(rig, n);
        }
        rig.play(interval);
        std::vector<double> level = rig.levels();
        double writesPerSecond = double(YmRig::clock) / interval;
        double expected = c.what[0] == 's' ? writesPerSecond : writesPerSecond / 2;
        std::vector<double> ac(level.begin() + 1000, level.end() - 1000);
        double mean = 0;
        for (double v : ac)
            mean += v / ac.size();
        EXPECT_NEAR(crossingFrequency(crossings(ac, mean), YmRig::rate), expected, expected * 0.001);
    }
}

TEST(Ym2149, UltrasonicTonesGiveTheirMean)
{
    // A tone whose square wave toggles more often than once an output sample
    // (periods 1-5 at 44.1 kHz, 25 kHz and up) is heard as the mean of its
    // two states: half the channel's level, and nothing else.
    for (int period : {0, 1, 2, 5}) {
        SCOPED_TRACE(period);
        YmRig rig;
        rig.write(mixer, onlyToneA);
        rig.write(levelA, 15);
        rig.tone(0, period);
        rig.playSeconds(0.5);
        std::vector<double> level = rig.levels();
        double low = 1e9, high = -1e9;
        for (std::size_t i = 100; i < level.size(); ++i) {
            low = std::min(low, level[i]);
            high = std::max(high, level[i]);
        }
        EXPECT_NEAR(low, modelLevel({31}) / 2, 2.0);
        EXPECT_NEAR(high, modelLevel({31}) / 2, 2.0);
    }
}

TEST(Ym2149, HighTonesDoNotAlias)
{
    for (int period : {6, 7, 9, 13}) {  // 20.9, 17.9, 13.9 and 9.6 kHz
        double fundamental = toneFrequency(period);
        SCOPED_TRACE(fundamental);
        YmRig rig;
        rig.write(mixer, onlyToneA);
        rig.write(levelA, 15);
        rig.tone(0, period);
        rig.playSeconds(1.0);
        const double amplitude = amplitudeAt(rig.out, left, fundamental, YmRig::rate, 1000);
        EXPECT_GT(amplitude, modelLevel({31}) * 0.15);  // 20.9 kHz lies in the output's transition band
        std::vector<double> folded = foldedHarmonics(fundamental, YmRig::rate);
        EXPECT_FALSE(folded.empty());
        for (double image : folded)
            EXPECT_LT(amplitudeAt(rig.out, left, image, YmRig::rate, 1000), amplitude * 1e-3)
                << image << " Hz";  // -60 dB
    }
}

// The noise's bits, read from the output: the run lengths between crossings
// of half the level, in bits of `bitSamples` output samples.
std::vector<int> noiseBits(const std::vector<double>& level, double half, double bitSamples)
{
    std::vector<double> at = crossings(level, half, 1000);
    std::vector<int> bits;
    for (std::size_t i = 1; i < at.size(); ++i) {
        int value = level[std::size_t(at[i - 1]) + 1] > half;
        long run = std::lround((at[i] - at[i - 1]) / bitSamples);
        bits.insert(bits.end(), std::size_t(run), value);
    }
    return bits;
}

TEST(Ym2149, NoiseFollowsItsShiftRegister)
{
    // Period 31: a bit every 2 x 31 ticks (1984 cycles, 10.9 output samples).
    YmRig rig;
    rig.write(mixer, onlyNoiseA);
    rig.write(levelA, 15);
    rig.write(noisePeriod, 31);
    rig.playSeconds(1.0);
    std::vector<int> bits = noiseBits(rig.levels(), modelLevel({31}) / 2, 1984.0 * YmRig::rate / YmRig::clock);
    ASSERT_GT(bits.size(), 3500u);
    int ones = 0;
    for (std::size_t n = 0; n + 17 < bits.size(); ++n) {
        ASSERT_EQ(bits[n + 17], bits[n] ^ bits[n + 3]) << "bit " << n;  // x^17 + x^14 + 1
        ones += bits[n];
    }
    EXPECT_NEAR(double(ones) / (bits.size() - 17), 0.5, 0.03);
}

TEST(Ym2149, NoiseUnheardRunsOnAllTheSame)
{
    // The shift register runs while no channel hears it: heard again, the
    // noise goes on as if it had been heard all along.
    YmRig heard, unheard;
    for (YmRig* rig : {&heard, &unheard}) {
        rig->write(mixer, rig == &heard ? onlyNoiseA : allOff);
        rig->write(levelA, 15);
        rig->write(noisePeriod, 3);
        rig->play(1234567);
        rig->write(mixer, onlyNoiseA);
        rig->playSeconds(0.1);
    }
    const int from = int(YmRig::samplePosition(YmRig::start + 1234567)) + 40;
    ASSERT_EQ(heard.out.size(), unheard.out.size());
    std::vector<double> a = heard.levels(), b = unheard.levels();
    for (std::size_t i = std::size_t(from); i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 3.0) << "sample " << i;
}

TEST(Ym2149, NoiseIsBroadbandAtItsLevel)
{
    // The mean power in a band of frequencies, from Goertzel amplitudes over
    // segments of the output.
    auto bandPower = [](const Frames& out, double low, double high) {
        double sum = 0;
        int count = 0;
        for (int first = 2000; first + 4410 <= frameCount(out); first += 4410)
            for (double f = low; f <= high; f += (high - low) / 19, ++count)
                sum += std::pow(amplitudeAt(out, 0, f, YmRig::rate, first, first + 4410), 2);
        return sum / count;
    };
    struct Case {
        int period;
        double rmsOfHalfLevel;  // the noise's AC level, half the channel's being all of it
    };
    // At period 16 (7.8 kHz of bits) nearly all of the noise is in the band;
    // at period 1 (125 kHz) 38 % of its power, spread evenly (the bits'
    // steps entered one by one would give 0.615; merged, 0.633).
    const Case cases[] = {{16, 0.99}, {1, 0.615}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        YmRig rig;
        rig.write(mixer, onlyNoiseA);
        rig.write(levelA, 15);
        rig.write(noisePeriod, c.period);
        rig.playSeconds(1.0);
        EXPECT_NEAR(rms(rig.out, left, 2000) / (modelLevel({31}) / 2), c.rmsOfHalfLevel, 0.03);
        if (c.period == 1) {
            double low = bandPower(rig.out, 500, 5000), high = bandPower(rig.out, 10000, 15000);
            EXPECT_NEAR(10 * std::log10(high / low), 0.0, 2.0);  // flat
        }
    }
}

TEST(Ym2149, PeriodsOfZeroPlayAsOne)
{
    struct Case {
        int reg, second;  // the period's register(s)
        int mixer, level;
    };
    const Case cases[] = {
        {toneFineA, toneCoarseA, onlyToneA, 15},
        {noisePeriod, -1, onlyNoiseA, 15},
        {envelopeFine, envelopeCoarse, allOff, envelopeMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        YmRig zero, one;
        for (YmRig* rig : {&zero, &one}) {
            rig->write(mixer, c.mixer);
            rig->write(levelA, c.level);
            rig->write(c.reg, rig == &one ? 1 : 0);
            if (c.second >= 0)
                rig->write(c.second, 0);
            rig->write(envelopeShape, 14);
            rig->playSeconds(0.2);
        }
        EXPECT_EQ(zero.out, one.out);
    }
}

TEST(Ym2149, RegistersReadBackAsWritten)
{
    YmRig rig;
    struct Write {
        int reg;
        std::uint64_t cycle;
    };
    std::vector<Write> seen;
    rig.ym.setWriteObserver(
        [](void* context, int reg, std::uint8_t, std::uint64_t cycle) {
            static_cast<std::vector<Write>*>(context)->push_back({reg, cycle});
        },
        &seen);
    // All 8 bits of every register, unused ones included, through the latch.
    for (int reg = 0; reg < 16; ++reg) {
        rig.ym.select(std::uint8_t(reg));
        rig.ym.write(std::uint8_t(0xA5 ^ reg * 0x11), rig.now + reg * 8);
    }
    for (int reg = 0; reg < 16; ++reg) {
        rig.ym.select(std::uint8_t(reg));
        EXPECT_EQ(rig.ym.read(rig.now), 0xA5 ^ reg * 0x11) << "register " << reg;
        EXPECT_EQ(rig.ym.registerValue(reg), 0xA5 ^ reg * 0x11);
    }
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen[5].reg, 5);
    EXPECT_EQ(seen[5].cycle, rig.now + 40);

    // Registers 16-255 are not the chip's: writes are lost, reads see no one.
    for (int value : {16, 0x1F, 0x80, 0xFF}) {
        rig.ym.select(std::uint8_t(value));
        rig.ym.write(0x00, rig.now + 200);
        EXPECT_EQ(rig.ym.read(rig.now + 200), sc68::Ym2149::undrivenBus);
    }
    rig.ym.writeRegister(16, 0x00, rig.now + 200);
    for (int reg = 0; reg < 16; ++reg)
        EXPECT_EQ(rig.ym.registerValue(reg), 0xA5 ^ reg * 0x11) << "register " << reg;
    EXPECT_EQ(seen.size(), 16u);

    // With no output the chip keeps time and registers all the same.
    for (bool attached : {false, true}) {
        sc68::Ym2149 alone;
        if (attached)
            alone.attach(nullptr, 1.0f);
        alone.writeRegister(mixer, 0x38, 100);
        alone.writeRegister(levelA, 0x1F, 200);
        alone.writeRegister(envelopeShape, 0x0E, 300);
        alone.runUntil(std::uint64_t(1) << 40);  // hours of chip time, at once
        alone.writeRegister(toneFineA, 0x55, (std::uint64_t(1) << 40) + 8);
        EXPECT_EQ(alone.registerValue(levelA), 0x1F);
        EXPECT_EQ(alone.registerValue(toneFineA), 0x55);
    }

    // Reset: every register 0, register 0 selected.
    rig.ym.reset(rig.now + 300);
    EXPECT_EQ(rig.ym.read(rig.now + 300), 0);
    for (int reg = 0; reg < 16; ++reg)
        EXPECT_EQ(rig.ym.registerValue(reg), 0);
}

}  // namespace
