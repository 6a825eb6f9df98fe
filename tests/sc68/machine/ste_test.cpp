// The Atari STE machine through api68_: DMA sound frames at each rate, frames
// that follow each other (by the loop, from the frame-end interrupts), the
// LMC1992's commands over MicroWire, hostile use of both, and the machine
// TOS says it is. The replays are ours (replays/ste_*.s).
#include <cmath>
#include <string>
#include <vector>

#include "sc68/support/guest_ram.h"
#include "sc68/support/library_fixture.h"

extern const unsigned char steToneReplay[];
extern const unsigned int steToneReplaySize;
extern const unsigned char steFramesReplay[];
extern const unsigned int steFramesReplaySize;
extern const unsigned char steMixerReplay[];
extern const unsigned int steMixerReplaySize;
extern const unsigned char steHostileReplay[];
extern const unsigned int steHostileReplaySize;
extern const unsigned char steFrameEndReplay[];
extern const unsigned int steFrameEndReplaySize;
extern const unsigned char stTosCallsReplay[];
extern const unsigned int stTosCallsReplaySize;

namespace {

using namespace sc68test;

constexpr double steClock = 8010613.0;  // the sound oscillator: the DMA sound's clock, the YM's x 4
constexpr int rate = 44100;
constexpr int left = 0, right = 1;
constexpr std::uint32_t steHardware = 3;  // the YM-2149 and DMA sound

double dmaRate(int setting) { return steClock / (160 << (3 - setting)); }

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

TEST(SteMachine, DmaFramesPlayTheirToneAtEachRate)
{
    struct Case {
        int mode;  // rate in bits 0-1, bit 7 mono
        int half;  // half the left tone's period, in samples
    } cases[] = {{0, 8}, {1, 10}, {2, 20}, {3, 25}, {0x83, 50}, {0x80, 4}};
    // A square of +-100 is 200/256 of the DMA sound's swing, a sixth of the
    // YM's full swing (in the output, what the loudest mix of YM and DMA
    // sound leaves it: 32500 / 1.09 / (1 + 255/1536)): its RMS is half of that.
    const double ymSwing = 32500.0 / 1.09 / (1.0 + 255.0 / 1536.0);
    const double squareRms = 200.0 / 256.0 / 6.0 * ymSwing / 2.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Library library;
        const std::uint32_t d0 = std::uint32_t(c.mode | c.half << 8);
        ASSERT_EQ(library.load({replayMusic(steToneReplay, steToneReplaySize, d0, steHardware)}), 0);
        Frames out = library.start(rate);
        EXPECT_TRUE(library.errors().empty());
        const double leftTone = dmaRate(c.mode & 3) / (2.0 * c.half);
        EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), leftTone, leftTone * 0.001);
        EXPECT_NEAR(rms(out, left, rate / 10), squareRms, squareRms * 0.1);
        if (c.mode & 0x80) {
            EXPECT_EQ(out[2 * rate / 2], out[2 * rate / 2 + 1]);  // mono: both sides the same
            EXPECT_EQ(rms(out, left, rate / 10), rms(out, right, rate / 10));
        } else {
            EXPECT_NEAR(preciseFrequency(out, right, rate, rate / 10), leftTone / 2, leftTone * 0.001);
        }
        api68_t* instance = library.instance;
        EXPECT_EQ(ramLong(instance, 0x400), 0u);        // D1 = 0 for STE music
        EXPECT_EQ(ramLong(instance, 0x404) >> 16, 3u);  // play and loop
        EXPECT_GE(ramLong(instance, 0x408), 0x20000u);  // the counter in the frame
        EXPECT_LT(ramLong(instance, 0x408), 0x20000u + 128 * c.half);
    }
}

// ste_frames.s: frame A (a square of 100 samples a period) and frame B (40),
// mono at 12517 Hz, n units of 1200 bytes each.
constexpr int framesSwitch = 0, framesOnce = 1, framesTimerA = 2, framesGpip7 = 3;
const double toneA = dmaRate(1) / 100, toneB = dmaRate(1) / 40;
double frameSeconds(int units) { return units * 1200 / dmaRate(1); }

