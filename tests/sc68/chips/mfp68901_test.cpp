// The MFP 68901's timers and interrupt controller, driven through its
// registers and inputs without a processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "chips/mfp68901.h"

using namespace sc68;
using namespace sc68::mfp_register;

namespace {

constexpr std::uint32_t stClock = 8010613;                      // the PAL ST's 68000
constexpr std::uint32_t fourCycles = 4 * Mfp68901::timerClock;  // a clock that puts timer clock n at cycle 4n
constexpr std::uint8_t stVectors = 0x40;                        // VR as TOS sets it, automatic end of interrupt
constexpr std::uint8_t softwareEnd = Mfp68901::softwareEndOfInterrupt;

// The registers of one timer, and its interrupt channel.
struct TimerPort {
    const char* name;
    std::uint32_t control;
    int shift;  // of its control bits in the control register
    std::uint32_t data;
    int channel;
};
constexpr TimerPort timerA = {"A", tacr, 0, tadr, mfp_channel::timerA};
constexpr TimerPort timerB = {"B", tbcr, 0, tbdr, mfp_channel::timerB};
constexpr TimerPort timerC = {"C", tcdcr, 4, tcdr, mfp_channel::timerC};
constexpr TimerPort timerD = {"D", tcdcr, 0, tddr, mfp_channel::timerD};

struct Rig {
    Mfp68901 mfp;
    int interruptCalls = 0;
    bool lastSeen = false;

    explicit Rig(std::uint32_t cpuClock = fourCycles)
    {
        mfp.attach(cpuClock, onInterrupt, this);
        mfp.write(vr, stVectors, 0);
    }

    static void onInterrupt(void* context)
    {
        auto* rig = static_cast<Rig*>(context);
        ++rig->interruptCalls;
        rig->lastSeen = rig->mfp.interruptRequested();
    }

    // IER and IMR bits of a channel: enabled and let through.
    void open(int channel, std::uint64_t cycle)
    {
        std::uint32_t enable = channel >= 8 ? iera : ierb, mask = channel >= 8 ? imra : imrb;
        std::uint8_t bit = std::uint8_t(1 << (channel & 7));
        mfp.write(enable, mfp.read(enable, cycle) | bit, cycle);
        mfp.write(mask, mfp.read(mask, cycle) | bit, cycle);
    }

    void start(const TimerPort& timer, int control, int data, std::uint64_t cycle)
    {
        mfp.write(timer.data, std::uint8_t(data), cycle);
        std::uint8_t others = timer.control == tcdcr ? mfp.read(tcdcr, cycle) & ~(0x7 << timer.shift) : 0;
        mfp.write(timer.control, std::uint8_t(others | control << timer.shift), cycle);
    }

    bool pending(int channel, std::uint64_t cycle)
    {
        std::uint16_t ipr = std::uint16_t(mfp.read(ipra, cycle) << 8 | mfp.read(iprb, cycle));
        return ipr & (1 << channel);
    }

    std::uint8_t count(const TimerPort& timer, std::uint64_t cycle) { return mfp.read(timer.data, cycle); }
};

// Timer clocks * cpuClock against cycles * timerClock: whether `cycles` is
// within one cycle of `clocks` timer clocks.
bool withinOneCycle(std::uint64_t cycles, std::uint64_t clocks, std::uint32_t cpuClock)
{
    auto scaledCycles = static_cast<__int128>(cycles) * Mfp68901::timerClock;
    auto scaledClocks = static_cast<__int128>(clocks) * cpuClock;
    auto difference = scaledCycles > scaledClocks ? scaledCycles - scaledClocks : scaledClocks - scaledCycles;
    return difference < Mfp68901::timerClock;
}

TEST(Mfp68901, DelayModeTimesOutEveryPrescaleTimesDataTimerClocks)
{
    struct Case {
        TimerPort timer;
        int control, data;
        std::uint64_t period;  // timer clocks
    };
    const Case cases[] = {
        {timerA, 1, 1, 4},      {timerA, 1, 0, 1024}, {timerB, 2, 7, 70},  {timerC, 3, 255, 4080},
        {timerD, 4, 100, 5000}, {timerA, 5, 1, 64},   {timerB, 6, 3, 300}, {timerC, 7, 0, 51200},
        {timerD, 1, 2, 8},      {timerA, 9, 25, 100},  // pulse-width mode counts as delay mode
    };
    constexpr int timeouts = 20000;  // up to 7 minutes of music: a drift of one cycle in a million shows
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << c.timer.name << " control " << c.control << " data " << c.data);
        Rig rig(stClock);
        rig.open(c.timer.channel, 1000);
        rig.start(c.timer, c.control, c.data, 1000);
        std::uint64_t first = 0, previous = 0;
        for (int n = 0; n < timeouts; ++n) {
            std::uint64_t at = rig.mfp.nextInterruptCycle();
            ASSERT_NE(at, Mfp68901::never);
            rig.mfp.runUntil(at);
            ASSERT_FALSE(rig.mfp.interruptRequested()) << "timeout " << n << " early";
            rig.mfp.runUntil(at + 1);
            ASSERT_TRUE(rig.mfp.interruptRequested()) << "timeout " << n << " late";
            ASSERT_EQ(rig.mfp.acknowledge(at + 1), stVectors | c.timer.channel);
            if (n == 0)
                first = at;
            else
                ASSERT_TRUE(withinOneCycle(at - previous, c.period, stClock)) << "gap " << at - previous;
            previous = at;
        }
        EXPECT_TRUE(withinOneCycle(previous - first, (timeouts - 1) * c.period, stClock)) << previous - first;
    }
}

