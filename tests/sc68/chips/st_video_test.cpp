// The ST's video timing on its own: the address counter through a frame, the
// line ends timer B counts, the vertical blank and the registers.
#include <gtest/gtest.h>

#include <cstdint>

#include "chips/st_video.h"

using namespace sc68;
using namespace sc68::st_video_register;

namespace {

// Its low byte is zero, so writing only the high and middle base bytes in the rig gives exactly
// this address.
constexpr std::uint32_t screen = 0x3F8000;  // where TOS puts the screen in 4 MiB
// Not zero, so every expectation that adds it checks that frame timing counts from the reset
// cycle, not from cycle zero.
constexpr std::uint64_t origin = 1000;      // the cycle the first frame starts
constexpr std::uint64_t line = StVideo::cyclesPerLine;
constexpr std::uint64_t frame = StVideo::cyclesPerFrame;
// The offset from a frame's start to the start of its first displayed line.
constexpr std::uint64_t firstLine = StVideo::firstDisplayedLine * line;  // in a frame

// One video chip attached to the chosen model and reset at `origin`, with its base set before any
// frame runs; the interrupt callback only counts its calls.
struct Rig {
    StVideo video;
    int interruptCalls = 0;

    explicit Rig(StVideo::Model model = StVideo::Model::st, std::uint32_t base = screen)
    {
        // The rig passes itself as the callback's context, which `onInterrupt` casts back.
        video.attach(model, onInterrupt, this);
        video.reset(origin);
        // The base bytes are written at the reset cycle itself, so the first frame already uses
        // them.
        video.write(baseHigh, std::uint8_t(base >> 16), origin);
        video.write(baseMiddle, std::uint8_t(base >> 8), origin);
    }

    static void onInterrupt(void* context) { ++static_cast<Rig*>(context)->interruptCalls; }

    std::uint32_t counterRead(std::uint64_t cycle) const
    {
        // All three bytes are read at one cycle, so they describe one beam position; for example
        // 0x3F, 0x80, 0xA0 join to 0x3F80A0, the screen plus 160.
        return std::uint32_t(video.read(counterHigh, cycle)) << 16 |
               std::uint32_t(video.read(counterMiddle, cycle)) << 8 | video.read(counterLow, cycle);
    }
};

struct CounterCase {
    const char* when;
    std::uint64_t cycle;   // from the frame's start
    std::uint32_t offset;  // from the base
};

TEST(StVideo, CounterMovesWithTheBeamThroughTheDisplayedLines)
{
    // The counter gains 2 bytes per 4 cycles between displayStart and displayEnd; cycle 7 still
    // gives 2 because only whole words count. A line is 160 bytes, so the second line at +40
    // cycles gives 160 + 20 = 180. After 200 lines it holds 32000, and it returns to the base at
    // the next frame.
    const CounterCase cases[] = {
        {"frame start", 0, 0},
        {"first displayed line starts", firstLine, 0},
        {"picture starts", firstLine + StVideo::displayStart, 0},
        {"one fetch in", firstLine + StVideo::displayStart + 4, 2},
        {"odd cycle counts whole words", firstLine + StVideo::displayStart + 7, 2},
        {"line end", firstLine + StVideo::displayEnd, 160},
        {"after the line end", firstLine + StVideo::displayEnd + 100, 160},
        {"second line", firstLine + line + StVideo::displayStart + 40, 180},
        {"last displayed line ends", firstLine + 199 * line + StVideo::displayEnd, 32000},
        {"below the picture", firstLine + 200 * line, 32000},
        {"last cycle of the frame", frame - 1, 32000},
        {"next frame", frame, 0},
        {"third frame, same place", 2 * frame + firstLine + StVideo::displayEnd, 160},
    };
    // `counterRead` is const, so the reads cannot move the rig's state and one rig serves every
    // case.
    Rig rig;
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.when);
        EXPECT_EQ(rig.counterRead(origin + c.cycle), screen + c.offset);
        EXPECT_EQ(rig.video.counter(origin + c.cycle), screen + c.offset);
    }
}