TestMusic framesMusic(int mode, int units)
{
    return replayMusic(steFramesReplay, steFramesReplaySize, std::uint32_t(mode | units << 8), steHardware);
}

// Which of the two tones is louder over [first, last).
char toneIn(const Frames& out, int first, int last)
{
    return amplitudeAt(out, left, toneA, rate, first, last) > amplitudeAt(out, left, toneB, rate, first, last) ? 'A'
                                                                                                               : 'B';
}

TEST(SteMachine, ALoopedFrameRestartsFromTheRegistersAsTheyStandAtItsEnd)
{
    // Frame A is 0.48 s long; B's addresses are written 80 ms in. A plays to
    // its end, then B, looped.
    Library library;
    ASSERT_EQ(library.load({framesMusic(framesSwitch, 5)}), 0);
    Frames out = library.start(rate * 3 / 2);
    const int end = int(frameSeconds(5) * rate);
    EXPECT_EQ(toneIn(out, rate / 20, end - rate / 50), 'A');
    EXPECT_EQ(toneIn(out, end + rate / 50, 2 * end), 'B');
    EXPECT_EQ(toneIn(out, 2 * end + rate / 50, rate * 3 / 2), 'B');
    EXPECT_GT(amplitudeAt(out, left, toneA, rate, rate / 20, end - rate / 50),
              10 * amplitudeAt(out, left, toneB, rate, rate / 20, end - rate / 50));
    EXPECT_EQ(ramLong(library.instance, 0x404), 3u);  // still playing
}

TEST(SteMachine, AFrameWithoutLoopPlaysOnceAndClearsPlay)
{
    Library library;
    ASSERT_EQ(library.load({framesMusic(framesOnce, 5)}), 0);
    Frames out = library.start(rate);
    const int end = int(frameSeconds(5) * rate);
    EXPECT_GT(rms(out, left, rate / 20, end - rate / 50), 1000);
    EXPECT_LT(rms(out, left, end + rate / 20, rate), 30);
    EXPECT_EQ(ramLong(library.instance, 0x404), 0u);
}

TEST(SteMachine, FrameEndInterruptsFireOncePerFrameAndChainFrames)
{
    // The handler sets the frame after next: A and B take turns, one frame
    // of 96 ms each.
    for (int mode : {framesTimerA, framesGpip7}) {
        SCOPED_TRACE(mode);
        Library library;
        ASSERT_EQ(library.load({framesMusic(mode, 1)}), 0);
        const int seconds = 3;
        Frames out = library.start(seconds * rate);
        EXPECT_TRUE(library.errors().empty());
        // 31.3 frames in the three seconds; none at the first frame's start.
        const int frames = int(seconds / frameSeconds(1));
        EXPECT_EQ(int(ramLong(library.instance, 0x400)), frames);

        // The tone changes at every frame end: count the changes between
        // windows of 20 ms.
        const int window = rate / 50;
        int changes = 0;
        char last = toneIn(out, 0, window);
        for (int at = window; at + window <= frameCount(out); at += window) {
            char now = toneIn(out, at, at + window);
            changes += now != last;
            last = now;
        }
        EXPECT_EQ(changes, frames);

        // GPIP7 is the monitor type (high: colour) exclusive-or the sound's
        // active line.
        const std::uint32_t gpip = ramLong(library.instance, 0x40C) >> 16;
        EXPECT_EQ(gpip >> 8 & 0x80, 0x80u);  // before the start
        EXPECT_EQ(gpip & 0x80, 0u);          // while a frame plays
    }
}