TEST(Mfp68901, TimeoutsKeepTheirPhaseOverHours)
{
    struct Case {
        TimerPort timer;
        int control, data;
        std::uint64_t period;
    };
    const Case cases[] = {{timerD, 1, 1, 4}, {timerA, 7, 0, 51200}, {timerB, 3, 123, 1968}};
    const std::uint64_t threeHours = std::uint64_t(stClock) * 3 * 3600;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << c.timer.name << " period " << c.period);
        Rig rig(stClock);
        rig.open(c.timer.channel, 500);
        rig.start(c.timer, c.control, c.data, 500);
        const std::uint64_t first = rig.mfp.nextInterruptCycle();
        // Hours without anyone looking: the timeouts in between leave one
        // pending interrupt, and the next one falls on the same grid.
        rig.mfp.runUntil(first + threeHours);
        EXPECT_TRUE(rig.pending(c.timer.channel, first + threeHours));
        EXPECT_EQ(rig.mfp.acknowledge(first + threeHours), stVectors | c.timer.channel);
        EXPECT_EQ(rig.mfp.acknowledge(first + threeHours), -1);
        const std::uint64_t later = rig.mfp.nextInterruptCycle();
        ASSERT_GE(later, first + threeHours);
        auto periods = static_cast<std::uint64_t>(
            (static_cast<unsigned __int128>(later - first) * Mfp68901::timerClock + c.period * stClock / 2) /
            (c.period * std::uint64_t(stClock)));
        EXPECT_TRUE(withinOneCycle(later - first, periods * c.period, stClock)) << later - first;
    }
}

// With four cycles a timer clock, timer A at prescale 4, data 10, started at
// cycle 400 (timer clock 100): pulses at clocks 103, 107, ... (cycles 412,
// 428, ...), the tenth (clock 139, cycle 556) a timeout.
TEST(Mfp68901, DataRegisterReadsTheRunningCount)
{
    struct Read {
        std::uint64_t cycle;
        int count;
        bool pending;
    };
    const Read reads[] = {
        {400, 10, false}, {412, 10, false}, {413, 9, false}, {428, 9, false}, {429, 8, false},
        {556, 1, false},  {557, 10, true},  {572, 10, true}, {573, 9, true},
    };
    Rig rig;
    rig.open(mfp_channel::timerA, 0);
    rig.start(timerA, 1, 10, 400);
    for (const Read& r : reads) {
        SCOPED_TRACE(testing::Message() << "cycle " << r.cycle);
        EXPECT_EQ(rig.count(timerA, r.cycle), r.count);
        EXPECT_EQ(rig.pending(mfp_channel::timerA, r.cycle), r.pending);
    }
}

