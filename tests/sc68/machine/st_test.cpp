// The Atari ST machine through api68_: the YM-2149 driven by replays of our
// own (replays/st_*.s), MFP timer interrupts, TOS's calls, replays that
// misbehave, and the real SNDH files of tests/data/sndh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/alloc68.h"
#include "file/ice_depack.h"
#include "sc68/support/guest_ram.h"
#include "sc68/support/library_fixture.h"

extern const unsigned char stRegistersReplay[];
extern const unsigned int stRegistersReplaySize;
extern const unsigned char stTimerReplay[];
extern const unsigned int stTimerReplaySize;
extern const unsigned char stSampleReplay[];
extern const unsigned int stSampleReplaySize;
extern const unsigned char stTosCallsReplay[];
extern const unsigned int stTosCallsReplaySize;
extern const unsigned char stHostileReplay[];
extern const unsigned int stHostileReplaySize;

namespace {

using namespace sc68test;

constexpr double stClock = 32084988.0 / 4;  // the 68000: the PAL master clock / 4
constexpr double ymClock = 8010613.0 / 4;   // the YM-2149: a quarter of the sound oscillator
constexpr int rate = 44100;
constexpr int left = 0;

constexpr std::uint32_t stHardware = 1;  // the YM-2149 alone

// st_registers.s with its table of registers 0-13 filled in (13: $FF leaves
// the envelope shape unwritten).
struct RegistersMusic {
    std::vector<unsigned char> code;
    TestMusic music;

    explicit RegistersMusic(const std::vector<std::uint8_t>& registers)
        : code(stRegistersReplay, stRegistersReplay + stRegistersReplaySize)
    {
        std::copy(registers.begin(), registers.end(), code.end() - 14);
        music = replayMusic(code.data(), unsigned(code.size()), 0, stHardware);
    }
};

TEST(StMachine, ToneRegistersGiveTheirFrequency)
{
    for (int period : {28, 100, 284, 1000, 4095}) {
        SCOPED_TRACE(period);
        Library library;
        // Channel A: the period, tone on, volume 15.
        RegistersMusic tone(
            {std::uint8_t(period), std::uint8_t(period >> 8), 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0xFF});
        ASSERT_EQ(library.load({tone.music}), 0);
        Frames out = library.start(2 * rate);
        double expected = ymClock / (16.0 * period);
        EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), expected, expected * 0.001);
        EXPECT_EQ(out[0], out[1]);  // mono: both sides the same
        EXPECT_GT(rms(out, left), 3000);
    }
}

TEST(StMachine, EnvelopeShapesPlayAtTheirPeriod)
{
    struct Case {
        int shape;
        double ramps;  // ramps a cycle of the shape takes: 1 for a sawtooth, 2 for a triangle; 0: one ramp, then held
        bool heldHigh;
    } cases[] = {{8, 1, false}, {12, 1, false}, {10, 2, false}, {14, 2, false}, {0, 0, false}, {11, 0, true}};
    const int envelopePeriod = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        Library library;
        // Channel A plays the envelope alone: tone and noise off, level 16.
        RegistersMusic envelope({0, 0, 0, 0, 0, 0, 0, 0x3F, 16, 0, 0, envelopePeriod, 0, std::uint8_t(c.shape)});
        ASSERT_EQ(library.load({envelope.music}), 0);
        Frames out = library.start(rate);
        if (c.ramps > 0) {
            double expected = ymClock / (256.0 * envelopePeriod * c.ramps);
            EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), expected, expected * 0.002);
        } else {
            // One ramp of 1.3 ms, then a level held: after the output's
            // high-pass has settled, nothing moves.
            EXPECT_LT(rms(out, left, rate / 2), 30);
            if (c.heldHigh) {  // the step to the held level shows at the start
                EXPECT_GT(rms(out, left, 0, rate / 50), 3000);
            }
        }
    }
}

