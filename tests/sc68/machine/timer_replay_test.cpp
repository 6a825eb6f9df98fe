// A replay driven by an MFP timer is called as that timer's interrupt calls
// it on the ST: at level 6, with the timer's channel in service. So the
// vertical blank (level 4) due at the same moment waits until play returns,
// and every pass's first register write keeps to the timer's grid.
#include <string>
#include <vector>

#include "sc68/support/guest_ram.h"
#include "sc68/support/library_fixture.h"
#include "sc68/support/sndh_replay.h"

extern const unsigned char stPassTimingReplay[];
extern const unsigned int stPassTimingReplaySize;

namespace {

using namespace sc68test;
using namespace std::string_literals;

constexpr double cpuClock = 8021247.0;  // the PAL ST's 68000: 32084988 / 4
constexpr int rate = 44100;

// The end of every pass and the first YM write of every pass.
struct PassTiming {
    std::vector<unsigned long long> ends;
    std::vector<std::pair<std::size_t, unsigned long long>> firstWrites;  // pass, cycle
    bool waiting = true;
};

void logTiming(void* cookie, int reg, int, unsigned long long cycle)
{
    auto& log = *static_cast<PassTiming*>(cookie);
    if (reg < 0) {
        log.ends.push_back(cycle);
        log.waiting = true;
    } else if (log.waiting) {
        log.firstWrites.emplace_back(log.ends.size(), cycle);
        log.waiting = false;
    }
}

TEST(TimerReplays, EveryPassWritesOnTheTimersGridWhateverTheVerticalBlankDoes)
{
    struct Case {
        const char* tag;
        double hertz;
        int channel;  // the timer's MFP channel: bit 8 + n of ISRA/ISRB as one word
    } cases[] = {{"TC200", 200, 5}, {"TD480", 480, 4}, {"TA150", 150, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Library library("", rate);
        PassTiming log;
        api68_set_register_log(library.instance, logTiming, &log);
        auto file = sndhReplay(stPassTimingReplay, stPassTimingReplaySize, 0, c.tag + "\0"s);
        ASSERT_EQ(api68_load_buffer(library.instance, file.data(), int(file.size())), 0);
        library.start(60 * rate);
        EXPECT_TRUE(library.errors().empty());

        // Called as the timer's interrupt: level 6, its channel in service.
        EXPECT_EQ(ramWord(library.instance, 0x404) >> 8 & 7, 6);
        EXPECT_EQ(ramWord(library.instance, 0x406), 1u << c.channel);
        // The vertical blanks still come, all of them (50.053 a second).
        EXPECT_NEAR(double(ramLong(library.instance, 0x400)), 60 * cpuClock / 160256, 1.5);

        // The passes on the grid the rate gives, and each pass's first write
        // within one output sample of its start.
        ASSERT_GT(log.ends.size(), std::size_t(59 * c.hertz));
        const double passCycles = cpuClock / c.hertz;
        for (std::size_t k = 1; k < log.ends.size(); ++k)
            ASSERT_NEAR(double(log.ends[k] - log.ends[0]), k * passCycles, 1.0) << "pass " << k;
        int late = 0;
        std::size_t checked = 0;
        for (const auto& [pass, cycle] : log.firstWrites) {
            if (pass == 0 || pass >= log.ends.size())
                continue;
            const double delay = double(cycle) - double(log.ends[pass - 1]);
            const bool off = delay < 0 || delay > cpuClock / rate;
            late += off;
            EXPECT_FALSE(off) << "pass " << pass << ": first write " << delay << " cycles after its start";
            ++checked;
        }
        EXPECT_GT(checked, std::size_t(59 * c.hertz));
        EXPECT_EQ(late, 0);
    }
}

}  // namespace