TEST(Mfp68901, DataWrittenWhileRunningWaitsForTheTimeout)
{
    Rig rig;
    rig.open(mfp_channel::timerA, 0);
    rig.start(timerA, 1, 10, 400);
    rig.mfp.write(tadr, 3, 450);  // three pulses counted (cycles 412, 428, 444)
    EXPECT_EQ(rig.count(timerA, 451), 7);
    EXPECT_EQ(rig.mfp.nextInterruptCycle(), 556u);
    rig.mfp.runUntil(557);
    EXPECT_EQ(rig.count(timerA, 557), 3);
    EXPECT_EQ(rig.mfp.acknowledge(557), stVectors | mfp_channel::timerA);
    EXPECT_EQ(rig.mfp.nextInterruptCycle(), 556u + 3 * 16);

    // Stopped, a write loads the counter as well.
    rig.mfp.write(tacr, 0, 600);
    rig.mfp.write(tadr, 42, 610);
    EXPECT_EQ(rig.count(timerA, 620), 42);
    rig.mfp.write(tadr, 0, 630);
    EXPECT_EQ(rig.count(timerA, 640), 0);  // 256 counts
}

TEST(Mfp68901, StopHoldsTheCountAndARestartCountsAWholePrescale)
{
    Rig rig;
    rig.open(mfp_channel::timerA, 0);
    rig.start(timerA, 1, 10, 400);
    rig.mfp.write(tacr, 0, 420);  // one pulse counted, one timer clock into the next
    EXPECT_EQ(rig.count(timerA, 420), 9);
    EXPECT_EQ(rig.mfp.nextInterruptCycle(), Mfp68901::never);
    rig.mfp.runUntil(100000);
    EXPECT_FALSE(rig.pending(mfp_channel::timerA, 100000));
    EXPECT_EQ(rig.count(timerA, 100000), 9);
    // Started again at clock 25000: nine pulses of four clocks, the first at
    // clock 25003 (the residual clock was lost).
    rig.mfp.write(tacr, 1, 100000);
    EXPECT_EQ(rig.mfp.nextInterruptCycle(), 4u * (25003 + 8 * 4));
}

// Timer A at prescale 10, data 5, from clock 100: pulses at clocks 109, 119,
// ...; at clock 115 (cycle 460, the prescaler 5 clocks into its count, one
// pulse counted) the control changes.
TEST(Mfp68901, ChangingThePrescaleWhileRunningKeepsThePrescalerCount)
{
    struct Case {
        int control;
        std::uint64_t timeoutClock;
    };
    const Case cases[] = {
        {2, 149},  // unchanged: pulses 109, 119, ..., 149
        {3, 173},  // 16: the count reaches 16 at clock 125; then 141, 157, 173
        {1, 127},  // 4: already past it, a pulse at the next clock (115), then 119, 123, 127
        {9, 127},  // pulse-width mode, prescale 4: the same
        {7, 109 + 4 * 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.control);
        Rig rig;
        rig.open(mfp_channel::timerA, 0);
        rig.start(timerA, 2, 5, 400);
        rig.mfp.write(tacr, std::uint8_t(c.control), 460);
        EXPECT_EQ(rig.count(timerA, 460), 4);
        EXPECT_EQ(rig.mfp.nextInterruptCycle(), 4 * c.timeoutClock);
    }
}

TEST(Mfp68901, TimersRunIndependently)
{
    Rig rig;
    rig.open(mfp_channel::timerC, 0);
    rig.open(mfp_channel::timerD, 0);
    rig.start(timerC, 1, 100, 0);  // timeout every 400 clocks
    rig.start(timerD, 2, 10, 0);   // every 100 clocks; writing TCDCR again leaves timer C running
    EXPECT_EQ(rig.mfp.read(tcdcr, 0), 0x12);
    std::vector<int> order;
    for (int n = 0; n < 10; ++n) {
        std::uint64_t at = rig.mfp.nextInterruptCycle();
        order.push_back(rig.mfp.acknowledge(at + 1) & 0xF);
    }
    // At clock 399 D's fourth timeout and C's first coincide: C goes first,
    // and D's waits (its next timeout finds it still pending).
    const std::vector<int> expected = {4, 4, 4, 5, 4, 4, 4, 5, 4, 4};
    EXPECT_EQ(order, expected);
}