TEST(SteMachine, AChainStoppedFromItsFrameEndInterruptEndsAsTheControlRegisterSays)
{
    // ste_frame_end.s: frames of 96 ms, one after the other; at the third
    // frame end the handler clears the loop bit ("01: sound enabled, disable
    // at end of frame", Atari STE Developer Information Addendum, register
    // $FF8900) or writes 0 ("00: sound disabled"), from timer A or GPIP7.
    constexpr int k = 3;
    constexpr int fromGpip7 = 2;  // the GPIP7 interrupt in place of timer A's
    struct Case {
        const char* what;
        int action;
        int heard;           // frames heard
        std::uint32_t left;  // the control register as the handler reads it after writing
    } cases[] = {{"loop bit cleared", 0, k + 1, 1},
                 {"control 0", 1, k, 0},
                 {"loop bit cleared, GPIP7", fromGpip7, k + 1, 1},
                 {"control 0, GPIP7", 1 | fromGpip7, k, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library library;
        ASSERT_EQ(library.load({replayMusic(steFrameEndReplay, steFrameEndReplaySize, std::uint32_t(k | c.action << 8),
                                            steHardware)}),
                  0);
        Frames out = library.start(rate);
        EXPECT_TRUE(library.errors().empty());
        // The tone (125 Hz) up to the last frame's end, nothing after it but
        // the output stage's settling (no zero crossing).
        const int end = int(c.heard * frameSeconds(1) * rate);
        EXPECT_GE(zeroCrossings(out, left, end - rate / 25, end - rate / 400), 6);
        EXPECT_EQ(zeroCrossings(out, left, end + rate / 200, rate), 0);
        EXPECT_EQ(ramLong(library.instance, 0x404) & 0xFF, c.left);
        EXPECT_EQ(ramLong(library.instance, 0x408) & 0xFF, 0u);  // stopped
    }
}

// ste_mixer.s: the DMA sound plays 25 Hz on the left and 12516 Hz on the
// right, the YM 495 Hz on both; an LMC1992 command changes them.
struct MixerLevels {
    double low, high, ymLeft, ymRight;  // amplitudes
};

constexpr std::uint32_t sendCommand = 0x800, withYm = 0x10000;

MixerLevels mixerLevels(std::uint32_t d0, std::uint32_t hardware = steHardware)
{
    Library library;
    EXPECT_EQ(library.load({replayMusic(steMixerReplay, steMixerReplaySize, d0, hardware)}), 0);
    Frames out = library.start(rate * 6 / 5);
    // On an ST the DMA sound's registers are told, once, as written in vain.
    const std::vector<std::string> messages = library.errors();
    if (hardware & 2) {
        EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    } else {
        EXPECT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
        for (const std::string& message : messages)
            EXPECT_EQ(message.rfind("replay warning: STE register written on an ST", 0), 0u) << message;
    }
    const int first = rate / 5, last = rate * 6 / 5;
    const double lowTone = dmaRate(3) / 2000, highTone = dmaRate(3) / 4, ymTone = steClock / 4 / (16 * 253);
    return {amplitudeAt(out, left, lowTone, rate, first, last), amplitudeAt(out, right, highTone, rate, first, last),
            amplitudeAt(out, left, ymTone, rate, first, last), amplitudeAt(out, right, ymTone, rate, first, last)};
}

std::uint32_t lmcCommand(int function, int data)
{
    return sendCommand | withYm | 2u << 9 | std::uint32_t(function) << 6 | std::uint32_t(data);
}

TEST(SteMachine, Lmc1992CommandsChangeTheLevelsAsTheirTableSays)
{
    constexpr int mix = 0, master = 3, rightVolume = 4, leftVolume = 5;
    constexpr double gone = -100;  // not heard at all
    struct Case {
        const char* what;
        std::uint32_t d0;
        double low, high, ymLeft, ymRight;  // dB against no command
        double tolerance;
    } cases[] = {
        {"master 0 dB", lmcCommand(master, 40), 0, 0, 0, 0, 0.1},
        {"master -20 dB", lmcCommand(master, 30), -20, -20, -20, -20, 0.2},
        {"master -40 dB", lmcCommand(master, 20), -40, -40, -40, -40, 0.5},
        {"master above 40", lmcCommand(master, 63), 0, 0, 0, 0, 0.1},
        {"left -20 dB", lmcCommand(leftVolume, 10), -20, 0, -20, 0, 0.2},
        {"right -10 dB", lmcCommand(rightVolume, 15), 0, -10, 0, -10, 0.2},
        {"right above 20", lmcCommand(rightVolume, 31), 0, 0, 0, 0, 0.1},
        {"mix: DMA sound only", lmcCommand(mix, 2), 0, 0, gone, gone, 0.1},
        {"mix 0: the YM is lost too", lmcCommand(mix, 0), 0, 0, gone, gone, 0.1},
        {"mix: DMA sound and YM", lmcCommand(mix, 1), 0, 0, 0, 0, 0.1},
        {"another device", sendCommand | withYm | 1u << 9 | 3u << 6, 0, 0, 0, 0, 0.1},
    };
    const MixerLevels reference = mixerLevels(withYm);
    EXPECT_GT(reference.low, 1000);
    EXPECT_GT(reference.high, 300);
    EXPECT_GT(reference.ymLeft, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MixerLevels levels = mixerLevels(c.d0);
        const double measured[] = {levels.low / reference.low, levels.high / reference.high,
                                   levels.ymLeft / reference.ymLeft, levels.ymRight / reference.ymRight};
        const double expected[] = {c.low, c.high, c.ymLeft, c.ymRight};
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE(n);
            if (expected[n] == gone)
                EXPECT_LT(measured[n], 0.001);
            else
                EXPECT_NEAR(decibels(measured[n]), expected[n], c.tolerance);
        }
    }
}