TEST(StVideo, LowByteOfTheBaseIsTheSteOnly)
{
    Rig st(StVideo::Model::st), ste(StVideo::Model::ste);
    for (Rig* rig : {&st, &ste})
        rig->video.write(baseLow, 0x21, origin);
    EXPECT_EQ(st.video.read(baseLow, origin), 0);
    EXPECT_EQ(st.video.counter(origin), screen);
    EXPECT_EQ(ste.video.read(baseLow, origin), 0x21);
    // The STE keeps and reads back 0x21, but its counter gains 0x20.
    EXPECT_EQ(ste.video.counter(origin), screen + 0x20);  // bit 0 is no address bit
}

TEST(StVideo, RegistersKeepWhatIsWrittenAndSyncReadsFiftyHertz)
{
    Rig rig;
    EXPECT_EQ(rig.video.read(syncMode, origin), StVideo::fiftyHertz);
    rig.video.write(syncMode, 0, origin);
    // Writing 0 does not change what the sync register reads.
    EXPECT_EQ(rig.video.read(syncMode, origin), StVideo::fiftyHertz);
    rig.video.write(0x240, 0x07, origin);  // a palette byte
    EXPECT_EQ(rig.video.read(0x240, origin), 0x07);
    EXPECT_EQ(rig.video.read(baseHigh, origin), screen >> 16);
}

TEST(StVideo, LineEndsAreTheDisplayEnableFalls)
{
    Rig rig;
    const Mfp68901::EventSource ends = rig.video.lineEnds();
    // With 200 ends a frame, index 200 falls on the next frame's first displayed line.
    EXPECT_EQ(ends.cycleOfEvent(ends.context, 0), origin + firstLine + StVideo::displayEnd);
    EXPECT_EQ(ends.cycleOfEvent(ends.context, 199), origin + firstLine + 199 * line + StVideo::displayEnd);
    EXPECT_EQ(ends.cycleOfEvent(ends.context, 200), origin + frame + firstLine + StVideo::displayEnd);
    EXPECT_EQ(ends.eventsBefore(ends.context, origin), 0u);
    EXPECT_EQ(ends.eventsBefore(ends.context, origin + frame), 200u);
    for (std::uint64_t index : {0u, 1u, 199u, 200u, 12345u}) {
        SCOPED_TRACE(index);
        std::uint64_t cycle = ends.cycleOfEvent(ends.context, index);
        // An end counts only once its cycle has passed: at its own cycle it is not yet counted,
        // and one cycle later it is.
        EXPECT_EQ(ends.eventsBefore(ends.context, cycle), index);  // not before its own cycle
        EXPECT_EQ(ends.eventsBefore(ends.context, cycle + 1), index + 1);
    }
}

TEST(StVideo, VerticalBlankWaitsForItsAcknowledgeOnceHoweverManyFramesPass)
{
    Rig rig;
    EXPECT_EQ(rig.video.nextInterruptCycle(), origin + frame);
    // At the frame's exact cycle the blank is not requested yet; one cycle later it is.
    rig.video.runUntil(origin + frame);
    EXPECT_FALSE(rig.video.interruptRequested());
    rig.video.runUntil(origin + frame + 1);
    EXPECT_TRUE(rig.video.interruptRequested());
    EXPECT_EQ(rig.interruptCalls, 1);
    EXPECT_EQ(rig.video.nextInterruptCycle(), origin + 2 * frame);

    // While the request stands, later frames add no callbacks, though the foretold cycle keeps
    // moving frame by frame.
    rig.video.runUntil(origin + 4 * frame + 1);
    EXPECT_EQ(rig.interruptCalls, 1);
    EXPECT_EQ(rig.video.nextInterruptCycle(), origin + 5 * frame);

    // Acknowledging clears the request and triggers one more callback.
    rig.video.acknowledge(origin + 4 * frame + 1);
    EXPECT_FALSE(rig.video.interruptRequested());
    EXPECT_EQ(rig.interruptCalls, 2);
}

}  // namespace