TEST(Mfp68901, EventModeOnTimerACountsItsInputPulses)
{
    Rig rig;
    rig.open(mfp_channel::timerA, 0);
    rig.start(timerA, 8, 3, 100);
    EXPECT_EQ(rig.mfp.nextInterruptCycle(), Mfp68901::never);  // the board's pulses are its own
    rig.mfp.timerAEvent(200);
    rig.mfp.timerAEvent(300);
    EXPECT_EQ(rig.count(timerA, 300), 1);
    EXPECT_FALSE(rig.mfp.interruptRequested());
    rig.mfp.timerAEvent(400);
    EXPECT_TRUE(rig.mfp.interruptRequested());
    EXPECT_EQ(rig.count(timerA, 400), 3);
    rig.mfp.runUntil(100000);  // no timer clock counts in event mode
    EXPECT_EQ(rig.count(timerA, 100000), 3);

    // In delay mode the input counts for nothing.
    rig.mfp.write(tacr, 7, 100000);
    rig.mfp.timerAEvent(100004);
    EXPECT_EQ(rig.count(timerA, 100004), 3);
}

// A PAL ST's display: 313 lines of 512 cycles a frame, 200 of them displayed;
// display enable falls at the end of each displayed line.
struct PalDisplay {
    static constexpr std::uint64_t frame = 313 * 512;
    static constexpr std::uint64_t firstEnd = 63 * 512 + 376;  // in the frame
    static constexpr std::uint64_t lines = 200;

    static std::uint64_t cycleOfEvent(void*, std::uint64_t index)
    {
        return index / lines * frame + firstEnd + index % lines * 512;
    }
    static std::uint64_t eventsBefore(void*, std::uint64_t cycle)
    {
        std::uint64_t frames = cycle / frame, within = cycle % frame;
        std::uint64_t lineEnds = within <= firstEnd ? 0 : std::min(lines, (within - firstEnd - 1) / 512 + 1);
        return frames * lines + lineEnds;
    }
    static Mfp68901::EventSource source() { return {nullptr, eventsBefore, cycleOfEvent}; }
};

TEST(Mfp68901, EventModeOnTimerBCountsTheDisplayedLines)
{
    struct Case {
        int data;
        std::uint64_t firstIndex, step;  // the events that time out
    };
    const Case cases[] = {{1, 0, 1}, {2, 1, 2}, {200, 199, 200}, {199, 198, 199}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data " << c.data);
        Rig rig;
        rig.mfp.setTimerBEvents(PalDisplay::source());
        rig.open(mfp_channel::timerB, 0);
        rig.start(timerB, 8, c.data, 0);
        for (std::uint64_t n = 0; n < 450; ++n) {
            const std::uint64_t expected = PalDisplay::cycleOfEvent(nullptr, c.firstIndex + n * c.step);
            ASSERT_EQ(rig.mfp.nextInterruptCycle(), expected) << "timeout " << n;
            rig.mfp.runUntil(expected);
            ASSERT_FALSE(rig.mfp.interruptRequested());
            ASSERT_EQ(rig.mfp.acknowledge(expected + 1), stVectors | mfp_channel::timerB);
        }
    }

    // The count read back: 50 lines into a frame, 150 to go.
    Rig rig;
    rig.mfp.setTimerBEvents(PalDisplay::source());
    rig.start(timerB, 8, 200, 0);
    EXPECT_EQ(rig.count(timerB, PalDisplay::cycleOfEvent(nullptr, 49) + 1), 150);
}

TEST(Mfp68901, TimerBInputThatNeverMovesNeverTimesOut)
{
    Rig rig;
    rig.open(mfp_channel::timerB, 0);
    rig.start(timerB, 8, 1, 0);
    EXPECT_EQ(rig.mfp.nextInterruptCycle(), Mfp68901::never);
    rig.mfp.runUntil(10 * PalDisplay::frame);
    EXPECT_FALSE(rig.mfp.interruptRequested());
    EXPECT_EQ(rig.count(timerB, 10 * PalDisplay::frame), 1);
}

// The GPIP lines' channels (bit: channel) and the transitions that raise them.
TEST(Mfp68901, GpipLinesRaiseTheirChannelsOnTheEdgeAerSelects)
{
    const int channels[8] = {0, 1, 2, 3, 6, 7, 14, 15};
    struct Case {
        bool aer, from, to, raised;
    };
    const Case cases[] = {
        {false, true, false, true}, {false, false, true, false},  // AER 0: high to low
        {true, false, true, true},  {true, true, false, false},   // AER 1: low to high
        {false, true, true, false}, {true, false, false, false},  // no transition
    };
    for (int bit = 0; bit < 8; ++bit) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "GPIP" << bit << " AER " << c.aer << " " << c.from << " to " << c.to);
            Rig rig;
            rig.mfp.setGpipInput(bit, c.from, 0);
            rig.mfp.write(aer, std::uint8_t(c.aer << bit), 0);
            rig.open(channels[bit], 0);
            rig.mfp.setGpipInput(bit, c.to, 10);
            EXPECT_EQ(rig.mfp.interruptRequested(), c.raised);
            EXPECT_EQ(rig.mfp.acknowledge(20), c.raised ? stVectors | channels[bit] : -1);
            EXPECT_EQ(rig.mfp.read(gpip, 30), c.to ? 0xFF : std::uint8_t(~(1 << bit)));
        }
    }
}