TEST(SteMachine, TrebleAndBassShapeTheSpectrumAsShelves)
{
    constexpr int bass = 1, treble = 2;
    struct Case {
        const char* what;
        std::uint32_t d0;
        double lowFrom, lowTo;    // dB at 25 Hz (half the bass corner)
        double highFrom, highTo;  // dB at 12.5 kHz (below the treble corner, 15 kHz)
        double ymFrom, ymTo;      // dB at 495 Hz (between the corners)
    } cases[] = {
        // A first-order shelf of +-12 dB gives +-6 dB at its corner, about
        // +-9 dB an octave beyond, and little a decade away.
        {"bass +12 dB", lmcCommand(bass, 12), 8, 10.5, -0.1, 0.1, 0, 0.4},
        {"bass -12 dB", lmcCommand(bass, 0), -10.5, -8, -0.1, 0.1, -0.4, 0},
        {"bass +4 dB", lmcCommand(bass, 8), 2.5, 4, -0.1, 0.1, 0, 0.2},
        {"treble +12 dB", lmcCommand(treble, 12), -0.1, 0.1, 3, 6, 0, 0.2},
        {"treble -12 dB", lmcCommand(treble, 0), -0.1, 0.1, -6, -3, -0.2, 0},
        {"treble above 12", lmcCommand(treble, 15), -0.1, 0.1, 3, 6, 0, 0.2},
    };
    const MixerLevels reference = mixerLevels(withYm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MixerLevels levels = mixerLevels(c.d0);
        const double low = decibels(levels.low / reference.low);
        const double high = decibels(levels.high / reference.high);
        const double ym = decibels(levels.ymLeft / reference.ymLeft);
        EXPECT_GE(low, c.lowFrom);
        EXPECT_LE(low, c.lowTo);
        EXPECT_GE(high, c.highFrom);
        EXPECT_LE(high, c.highTo);
        EXPECT_GE(ym, c.ymFrom);
        EXPECT_LE(ym, c.ymTo);
    }
}

TEST(SteMachine, TheYmSoundsAsOnAnSt)
{
    // On the ST the DMA sound's registers are nothing: the YM alone. Each
    // machine's loudest mix fills the output: the STE's holds the DMA sound's
    // sixth beside the YM, so its YM lies 1.33 dB lower than the ST's.
    const MixerLevels st = mixerLevels(withYm, 1);
    const MixerLevels ste = mixerLevels(withYm);
    EXPECT_NEAR(decibels(ste.ymLeft / st.ymLeft), decibels(1.0 / (1.0 + 255.0 / 1536.0)), 0.05);
    EXPECT_LT(st.low, 1);
}

