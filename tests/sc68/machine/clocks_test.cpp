// The clocks of the PAL ST and STE, each chip on its own:
// - the 68000 at the 32.084988 MHz master clock / 4 = 8021247 Hz, and the
//   vertical blank every 313 lines of 512 of its cycles: 50.053 Hz;
// - the YM-2149 at 8010613 / 4 Hz on both: a tone period P at
//   8010613 / (64 P) Hz;
// - the STE's DMA sound on its own 8010613 Hz oscillator: 50066 Hz / 2^n.
// Pitches are measured over twenty seconds, to a millionth.
#include <string>
#include <vector>

#include "sc68/support/guest_ram.h"
#include "sc68/support/library_fixture.h"
#include "sc68/support/sndh_replay.h"

extern const unsigned char stPassTimingReplay[];
extern const unsigned int stPassTimingReplaySize;
extern const unsigned char stRegistersReplay[];
extern const unsigned int stRegistersReplaySize;
extern const unsigned char steToneReplay[];
extern const unsigned int steToneReplaySize;

namespace {

using namespace sc68test;
using namespace std::string_literals;

constexpr double cpuClock = 32084988.0 / 4;
constexpr double soundOscillator = 8010613.0;  // the STE's DMA sound; the YM's clock x 4
constexpr int rate = 44100;
constexpr int left = 0;
constexpr std::uint32_t stHardware = 1, steHardware = 3;

TEST(Clocks, TheVerticalBlankComesEvery313LinesOf512CpuCycles)
{
    for (std::uint32_t hardware : {stHardware, steHardware}) {
        SCOPED_TRACE(hardware);
        Library library("", rate);
        ASSERT_EQ(library.load({replayMusic(stPassTimingReplay, stPassTimingReplaySize, 0, hardware)}), 0);
        library.start(60 * rate);
        // 3003.2 in a minute (8010613 Hz would give 2999.2).
        EXPECT_NEAR(double(ramLong(library.instance, 0x400)), 60 * cpuClock / (313 * 512), 1.0);
    }
}

TEST(Clocks, TheYmPlaysItsPeriodAtAQuarterOfTheSoundOscillator)
{
    struct Case {
        int machine;
        int period;
    } cases[] = {{API68_MACHINE_STE, 100}, {API68_MACHINE_STE, 1000}, {API68_MACHINE_ST, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        SCOPED_TRACE(c.period);
        // Channel A: the period, tone on, volume 15 (st_registers.s's table).
        std::vector<unsigned char> code(stRegistersReplay, stRegistersReplay + stRegistersReplaySize);
        const unsigned char registers[14] =
            {std::uint8_t(c.period), std::uint8_t(c.period >> 8), 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0xFF};
        std::copy(std::begin(registers), std::end(registers), code.end() - 14);
        Library library("", rate);
        api68_set_machine(library.instance, c.machine);
        auto file = sndhReplay(code.data(), unsigned(code.size()), 0, "");
        ASSERT_EQ(api68_load_buffer(library.instance, file.data(), int(file.size())), 0);
        Frames out = library.start(20 * rate);
        const double expected = soundOscillator / 4 / (16.0 * c.period);
        EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), expected, expected * 1e-6);
    }
}

TEST(Clocks, DmaSoundRunsOnItsOwnOscillator)
{
    for (int setting : {3, 0}) {
        SCOPED_TRACE(setting);
        Library library("", rate);
        const int half = 25;                                                 // half the tone's period, in samples
        const std::uint32_t d0 = std::uint32_t(0x80 | setting | half << 8);  // mono
        ASSERT_EQ(library.load({replayMusic(steToneReplay, steToneReplaySize, d0, steHardware)}), 0);
        Frames out = library.start(20 * rate);
        const double expected = soundOscillator / (160 << (3 - setting)) / (2.0 * half);
        EXPECT_NEAR(preciseFrequency(out, left, rate, rate / 10), expected, expected * 1e-6);
    }
}

}  // namespace