TEST(Mfp68901, WritingAerOrDrivingAnOutputLineIsATransitionToo)
{
    Rig rig;
    rig.open(mfp_channel::gpip2, 0);
    // The line is high (the inputs idle high): selecting the rising edge
    // makes line-xor-edge fall.
    rig.mfp.write(aer, 0x04, 10);
    EXPECT_EQ(rig.mfp.acknowledge(20), stVectors | mfp_channel::gpip2);
    rig.mfp.write(aer, 0x00, 30);  // back: xor rises, nothing
    EXPECT_EQ(rig.mfp.acknowledge(40), -1);

    // An output line reads the GPIP register and its writes move the line.
    rig.mfp.write(gpip, 0x00, 50);
    EXPECT_EQ(rig.mfp.read(gpip, 50), 0xFF);  // still an input
    rig.mfp.write(ddr, 0x04, 60);             // now driven low: a falling edge
    EXPECT_EQ(rig.mfp.read(gpip, 60), 0xFB);
    EXPECT_EQ(rig.mfp.acknowledge(70), stVectors | mfp_channel::gpip2);
    rig.mfp.setGpipInput(2, false, 80);  // the input no longer shows
    rig.mfp.write(gpip, 0x04, 90);
    EXPECT_EQ(rig.mfp.read(gpip, 90), 0xFF);
    EXPECT_EQ(rig.mfp.acknowledge(100), -1);
}

// Raises a GPIP channel: a falling edge on its line (AER 0).
void raiseGpip(Rig& rig, int bit, std::uint64_t cycle)
{
    rig.mfp.setGpipInput(bit, false, cycle);
    rig.mfp.setGpipInput(bit, true, cycle);
}

TEST(Mfp68901, AcknowledgeTakesTheHighestPriorityAndPassesItsVector)
{
    Rig rig;
    for (int channel : {mfp_channel::gpip0, mfp_channel::gpip4, mfp_channel::gpip7, mfp_channel::timerC})
        rig.open(channel, 0);
    rig.mfp.write(vr, 0xA0, 0);
    raiseGpip(rig, 0, 10);
    raiseGpip(rig, 4, 10);
    raiseGpip(rig, 7, 10);
    rig.start(timerC, 1, 1, 10);
    rig.mfp.runUntil(1000);
    EXPECT_EQ(rig.mfp.read(ipra, 1000), 0x80);
    EXPECT_EQ(rig.mfp.read(iprb, 1000), 0x61);
    rig.mfp.write(tcdcr, 0, 1000);
    std::vector<int> vectors;
    for (int n = 0; n < 5; ++n)
        vectors.push_back(rig.mfp.acknowledge(1000));
    const std::vector<int> expected = {0xAF, 0xA6, 0xA5, 0xA0, -1};
    EXPECT_EQ(vectors, expected);
    EXPECT_FALSE(rig.mfp.interruptRequested());
}