TEST(SteMachine, HostileDmaAndMicroWireUseNeverCrashesOrHangs)
{
    // Each plays three seconds; a good track after it plays as it should.
    const double tone = dmaRate(3) / 50;
    for (std::uint32_t d0 = 1; d0 <= 7; ++d0) {
        SCOPED_TRACE(d0);
        Library library;
        ASSERT_EQ(library.load({replayMusic(steHostileReplay, steHostileReplaySize, d0, steHardware),
                                replayMusic(steToneReplay, steToneReplaySize, 0x83 | 25 << 8, steHardware)}),
                  0);
        int status = 0;
        library.render(1, &status);
        ASSERT_EQ(status, 4);
        library.render(3 * rate, &status);
        EXPECT_GE(status, 0);
        if (d0 == 5) {  // every frame end interrupted, in time
            EXPECT_NEAR(double(ramLong(library.instance, 0x400)), 3 * dmaRate(3) / 2, dmaRate(3) / 20);
        }
        ASSERT_EQ(api68_play(library.instance, 2), 0);
        Frames out = library.start(rate);
        EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), tone, tone * 0.001);
    }
}

TEST(SteMachine, TosSaysSte)
{
    Library library;
    ASSERT_EQ(library.load({replayMusic(stTosCallsReplay, stTosCallsReplaySize, 0, steHardware)}), 0);
    library.start(rate / 10);
    EXPECT_EQ(ramLong(library.instance, 0x434), 0x00010000u);  // _MCH: an STE
    EXPECT_EQ(ramLong(library.instance, 0x438), 3u);           // _SND: the YM-2149 and DMA sound
    api68_music_info_t info{};
    ASSERT_EQ(api68_music_info(library.instance, &info, 1), 0);
    EXPECT_STREQ(info.hardware_name, "Atari STE (YM-2149, DMA sound)");
}

// An SNDH file around ste_tone.s: the three entries, "SNDH", the tags, then
// init's own start (D0 = the tone's setting instead of the sub-tune) falling
// into the replay.
std::vector<std::uint8_t> steSndh(const std::string& tags, std::uint32_t d0)
{
    std::vector<std::uint8_t> code = {0x20,
                                      0x3C,
                                      std::uint8_t(d0 >> 24),
                                      std::uint8_t(d0 >> 16),
                                      std::uint8_t(d0 >> 8),
                                      std::uint8_t(d0)};  // move.l #d0, d0
    const std::uint32_t replayAt = std::uint32_t(code.size());
    code.insert(code.end(), steToneReplay, steToneReplay + steToneReplaySize);
    return buildSndh(tags, code, {0, replayAt + 4, replayAt + 8});
}

TEST(SteMachine, SndhFilesFlaggedForTheSteDmaPlayOnTheSte)
{
    using namespace std::string_literals;
    Library library;
    std::vector<std::uint8_t> file = steSndh("TITLDMA tone\0FLAGye\0HDNS"s, 0x83 | 25 << 8);
    ASSERT_EQ(api68_load_buffer(library.instance, file.data(), int(file.size())), 0);
    api68_music_info_t info{};
    ASSERT_EQ(api68_music_info(library.instance, &info, 1), 0);
    EXPECT_STREQ(info.hardware_name, "Atari STE (YM-2149, DMA sound)");
    EXPECT_STREQ(info.flags, "ye");
    Frames out = library.start(rate / 2);
    EXPECT_TRUE(library.errors().empty());
    const double tone = dmaRate(3) / 50;
    EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), tone, tone * 0.001);
}

TEST(SteMachine, DmaSoundAloneStillPlaysOnTheSte)
{
    Library library;
    ASSERT_EQ(library.load({replayMusic(steToneReplay, steToneReplaySize, 0x83 | 25 << 8, 2)}), 0);
    Frames out = library.start(rate / 2);
    EXPECT_TRUE(library.errors().empty());
    const double tone = dmaRate(3) / 50;
    EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), tone, tone * 0.001);
}

}  // namespace