TEST(StMachine, NoiseIsBroadbandAndFollowsItsPeriod)
{
    auto crossingsPerSecond = [](int noisePeriod, double* level) {
        Library library;
        // Channel A: noise only, volume 15.
        RegistersMusic noise({0, 0, 0, 0, 0, 0, std::uint8_t(noisePeriod), 0x37, 15, 0, 0, 0, 0, 0xFF});
        EXPECT_EQ(library.load({noise.music}), 0);
        Frames out = library.start(rate);
        *level = rms(out, left);
        // Energy across the band, not at one frequency.
        double low = amplitudeAt(out, left, 500, rate), high = amplitudeAt(out, left, 5000, rate);
        EXPECT_GT(low, 0);
        EXPECT_GT(high, 0);
        return zeroCrossings(out, left, 0, -1, 100);
    };
    double fastLevel = 0, slowLevel = 0;
    int fast = crossingsPerSecond(1, &fastLevel);
    int slow = crossingsPerSecond(31, &slowLevel);
    EXPECT_GT(fastLevel, 2000);
    EXPECT_GT(slowLevel, 2000);
    // The noise generator's rate is clock / (16 * period) shifts a second.
    EXPECT_GT(fast, 4 * slow);
    EXPECT_GT(slow, 500);
}

TEST(StMachine, MfpTimerFiresAtItsRateWithItsVector)
{
    struct Case {
        int control, data, vr;
        bool endInterrupt;
    } cases[] = {
        {1, 77, 0x48, true},    // prescale 4: 7979 Hz
        {7, 123, 0x48, true},   // prescale 200: 99.9 Hz
        {5, 0, 0x58, true},     // prescale 64, data 0 = 256: 150 Hz, vectors from $160
        {3, 192, 0x40, false},  // prescale 16: 800 Hz, automatic end of interrupt
    };
    constexpr int prescales[] = {0, 4, 10, 16, 50, 64, 100, 200};
    const int seconds = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control * 1000 + c.data);
        Library library;
        std::uint32_t d0 = std::uint32_t(c.control) | std::uint32_t(c.data) << 8 | std::uint32_t(c.vr) << 16 |
                           (c.endInterrupt ? 1u << 24 : 0);
        ASSERT_EQ(library.load({replayMusic(stTimerReplay, stTimerReplaySize, d0, stHardware)}), 0);
        library.start(seconds * rate);
        double hertz = 2457600.0 / (prescales[c.control] * (c.data ? c.data : 256));
        EXPECT_NEAR(double(ramLong(library.instance, 0x400)), hertz * seconds, 2.0);
        EXPECT_EQ(ramWord(library.instance, 0x406), (c.vr & 0xF0) + 13);        // VR[7:4] x 16 + timer A's channel
        EXPECT_EQ(ramWord(library.instance, 0x404), (c.vr & 0x08) ? 0x20 : 0);  // in service while it runs
    }

    // With software end of interrupt and no end from the handler, timer A
    // stays in service: it fires once.
    Library library;
    ASSERT_EQ(library.load({replayMusic(stTimerReplay, stTimerReplaySize, 1 | 77 << 8 | 0x48 << 16, stHardware)}), 0);
    library.start(rate);
    EXPECT_EQ(ramLong(library.instance, 0x400), 1u);
}

TEST(StMachine, XbtimerInstallsAHandlerThatRuns)
{
    Library library;
    std::uint32_t d0 = 7 | 123 << 8 | 0x48 << 16 | 1u << 24 | 1u << 25;  // Xbtimer(A, prescale 200, 123)
    ASSERT_EQ(library.load({replayMusic(stTimerReplay, stTimerReplaySize, d0, stHardware)}), 0);
    library.start(4 * rate);
    EXPECT_NEAR(double(ramLong(library.instance, 0x400)), 4 * 2457600.0 / (200 * 123), 2.0);
}