TEST(Mfp68901, SoftwareEndOfInterruptHoldsBackTheChannelAndThoseBelow)
{
    const int channels[] = {0, 1, 2, 3, 6, 7, 14, 15};  // by GPIP line
    const int gpip4 = 4;                                // channel 6
    struct Case {
        int line;
        bool software;
        bool requests;  // while channel 6 has just been acknowledged
    };
    const Case cases[] = {
        {7, true, true},  {5, true, true},  {4, true, false}, {3, true, false},
        {0, true, false}, {7, false, true}, {4, false, true}, {0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "GPIP" << c.line << (c.software ? " software" : " automatic"));
        Rig rig;
        rig.mfp.write(vr, std::uint8_t(stVectors | (c.software ? softwareEnd : 0)), 0);
        rig.open(channels[gpip4], 0);
        rig.open(channels[c.line], 0);
        raiseGpip(rig, gpip4, 10);
        ASSERT_EQ(rig.mfp.acknowledge(20), stVectors | channels[gpip4]);
        EXPECT_EQ(rig.mfp.read(isrb, 20), c.software ? 0x40 : 0x00);
        raiseGpip(rig, c.line, 30);
        EXPECT_EQ(rig.mfp.interruptRequested(), c.requests);
        EXPECT_TRUE(rig.pending(channels[c.line], 30));  // pending either way
        if (!c.requests) {
            EXPECT_EQ(rig.mfp.acknowledge(40), -1);
            rig.mfp.write(isrb, 0xBF, 50);  // end of service: the waiting channel requests
        }
        EXPECT_TRUE(rig.mfp.interruptRequested());
        EXPECT_EQ(rig.mfp.acknowledge(60), stVectors | channels[c.line]);
    }
}

TEST(Mfp68901, NestedServicesEndInAnyOrder)
{
    Rig rig;
    rig.mfp.write(vr, stVectors | softwareEnd, 0);
    rig.open(mfp_channel::timerA, 0);
    rig.open(mfp_channel::timerC, 0);
    rig.open(mfp_channel::gpip7, 0);
    rig.start(timerC, 1, 1, 0);  // every 4 clocks
    ASSERT_EQ(rig.mfp.acknowledge(rig.mfp.nextInterruptCycle() + 1), stVectors | mfp_channel::timerC);
    EXPECT_EQ(rig.mfp.nextInterruptCycle(), Mfp68901::never);  // timer C's own channel is held back
    rig.start(timerA, 1, 2, 100);
    std::uint64_t at = rig.mfp.nextInterruptCycle();
    EXPECT_EQ(rig.mfp.acknowledge(at + 1), stVectors | mfp_channel::timerA);  // higher: nests
    raiseGpip(rig, 7, at + 2);
    EXPECT_EQ(rig.mfp.acknowledge(at + 3), stVectors | mfp_channel::gpip7);
    EXPECT_EQ(rig.mfp.read(isra, at + 3), 0xA0);
    EXPECT_EQ(rig.mfp.read(isrb, at + 3), 0x20);
    rig.mfp.write(isra, 0xDF, at + 4);  // timer A's service ends before GPIP7's
    EXPECT_EQ(rig.mfp.read(isra, at + 4), 0x80);
    rig.mfp.write(tacr, 0, at + 4);
    rig.mfp.write(isra, 0x00, at + 5);  // still timer C in service: nothing below it
    EXPECT_FALSE(rig.mfp.interruptRequested());
    rig.mfp.write(vr, stVectors, at + 6);  // automatic end of interrupt: every service ends
    EXPECT_EQ(rig.mfp.read(isrb, at + 6), 0x00);
    EXPECT_TRUE(rig.mfp.interruptRequested());  // timer C's pending timeout
    EXPECT_EQ(rig.mfp.acknowledge(at + 7), stVectors | mfp_channel::timerC);
}

TEST(Mfp68901, PendingEnableAndMaskRegisters)
{
    Rig rig;
    rig.open(mfp_channel::gpip0, 0);
    rig.open(mfp_channel::gpip2, 0);
    raiseGpip(rig, 0, 10);
    raiseGpip(rig, 2, 10);
    EXPECT_EQ(rig.mfp.read(iprb, 10), 0x05);

    // IPR: a 0 clears, a 1 leaves the bit as it is (and sets nothing).
    rig.mfp.write(iprb, 0xFE, 20);
    EXPECT_EQ(rig.mfp.read(iprb, 20), 0x04);
    rig.mfp.write(iprb, 0xFF, 30);
    EXPECT_EQ(rig.mfp.read(iprb, 30), 0x04);

    // IMR: a masked channel stays pending without requesting.
    rig.mfp.write(imrb, 0x01, 40);
    EXPECT_EQ(rig.mfp.read(iprb, 40), 0x04);
    EXPECT_FALSE(rig.mfp.interruptRequested());
    EXPECT_EQ(rig.mfp.acknowledge(50), -1);
    rig.mfp.write(imrb, 0x05, 60);
    EXPECT_TRUE(rig.mfp.interruptRequested());

    // IER: disabling clears the pending bit; a disabled channel ignores events.
    rig.mfp.write(ierb, 0x01, 70);
    EXPECT_EQ(rig.mfp.read(iprb, 70), 0x00);
    EXPECT_FALSE(rig.mfp.interruptRequested());
    raiseGpip(rig, 2, 80);
    rig.mfp.write(ierb, 0x05, 90);
    EXPECT_EQ(rig.mfp.read(iprb, 90), 0x00);
    EXPECT_FALSE(rig.mfp.interruptRequested());
}

