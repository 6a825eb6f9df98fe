// Which machine a track plays on: an SNDH file on the STE unless its FLAG
// tag names the YM-2149 alone; the caller may force either. A track's writes
// into the STE's own registers (DMA sound, video) on an ST are told once, as a
// warning.
#include <string>
#include <vector>

#include "sc68/support/library_fixture.h"
#include "sc68/support/sndh_replay.h"

extern const unsigned char steToneReplay[];
extern const unsigned int steToneReplaySize;
extern const unsigned char steVideoOnStReplay[];
extern const unsigned int steVideoOnStReplaySize;

namespace {

using namespace sc68test;
using namespace std::string_literals;

constexpr int rate = 44100;
constexpr int left = 0;
constexpr std::uint32_t dmaTone = 0x83 | 25 << 8;  // ste_tone.s: 50066 Hz mono, a 1001 Hz square

struct Played {
    api68_music_info_t info{};
    double level = 0;                   // RMS of the left side
    std::vector<std::string> messages;  // the error list afterwards
};

Played play(const std::string& tags, int machine)
{
    Played played;
    Library library("", rate);
    EXPECT_EQ(api68_set_machine(library.instance, machine), 0);
    auto file = sndhReplay(steToneReplay, steToneReplaySize, dmaTone, tags);
    EXPECT_EQ(api68_load_buffer(library.instance, file.data(), int(file.size())), 0);
    EXPECT_EQ(api68_music_info(library.instance, &played.info, 0), 0);
    Frames out = library.start(rate / 2);
    played.level = rms(out, left, rate / 10);
    library.render(rate / 2);  // more passes: still one warning
    played.messages = library.errors();
    return played;
}

TEST(MachineChoice, SndhPlaysOnTheSteUnlessItsFlagsNameTheYmAlone)
{
    struct Case {
        std::string tags;
        int machine;  // what is asked for
        unsigned expected;
        const char* reason;
    } cases[] = {
        {"", API68_MACHINE_AUTO, API68_MACHINE_STE, "SNDH without FLAG tag: the STE"},
        {"FLAGy\0"s, API68_MACHINE_AUTO, API68_MACHINE_ST, "FLAG y without STE DMA sound: the ST"},
        {"FLAGye\0"s, API68_MACHINE_AUTO, API68_MACHINE_STE, "FLAG e: STE DMA sound"},
        {"FLAGy3\0"s, API68_MACHINE_AUTO, API68_MACHINE_STE, "FLAG: an STE DMA sound rate"},
        {"FLAGbc\0"s, API68_MACHINE_AUTO, API68_MACHINE_STE, "FLAG names no sound chip: the STE"},
        {"", API68_MACHINE_ST, API68_MACHINE_ST, "forced by the caller"},
        {"FLAGy\0"s, API68_MACHINE_STE, API68_MACHINE_STE, "forced by the caller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags.c_str());
        SCOPED_TRACE(c.machine);
        const Played played = play(c.tags, c.machine);
        EXPECT_EQ(played.info.machine, c.expected);
        EXPECT_STREQ(played.info.machine_reason, c.reason);
        if (c.expected == API68_MACHINE_STE) {
            EXPECT_GT(played.level, 1000);
            EXPECT_TRUE(played.messages.empty()) << testing::PrintToString(played.messages);
        } else {
            // The DMA sound is silent on an ST, and said so once.
            EXPECT_LT(played.level, 30);
            ASSERT_EQ(played.messages.size(), 1u) << testing::PrintToString(played.messages);
            EXPECT_EQ(played.messages[0].rfind("replay warning: STE register written on an ST ($FF89", 0), 0u)
                << played.messages[0];
            EXPECT_NE(played.messages[0].find("in the init routine"), std::string::npos) << played.messages[0];
        }
    }
}

TEST(MachineChoice, TheSteVideoRegistersWrittenOnAnStAreToldOnceByName)
{
    // The base's low byte and the line offset at init, the pixel scroll at
    // every pass: one warning for the track, naming the first.
    for (int machine : {API68_MACHINE_ST, API68_MACHINE_STE}) {
        SCOPED_TRACE(machine);
        Library library("", rate);
        EXPECT_EQ(api68_set_machine(library.instance, machine), 0);
        auto file = sndhReplay(steVideoOnStReplay, steVideoOnStReplaySize, 0, "");
        ASSERT_EQ(api68_load_buffer(library.instance, file.data(), int(file.size())), 0);
        library.start(rate / 2);
        library.render(rate / 2);
        const std::vector<std::string> messages = library.errors();
        if (machine == API68_MACHINE_STE) {
            EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
        EXPECT_EQ(messages[0].rfind("replay warning: STE register written on an ST ($FF820D, video base low byte) in "
                                    "the init routine",
                                    0),
                  0u)
            << messages[0];
    }
}

TEST(MachineChoice, ForcingAMachineLeavesAmigaMusicAloneAndTakesOnlyTheMachines)
{
    Library library("", rate);
    EXPECT_EQ(api68_set_machine(library.instance, API68_MACHINE_ST), 0);
    ASSERT_EQ(library.load({squareMusic(0, 400, 64)}), 0);
    api68_music_info_t info{};
    ASSERT_EQ(api68_music_info(library.instance, &info, 0), 0);
    EXPECT_EQ(info.machine, unsigned(API68_MACHINE_AMIGA));
    EXPECT_GT(rms(library.start(rate / 4), left), 1000);

    EXPECT_EQ(api68_set_machine(library.instance, API68_MACHINE_AMIGA), -1);
    EXPECT_EQ(api68_set_machine(library.instance, 3), -1);
    EXPECT_EQ(api68_set_machine(nullptr, API68_MACHINE_ST), -1);
    EXPECT_TRUE(library.hasError("api68_set_machine: no machine [3]"));
}

}  // namespace