TEST(StMachine, SamplesPlayedThroughAVolumeRegisterAreHeard)
{
    Library library;
    ASSERT_EQ(library.load({replayMusic(stSampleReplay, stSampleReplaySize, 0, stHardware)}), 0);
    Frames out = library.start(rate);
    double expected = 2457600.0 / (4 * 77) / 8;
    EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), expected, expected * 0.001);
    EXPECT_GT(rms(out, left), 5000);
}

TEST(StMachine, TosCallsAnswerAsTos)
{
    Library library;
    ASSERT_EQ(library.load({replayMusic(stTosCallsReplay, stTosCallsReplaySize, 0, stHardware)}), 0);
    library.start(rate);
    api68_t* instance = library.instance;
    EXPECT_EQ(ramLong(instance, 0x400), 0xFFFFFFFFu);  // Super(1): supervisor mode
    std::uint32_t largest = ramLong(instance, 0x404), block = ramLong(instance, 0x408);
    EXPECT_GT(largest, 1u << 20);
    EXPECT_GE(block, 0x10000u + stTosCallsReplaySize);
    EXPECT_LE(block + 1000, 4u << 20);
    EXPECT_EQ(block & 1, 0u);
    EXPECT_EQ(ramLong(instance, 0x40C), 0u);    // Malloc beyond the pool
    EXPECT_EQ(ramWord(instance, 0x410), 0x55);  // Giaccess: written, read back
    EXPECT_EQ(ramWord(instance, 0x412), 0x2E);  // port A after Ongibit and Offgibit
    EXPECT_EQ(ramLong(instance, 0x414), 42u);   // Supexec
    EXPECT_EQ(ramLong(instance, 0x418), 1u);    // Locksnd
    EXPECT_EQ(std::int32_t(ramLong(instance, 0x41C)), -129);
    EXPECT_EQ(ramLong(instance, 0x420), 0u);  // Unlocksnd
    EXPECT_EQ(std::int32_t(ramLong(instance, 0x424)), -128);
    EXPECT_EQ(std::int32_t(ramLong(instance, 0x428)), -32);     // no such XBIOS call
    EXPECT_EQ(std::int32_t(ramLong(instance, 0x42C)), -32);     // nor GEMDOS
    EXPECT_EQ(ramLong(instance, 0x430) & 0xFF0000, 0xFC0000u);  // Setexc: timer C's handler is TOS's
    EXPECT_EQ(ramLong(instance, 0x434), 0u);                    // _MCH: an ST
    EXPECT_EQ(ramLong(instance, 0x438), 1u);                    // _SND: the YM-2149 alone
    EXPECT_EQ(ramLong(instance, 0x43C) >> 24 & 0x20, 0x20u);    // Jenabint: timer A enabled
    EXPECT_EQ(ramLong(instance, 0x43C) >> 16 & 0x20, 0u);       // Jdisint: disabled again
    EXPECT_EQ(ramLong(instance, 0x3F0), 1u);                    // Vsync: one vertical blank
    EXPECT_EQ(ramLong(instance, 0x3F4), (4u << 20) - 32768);    // Physbase: the screen at the top of RAM
    // The last play call comes 0.98 s after init, and init waited up to a
    // vertical blank: 49 or 50 blanks, 196 to 200 ticks of the 200 Hz counter.
    EXPECT_NEAR(double(ramLong(instance, 0x440)), 49.5, 1);
    EXPECT_NEAR(double(ramLong(instance, 0x444)), 198, 2.5);
}

struct RegisterWrite {
    int reg, value;
    unsigned long long cycle;
};

void keepWrite(void* cookie, int reg, int value, unsigned long long cycle)
{
    if (reg >= 0)
        static_cast<std::vector<RegisterWrite>*>(cookie)->push_back({reg, value, cycle});
}