TEST(Mfp68901, TheCallbackFollowsTheIrqOutput)
{
    Rig rig;
    rig.open(mfp_channel::timerD, 0);
    rig.start(timerD, 1, 10, 0);
    EXPECT_EQ(rig.interruptCalls, 0);
    std::uint64_t at = rig.mfp.nextInterruptCycle();
    rig.mfp.runUntil(at);
    EXPECT_EQ(rig.interruptCalls, 0);
    rig.mfp.runUntil(at + 1);
    EXPECT_EQ(rig.interruptCalls, 1);
    EXPECT_TRUE(rig.lastSeen);
    rig.mfp.runUntil(at + 1000);  // more timeouts while it is pending: no change
    EXPECT_EQ(rig.interruptCalls, 1);
    rig.mfp.write(imrb, 0x00, at + 1000);
    EXPECT_EQ(rig.interruptCalls, 2);
    EXPECT_FALSE(rig.lastSeen);
    rig.mfp.write(imrb, 0x10, at + 1001);
    EXPECT_EQ(rig.interruptCalls, 3);
    rig.mfp.acknowledge(at + 1002);
    EXPECT_EQ(rig.interruptCalls, 4);
    EXPECT_FALSE(rig.lastSeen);
}

TEST(Mfp68901, NextInterruptCycleLeavesOutChannelsThatCannotRequest)
{
    struct Case {
        const char* name;
        std::uint8_t ier, imr, isr, vr;
        bool predicted;
    };
    // Timer B (IERA/IMRA/ISRA bit 0), with GPIP6 (bit 6) or RBF (bit 4) around.
    const Case cases[] = {
        {"enabled and unmasked", 0x01, 0x01, 0x00, stVectors, true},
        {"disabled", 0x00, 0x01, 0x00, stVectors, false},
        {"masked", 0x01, 0x00, 0x00, stVectors, false},
        {"itself in service", 0x41, 0x41, 0x01, stVectors | softwareEnd, false},
        {"a higher channel in service", 0x41, 0x41, 0x40, stVectors | softwareEnd, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.mfp.write(vr, c.vr, 0);
        rig.mfp.write(iera, c.ier, 0);
        rig.mfp.write(imra, c.imr, 0);
        if (c.isr) {  // put the channel in service through an acknowledge
            const int line = c.isr == 0x40 ? 6 : -1;
            if (line >= 0) {
                raiseGpip(rig, line, 0);
            } else {
                rig.start(timerB, 1, 1, 0);
                rig.mfp.runUntil(rig.mfp.nextInterruptCycle() + 1);
                rig.mfp.write(tbcr, 0, rig.mfp.nextInterruptCycle());
            }
            rig.mfp.acknowledge(100);
            ASSERT_EQ(rig.mfp.read(isra, 100), c.isr);
        }
        rig.start(timerB, 2, 3, 200);
        std::uint64_t next = rig.mfp.nextInterruptCycle();
        EXPECT_EQ(next, c.predicted ? 4u * (50 + 9 + 20) : Mfp68901::never);
    }
}

TEST(Mfp68901, RegistersReadBackAsTheChipKeepsThem)
{
    struct Case {
        std::uint32_t offset;
        std::uint8_t written, read;
    };
    const Case cases[] = {
        {aer, 0xA5, 0xA5},  {ddr, 0x3C, 0x3C},    {iera, 0x81, 0x81}, {ierb, 0x7E, 0x7E}, {imra, 0x12, 0x12},
        {imrb, 0xF0, 0xF0}, {vr, 0x4F, 0x48},     {tacr, 0x1F, 0x0F}, {tbcr, 0xE8, 0x08}, {tcdcr, 0xFF, 0x77},
        {scr, 0x55, 0x00},  {ucr, 0x55, 0x00},    {rsr, 0x55, 0x00},  {tsr, 0x55, 0x00},  {udr, 0x55, 0x00},
        {0x00, 0x12, 0xFF}, {0x02, 0x12, 0xFF},   {0x18, 0x12, 0xFF}, {0x2E, 0x12, 0xFF}, {0x31, 0x12, 0xFF},
        {0x3F, 0x12, 0xFF}, {0x1000, 0x12, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        Rig rig;
        rig.mfp.write(c.offset, c.written, 10);
        EXPECT_EQ(rig.mfp.read(c.offset, 10), c.read);
    }
}

TEST(Mfp68901, ResetClearsRegistersAndStopsTimers)
{
    Rig rig;
    rig.mfp.write(vr, stVectors | softwareEnd, 0);
    rig.open(mfp_channel::timerA, 0);
    rig.mfp.write(aer, 0xFF, 0);
    rig.start(timerA, 1, 10, 0);
    rig.start(timerD, 3, 10, 0);
    rig.mfp.acknowledge(rig.mfp.nextInterruptCycle() + 1);
    rig.mfp.runUntil(5000);
    rig.mfp.reset(5000);
    for (std::uint32_t offset = gpip; offset <= udr; offset += 2) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        EXPECT_EQ(rig.mfp.read(offset, 5000), offset == gpip ? 0xFF : 0x00);  // GPIP: the idle inputs
    }
    EXPECT_FALSE(rig.mfp.interruptRequested());
    EXPECT_EQ(rig.mfp.nextInterruptCycle(), Mfp68901::never);
    rig.mfp.runUntil(1000000);
    EXPECT_EQ(rig.mfp.read(tadr, 1000000), 0x00);
}

TEST(Mfp68901, AccessesAtEarlierCyclesDoNotTurnTimeBack)
{
    Rig rig;
    rig.open(mfp_channel::timerA, 0);
    rig.start(timerA, 1, 10, 400);
    rig.mfp.runUntil(1000);  // 37 pulses (cycles 412 to 988): three timeouts and 7 counted
    EXPECT_EQ(rig.count(timerA, 500), 3);
    rig.mfp.write(tacr, 0, 10);  // taken as at cycle 1000
    rig.mfp.runUntil(5000);
    EXPECT_EQ(rig.count(timerA, 5000), 3);
}

// Random register traffic: nothing breaks, and the IRQ output never rises
// from a timer before the cycle nextInterruptCycle() gave.
TEST(Mfp68901, NextInterruptCycleIsNeverLate)
{
    std::mt19937 random(68901);
    const std::uint32_t busy[] = {iera, ierb,  imra, imrb, ipra, iprb, isra, isrb, vr,   tacr,
                                  tbcr, tcdcr, tadr, tbdr, tcdr, tddr, aer,  ddr,  gpip, 0x00};
    for (std::uint32_t clock : {stClock, fourCycles}) {
        Rig rig(clock);
        rig.mfp.setTimerBEvents(PalDisplay::source());
        std::uint64_t now = 0;
        int requests = 0;
        for (int step = 0; step < 30000; ++step) {
            std::uint32_t choice = random() % 8;
            if (choice < 4) {
                std::uint32_t offset = busy[random() % std::size(busy)];
                std::uint8_t value = std::uint8_t(random());
                if (offset == tadr || offset == tbdr || offset == tcdr || offset == tddr)
                    value = std::uint8_t(value % 16);  // short periods: many timeouts
                rig.mfp.write(offset, value, now);
            } else if (choice == 4) {
                rig.mfp.acknowledge(now);
            } else if (choice == 5) {
                rig.mfp.setGpipInput(int(random() % 8), random() % 2, now);
                rig.mfp.timerAEvent(now);
            } else {
                rig.mfp.read(random() % 0x30, now);
            }
            const bool before = rig.mfp.interruptRequested();
            const std::uint64_t next = rig.mfp.nextInterruptCycle();
            std::uint64_t until = now + 1 + random() % 4000;
            if (!before && next != Mfp68901::never && next < until) {
                rig.mfp.runUntil(next);
                ASSERT_FALSE(rig.mfp.interruptRequested()) << "step " << step << " at " << next;
                ++requests;
            }
            rig.mfp.runUntil(until);
            ASSERT_TRUE(before || rig.mfp.interruptRequested() == false || next < until) << "step " << step;
            now = until;
        }
        EXPECT_GT(requests, 100);
    }
}

}  // namespace