TEST(StMachine, DosoundPlaysItsTableAtTheVerticalBlanks)
{
    Library library;
    std::vector<RegisterWrite> writes;
    api68_set_register_log(library.instance, keepWrite, &writes);
    ASSERT_EQ(library.load({replayMusic(stTosCallsReplay, stTosCallsReplaySize, 0, stHardware)}), 0);
    library.start(rate / 2);
    std::vector<RegisterWrite> table;  // what the sound table wrote, after init's own writes
    for (const RegisterWrite& w : writes)
        if ((w.reg == 0 || w.reg == 8) && w.value)
            table.push_back(w);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].reg, 0);
    EXPECT_EQ(table[0].value, 0x12);
    EXPECT_EQ(table[1].reg, 8);
    EXPECT_EQ(table[1].value, 0x0C);
    EXPECT_EQ(table[2].value, 0x34);
    // Two blanks of 313 lines of 512 cycles between the pause and what follows.
    EXPECT_NEAR(double(table[2].cycle - table[1].cycle), 2 * 160256.0, 200);
}

TEST(StMachine, HostileReplaysNeverCrashOrHang)
{
    // 1 I/O as code, 2 vectors cleared, 3 traps that do not exist, 4 $FF over
    // the I/O area, 5 the stack in the I/O area, 6 STOP with interrupts
    // masked, 7 an endless sound table. Each plays on; a good track after it
    // plays as it should.
    for (std::uint32_t d0 = 1; d0 <= 7; ++d0) {
        SCOPED_TRACE(d0);
        Library library;
        RegistersMusic tone({100, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0xFF});
        ASSERT_EQ(library.load({replayMusic(stHostileReplay, stHostileReplaySize, d0, stHardware), tone.music}), 0);
        int status = 0;
        library.render(1, &status);
        ASSERT_EQ(status, 4);
        library.render(3 * rate, &status);
        EXPECT_GE(status, 0);
        ASSERT_EQ(api68_play(library.instance, 2), 0);
        Frames out = library.start(rate);
        double expected = ymClock / 1600.0;
        EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), expected, expected * 0.001);
    }
}

TEST(StMachine, TruncatedAndGarbledSndhFilesFailOrPlayWithoutHarm)
{
    // The real file unpacked, then cut short, or its code after the header
    // replaced by noise: either the loader refuses it with a reason, or it
    // plays (faults and all) and rendering goes on.
    const std::string packed = readFile(ZR_SOURCE_DIR "/tests/data/sndh/Yaa_Taaru.sndh");
    ASSERT_FALSE(packed.empty());
    sc68::IceDepacked unpacked = sc68::iceDepack(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size(),
                                                 1 << 20);
    ASSERT_NE(unpacked.data, nullptr);
    std::vector<std::uint8_t> whole(unpacked.data, unpacked.data + unpacked.size);
    sc68::free68(unpacked.data);

    std::uint32_t noise = 12345;
    std::vector<std::vector<std::uint8_t>> variants;
    for (std::size_t keep : {std::size_t(20), std::size_t(160), whole.size() / 2, whole.size() - 1})
        variants.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
    for (std::size_t from : {std::size_t(160), std::size_t(4000)}) {
        std::vector<std::uint8_t> garbled = whole;
        for (std::size_t i = from; i < garbled.size(); ++i) {
            noise = noise * 1103515245 + 12345;
            garbled[i] = std::uint8_t(noise >> 16);
        }
        variants.push_back(garbled);
    }
    for (const std::vector<std::uint8_t>& bytes : variants) {
        SCOPED_TRACE(bytes.size());
        Library library;
        if (api68_load_buffer(library.instance, bytes.data(), int(bytes.size())) != 0) {
            EXPECT_FALSE(library.errors().empty());  // refused, with the reason
            continue;
        }
        int status = 0;
        library.render(2 * rate, &status);
        EXPECT_GE(status, 0);
        library.render(rate, &status);
        EXPECT_GE(status, 0);
    }
}

// The real SNDH files: a minute each, no fault (no pass cut off by its
// budget), no silence, and tones where their registers put them.
struct Pass {
    std::uint8_t registers[16];
    int writes[16];  // writes into each register during the pass
    unsigned long long end;
};

struct PassLog {
    std::uint8_t registers[16] = {};
    int writes[16] = {};
    std::vector<Pass> passes;
};

void keepPass(void* cookie, int reg, int value, unsigned long long cycle)
{
    auto& log = *static_cast<PassLog*>(cookie);
    if (reg >= 0) {
        log.registers[reg & 15] = std::uint8_t(value);
        ++log.writes[reg & 15];
        return;
    }
    Pass pass;
    std::memcpy(pass.registers, log.registers, sizeof pass.registers);
    std::memcpy(pass.writes, log.writes, sizeof pass.writes);
    std::fill(std::begin(log.writes), std::end(log.writes), 0);
    pass.end = cycle;
    log.passes.push_back(pass);
}

TEST(StMachine, RealSndhFilesPlayAMinuteInTune)
{
    for (const char* leaf : {"Bla.sndh", "Lap_27.sndh", "Sad.sndh", "Yaa_Taaru.sndh"}) {
        SCOPED_TRACE(leaf);
        Library library;
        PassLog log;
        api68_set_register_log(library.instance, keepPass, &log);
        ASSERT_EQ(api68_load_path(library.instance, (std::string(ZR_SOURCE_DIR "/tests/data/sndh/") + leaf).c_str()),
                  0);
        Frames out = library.start(60 * rate);
        EXPECT_TRUE(library.errors().empty());

        // No half second is silent.
        int quiet = 0;
        for (int at = 0; at + rate / 2 <= 60 * rate; at += rate / 2)
            quiet += rms(out, left, at, at + rate / 2) < 30;
        EXPECT_EQ(quiet, 0);

        // Where a channel holds a tone for eight passes, the output has that
        // tone, above what lies beside it. A channel whose volume a timer
        // rewrites within the passes (a "SID" voice) sounds the product of
        // its tone and the timer's gate, whose side bands may land beside
        // it: those are counted apart, with a lower bar.
        const std::size_t held = 8;
        int checked[2] = {}, inTune[2] = {};  // [0] plain tones, [1] gated by a timer
        for (std::size_t p = 0; p + held < log.passes.size(); p += 3) {
            const Pass& pass = log.passes[p];
            for (int channel = 0; channel < 3; ++channel) {
                int period = (pass.registers[2 * channel] | (pass.registers[2 * channel + 1] & 15) << 8);
                bool toneOn = !(pass.registers[7] & (1 << channel));
                int level = pass.registers[8 + channel];
                bool steady = true, gated = false;
                for (std::size_t q = p + 1; q < p + held; ++q) {
                    const std::uint8_t* later = log.passes[q].registers;
                    steady = steady && std::memcmp(later + 2 * channel, pass.registers + 2 * channel, 2) == 0 &&
                             later[7] == pass.registers[7];
                    gated = gated || log.passes[q].writes[8 + channel] > 1;
                }
                double hertz = ymClock / (16.0 * std::max(period, 1));
                if (!toneOn || level < 8 || level > 15 || !steady || hertz < 60 || hertz > 5000)
                    continue;
                int first = int(double(pass.end) / stClock * rate), last = first + int((held - 1) * rate / 50);
                if (last > frameCount(out))
                    continue;
                // Beside: a semitone off, or further where the window is too
                // short to tell a semitone (three of its bins).
                double offset = std::max(hertz * 0.06, 3.0 * rate / (last - first));
                double at = amplitudeAt(out, left, hertz, rate, first, last);
                double beside = std::max(amplitudeAt(out, left, hertz + offset, rate, first, last),
                                         amplitudeAt(out, left, hertz - offset, rate, first, last));
                ++checked[gated];
                inTune[gated] += at > 2 * beside;
            }
        }
        EXPECT_GE(checked[0] + checked[1], 5);
        if (checked[0] > 5) {
            EXPECT_GE(inTune[0], checked[0] * 9 / 10);
        }
        if (checked[1] > 5) {
            EXPECT_GE(inTune[1], checked[1] / 2);
        }
    }
}

}  // namespace
