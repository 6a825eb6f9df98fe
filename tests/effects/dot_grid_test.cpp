// The dot grid's page cycle, driven frame by frame with set animation
// parameters and the manual clock, on the real display set-up.
#include "assets/assets.h"
#include "effects/dot_grid.h"
#include "effects/text_pages.h"
#include "frame/clock.h"
#include "frame/main_sequence.h"
#include "platform/crt_random.h"
#include "platform/extensions.h"
#include "support/gl_test_display.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <ostream>
#include <vector>

namespace {

constexpr double unrotated = std::numbers::pi / 8.0;  // slowPhaseA for a turn of 0 degrees
// No countdown in these tests reaches zero from here. Even at frameDelta 40, a countdown loses 28
// × 40 = 1120 per frame (3.5 at 0.125), which would take about 893 frames.
constexpr int32_t neverLaunches = 1000000;

// The Windows runtime's rand() from its default state, kept apart from the
// program's copy.
struct ReferenceRand {
    // A state of 1 matches the seed that crtSrand(1) gives the program.
    uint32_t state = 1;
    double next()
    {
        // Unsigned arithmetic wraps modulo 2^32. The first step gives 1 × 214013 + 2531011 =
        // 2745024.
        state = state * 214013u + 2531011u;
        // Bits 16 to 30 give 0 to 32767. From 2745024 that is 41, so each value lies in [0, 1).
        return double((state >> 16) & 0x7FFF) / 32768.0;
    }
};

class DotGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        useManualClock(true, 1000);  // counter in milliseconds
        // With the counter in milliseconds, 2000 is 2.0 s, the time the tests' frames start from.
        setManualClock(2000, 0);
        static bool displayOpen = false;  // one window per process, as the program has
        if (!displayOpen)
            openTestDisplay();
        displayOpen = true;
        if (textMatrix == nullptr)  // once per process, as the program does
            allocateDotGrid();
        loadFont();
        textLineCount = textRecordCount;
        for (int line = 1; line <= textRecordCount; ++line)
            textLines[line] = textRecords[line - 1];
        // Seeding right before the reset lets ReferenceRand replay the reset's draws from the same
        // start.
        crtSrand(1);
        resetDotGrid();
        pageLineBase = 0;
        layTextPage();
        // With frameDelta and the eases at 0, nothing moves unless a test sets them.
        frameDelta = 0.0;
        easeA = easeB = easeC = 0.0;
        slowPhaseA = unrotated;
        slowPhaseB = 0.0;
    }

    // Rows run in the outer loop and columns in the inner one. The reset test depends on this
    // order, because its reference draws and launchBase step follow the same sequence.
    template <typename F>
    static void forEachDot(F f)
    {
        for (int row = 0; row < gridRows; ++row)
            for (int column = 0; column < gridColumns; ++column)
                f(column, row);
    }

    // Puts one dot on its home point as already launched, with no countdown left.
    static void placeAtHome(int column, int row)
    {
        dotX[column][row] = dotHomeX[column][row];
        dotY[column][row] = dotHomeY[column][row];
        dotZ[column][row] = dotHomeZ[column][row];
        dotLaunched[column][row] = 1;
        dotLaunchDelay[column][row] = 0;
    }

    static void placeAllAtHome() { forEachDot(placeAtHome); }

    // Each frame clears to pure blue, which isClearColour looks for, before drawing the grid at
    // the clock time given.
    static void frameAt(int64_t milliseconds)
    {
        setManualClock(milliseconds, 0);
        glLoadIdentity();
        glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawDotGrid();
    }

    // Where the centre of a dot at home lands in the window (unrotated grid).
    static std::array<int, 2> homePixel(int column, int row)
    {
        // Repeats a translation of -0.7 on z between a push and a pop, so the current modelview is
        // left as it was. It uses the current projection and viewport, then floors to whole
        // pixels.
        std::array<double, 16> modelview{}, projection{};
        std::array<GLint, 4> viewport{};
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -0.7f);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
        glPopMatrix();
        glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        double x = 0, y = 0, z = 0;
        gluProject(dotHomeX[column][row], dotHomeY[column][row], dotHomeZ[column][row], modelview.data(),
                   projection.data(), viewport.data(), &x, &y, &z);
        return {int(std::floor(x)), int(std::floor(y))};
    }

    static bool isClearColour(std::array<uint8_t, 3> pixel) { return pixel == std::array<uint8_t, 3>{0, 0, 255}; }

    // Any nonzero level with the three channels within 1 of each other counts as a dot.
    static bool isDotGrey(std::array<uint8_t, 3> pixel)
    {
        return pixel[0] > 0 && std::abs(pixel[0] - pixel[1]) <= 1 && std::abs(pixel[0] - pixel[2]) <= 1;
    }
};

}  // namespace

TEST_F(DotGrid, ResetSetsEveryDotFromTheRuntimesSequence)
{
    // The page flag is set and the grid dirtied first, so the reset has to clear them.
    pageFormed = 1;
    forEachDot([](int c, int r) {
        dotX[c][r] = 1.0;
        dotLaunched[c][r] = 1;
    });
    crtSrand(1);
    resetDotGrid();
    EXPECT_EQ(pageFormed, 0);

    ReferenceRand reference;
    // The launch base grows by 0.05 for each dot. Over 320 × 32 dots the last base is 10 + 10239 ×
    // 0.05 = 521.95, and adding less than 250 keeps every delay at or under 772.
    double launchBase = 10.0;
    int32_t highestOfRow0 = 0, lowestOfRow31 = 1 << 30;
    forEachDot([&](int c, int r) {
        SCOPED_TRACE("column " + std::to_string(c) + " row " + std::to_string(r));
        double r1 = reference.next(), r2 = reference.next();
        // Homes step 0.005 per column and per row. Column 319 sits at 0.8325 and row 31 at 0.075.
        ASSERT_NEAR(dotHomeX[c][r], -0.7625 + 0.005 * c, 1e-12);
        ASSERT_NEAR(dotHomeY[c][r], -0.08 + 0.005 * r, 1e-12);
        ASSERT_EQ(dotHomeZ[c][r], -0.2);
        ASSERT_EQ(textMatrix[c][r], 0.0);
        ASSERT_EQ(dotX[c][r], 0.0);
        ASSERT_EQ(dotY[c][r], 0.0);
        ASSERT_EQ(dotZ[c][r], 10.0);
        ASSERT_EQ(dotLaunched[c][r], 0);
        ASSERT_EQ(dotDriftSpeed[c][r], 0.1 + 0.1 * r1);
        ASSERT_GE(dotDriftSpeed[c][r], 0.1);
        ASSERT_LT(dotDriftSpeed[c][r], 0.2);
        // nearbyint rounds halves to even under the default rounding mode.
        ASSERT_EQ(dotLaunchDelay[c][r], int32_t(std::nearbyint(250.0 * r2 + launchBase)));
        ASSERT_GE(dotLaunchDelay[c][r], 10);
        ASSERT_LE(dotLaunchDelay[c][r], 772);
        launchBase += 0.05;
        if (r == 0)
            highestOfRow0 = std::max(highestOfRow0, dotLaunchDelay[c][r]);
        if (r == 31)
            lowestOfRow31 = std::min(lowestOfRow31, dotLaunchDelay[c][r]);
    });
    // The first dot takes rand() values 41 and 18467.
    EXPECT_EQ(dotDriftSpeed[0][0], 0.1 + 0.1 * (41 / 32768.0));
    // 18467 / 32768 × 250 is about 140.89, plus the base of 10 gives 150.89, which rounds to 151.
    EXPECT_EQ(dotLaunchDelay[0][0], 151);
    EXPECT_LT(highestOfRow0, lowestOfRow31);  // launches run from the bottom row up
    EXPECT_EQ(dotHomeX[0][0], -0.7625);
    EXPECT_EQ(dotHomeY[0][0], -0.08);
}

// With frameDelta 0.125 a countdown loses 3.5 per frame: 3 becomes -0.5,
// which rounds to 0 (no launch); the next frame reaches -4 and launches.
TEST_F(DotGrid, CountdownRoundsHalvesToEvenAndLaunchesFromThatFramesEmitter)
{
    // Only the dot at column 40, row 9 has a countdown that can run out.
    forEachDot([](int c, int r) { dotLaunchDelay[c][r] = neverLaunches; });
    const int c = 40, r = 9;
    dotLaunchDelay[c][r] = 3;
    frameDelta = 0.125;
    easeA = 0.5;
    easeB = 0.25;
    easeC = 0.75;

    frameAt(2000);
    EXPECT_EQ(dotLaunchDelay[c][r], 0);
    EXPECT_EQ(dotLaunched[c][r], 0);
    EXPECT_EQ(dotX[c][r], 0.0);
    EXPECT_EQ(dotZ[c][r], 10.0);

    // The phases change between frames, so the emitter position shows that the launch uses the
    // launching frame's phases.
    slowPhaseA = 0.3;
    slowPhaseB = 0.7;
    frameAt(2010);
    // Emitter: x = 1.5 sin(3 · slowPhaseA), y = 1.3 cos(2 · slowPhaseB).
    double emitterX = 1.5 * std::sin(3.0 * 0.3), emitterY = 1.3 * std::cos(2.0 * 0.7);
    EXPECT_EQ(dotLaunched[c][r], 1);
    EXPECT_EQ(dotLaunchDelay[c][r], 0);
    // At launch, each coordinate goes from the emitter towards home by its ease: easeA for x,
    // easeC for y, easeB for z. For z that is 10 - 10.2 × 0.25 = 7.45.
    EXPECT_EQ(dotX[c][r], emitterX + (dotHomeX[c][r] - emitterX) * 0.5);
    EXPECT_EQ(dotY[c][r], emitterY + (dotHomeY[c][r] - emitterY) * 0.75);
    EXPECT_EQ(dotZ[c][r], 10.0 + (-0.2 - 10.0) * 0.25);
    EXPECT_EQ(dotLaunched[c + 1][r], 0);

    // Once launched, the countdown stays at 0 and the dot stays launched.
    frameAt(2020);
    EXPECT_EQ(dotLaunchDelay[c][r], 0);
    EXPECT_EQ(dotLaunched[c][r], 1);
}

// A dot is drawn only once launched, and only where the page has ink; it is
// launched in one frame and seen in the next.
TEST_F(DotGrid, LaunchedInkDotsAreDrawnFromTheNextFrameOn)
{
    forEachDot([](int c, int r) {
        dotLaunchDelay[c][r] = neverLaunches;
        textMatrix[c][r] = 0.0;
    });
    // A 3 × 3 block at columns 100 to 102 and rows 10 to 12 has ink. The same block shifted 100
    // columns to the right launches but has none.
    for (int c = 100; c < 103; ++c)
        for (int r = 10; r < 13; ++r) {
            dotLaunchDelay[c][r] = 0;        // launches in the first frame
            dotLaunchDelay[c + 100][r] = 0;  // launches too, but has no ink
            textMatrix[c][r] = 1.0;
        }
    easeA = easeB = easeC = 1.0;  // home in one step
    auto ink = homePixel(101, 11), noInk = homePixel(201, 11);

    frameAt(2000);
    EXPECT_EQ(dotLaunched[101][11], 1);
    EXPECT_EQ(dotZ[101][11], -0.2);
    // Launched and home in this frame, but nothing is drawn yet.
    EXPECT_TRUE(isClearColour(readPixel(ink[0], ink[1])));

    frameAt(2010);
    EXPECT_TRUE(isDotGrey(readPixel(ink[0], ink[1])));
    EXPECT_TRUE(isClearColour(readPixel(noInk[0], noInk[1])));
}

struct SnapCase {
    const char* name;
    int axis;  // 0 x, 1 y, 2 z
    double offset;
    bool snaps;
};

// Names each case in gtest's output by its `name` rather than its bytes.
void PrintTo(const SnapCase& c, std::ostream* out) { *out << c.name; }

class DotGridSnap : public DotGrid, public ::testing::WithParamInterface<SnapCase> {};

// Every other dot is at home, so the page forms exactly when the one
// coordinate snaps.
TEST_P(DotGridSnap, OnlyCloserThanOneThousandthSnaps)
{
    const SnapCase& s = GetParam();
    placeAllAtHome();
    const int c = 50, r = 7;
    // Picks the one axis being tested, both the live array and its home array.
    GridReals coordinate = s.axis == 0 ? dotX : s.axis == 1 ? dotY : dotZ;
    GridReals home = s.axis == 0 ? dotHomeX : s.axis == 1 ? dotHomeY : dotHomeZ;
    double moved = home[c][r] + s.offset;
    coordinate[c][r] = moved;

    frameAt(2000);
    // An offset of 0.000999 must land back exactly on home, while 0.001 must leave the coordinate
    // unchanged.
    EXPECT_EQ(coordinate[c][r], s.snaps ? home[c][r] : moved);
    EXPECT_EQ(pageFormed, s.snaps ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, DotGridSnap,
    ::testing::Values(SnapCase{"x +0.001", 0, 0.001, false}, SnapCase{"x -0.001", 0, -0.001, false},
                      SnapCase{"x +0.000999", 0, 0.000999, true}, SnapCase{"x -0.000999", 0, -0.000999, true},
                      SnapCase{"y +0.001", 1, 0.001, false}, SnapCase{"y -0.001", 1, -0.001, false},
                      SnapCase{"y +0.000999", 1, 0.000999, true}, SnapCase{"y -0.000999", 1, -0.000999, true},
                      SnapCase{"z +0.001", 2, 0.001, false}, SnapCase{"z -0.001", 2, -0.001, false},
                      SnapCase{"z +0.000999", 2, 0.000999, true}, SnapCase{"z -0.000999", 2, -0.000999, true}));

// The last dot has no ink and is still waiting: it keeps the page from forming.
TEST_F(DotGrid, PageFormsOnlyWhenAllDotsAreHome)
{
    placeAllAtHome();
    // The last dot is put back at its start point, unlaunched, with a countdown that never ends.
    dotX[319][31] = 0.0;
    dotY[319][31] = 0.0;
    dotZ[319][31] = 10.0;
    dotLaunched[319][31] = 0;
    dotLaunchDelay[319][31] = neverLaunches;
    ASSERT_EQ(textMatrix[319][31], 0.0);

    frameAt(2000);
    EXPECT_EQ(pageFormed, 0);

    placeAtHome(319, 31);
    // At 2.5 s the page forms, so the hold ends at 5.5 s.
    frameAt(2500);
    EXPECT_EQ(pageFormed, 1);
    EXPECT_EQ(pageHoldUntil, clockSeconds() + 3.0);
}

TEST_F(DotGrid, BreakUpStartsOnlyAfterTheThreeSecondHold)
{
    placeAllAtHome();
    // With frameDelta 1, each drifting dot moves by exactly its drift speed per frame.
    frameDelta = 1.0;
    frameAt(2000);  // forms; holds until 5.0 s
    ASSERT_EQ(pageFormed, 1);
    ASSERT_EQ(clockSeconds(), 2.0);
    EXPECT_EQ(dotZ[0][0], -0.2);

    setManualClock(5000, 0);
    ASSERT_EQ(clockSeconds(), pageHoldUntil);
    // At exactly the end of the hold nothing moves; the break-up needs a clock strictly later than
    // pageHoldUntil.
    frameAt(5000);  // not yet past the hold
    forEachDot([](int c, int r) { ASSERT_EQ(dotZ[c][r], -0.2); });

    // One millisecond later every dot drifts along z only.
    frameAt(5001);
    forEachDot([](int c, int r) {
        ASSERT_EQ(dotZ[c][r], -0.2 + 1.0 * dotDriftSpeed[c][r]);
        ASSERT_EQ(dotX[c][r], dotHomeX[c][r]);
        ASSERT_EQ(dotY[c][r], dotHomeY[c][r]);
    });
    EXPECT_EQ(pageFormed, 1);
}

struct GoneCase {
    const char* name;
    double lastZ;
    bool resets;
};

void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.name; }

class DotGridGone : public DotGrid, public ::testing::WithParamInterface<GoneCase> {};

// Every dot but one is well past 2.7; with frameDelta 0 the drift leaves
// them where they are.
TEST_P(DotGridGone, ResetAndNextPageInTheSameFrameOnceNoDotIsBelow27)
{
    const GoneCase& g = GetParam();
    placeAllAtHome();
    // The page forms at 2.0 s and holds until 5.0 s, so the frame at 6.0 s is past the hold.
    frameAt(2000);
    ASSERT_EQ(pageFormed, 1);
    ASSERT_EQ(pageLineBase, 2);
    forEachDot([](int c, int r) { dotZ[c][r] = 3.0; });
    dotZ[120][20] = g.lastZ;

    // With frameDelta 0 no dot drifts, so only `lastZ` decides whether this frame resets the grid.
    frameAt(6000);
    if (!g.resets) {
        EXPECT_EQ(pageFormed, 1);
        EXPECT_EQ(pageLineBase, 2);
        EXPECT_EQ(dotZ[0][0], 3.0);
        return;
    }
    EXPECT_EQ(pageFormed, 0);
    EXPECT_EQ(pageLineBase, 4);
    EXPECT_EQ(dotZ[120][20], 10.0);
    EXPECT_EQ(dotLaunched[0][0], 0);
    // The page laid by the reset frame is saved, then compared with a fresh layTextPage from base
    // 2.
    std::vector<double> shown;
    forEachDot([&](int c, int r) { shown.push_back(textMatrix[c][r]); });
    // Cleared first, so the comparison sees only the freshly laid page.
    forEachDot([](int c, int r) { textMatrix[c][r] = 0.0; });
    pageLineBase = 2;
    layTextPage();  // lines 3 and 4
    std::size_t i = 0;
    forEachDot([&](int c, int r) { ASSERT_EQ(shown[i++], textMatrix[c][r]) << c << "," << r; });
}

INSTANTIATE_TEST_SUITE_P(Depths, DotGridGone,
                         ::testing::Values(GoneCase{"exactly 2.7 is gone", 2.7, true},
                                           GoneCase{"just below 2.7 is not", std::nextafter(2.7, 0.0), false}));

TEST_F(DotGrid, LeavesDepthTestOnAndTheMatrixStackAsFound)
{
    placeAllAtHome();
    for (bool depthOnEntry : {true, false}) {
        SCOPED_TRACE(depthOnEntry ? "depth test on at entry" : "depth test off at entry");
        glLoadIdentity();
        // A pushed, non-identity modelview means a stray load, push or pop inside drawDotGrid
        // would show up in the checks after the draw.
        glPushMatrix();
        glTranslatef(0.25f, -0.5f, -1.0f);
        glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
        int depth = matrixStackDepth();
        std::array<double, 16> before{}, after{};
        glGetDoublev(GL_MODELVIEW_MATRIX, before.data());
        if (depthOnEntry)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);

        drawDotGrid();

        // The depth test must be on after the draw whichever way it was at entry.
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(matrixStackDepth(), depth);
        glGetDoublev(GL_MODELVIEW_MATRIX, after.data());
        EXPECT_EQ(before, after);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glPopMatrix();
    }
}

// The first page (lines 1 and 2) assembled through the real path, then
// drawn unrotated: every dot centre well inside ink shows a dot, every one
// well inside the background shows the clear colour.
TEST_F(DotGrid, FormedPageShowsItsInkWhereTheTextIs)
{
    frameDelta = 40.0;  // every countdown runs out in the first frame
    easeA = easeB = easeC = 1.0;
    // The page forms in the first frame; its dots are drawn from the second frame on.
    frameAt(2000);
    ASSERT_EQ(pageFormed, 1);
    frameAt(2100);

    std::vector<uint8_t> pixels(800 * 600 * 4);
    // The frame is read from the back buffer, where drawDotGrid has just drawn it.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    int inkSeen = 0, backgroundSeen = 0, wrong = 0;
    // Border cells are skipped so every 3 × 3 neighbourhood stays inside the grid.
    for (int r = 1; r < gridRows - 1; ++r)
        for (int c = 1; c < gridColumns - 1; ++c) {
            int inkAround = 0;
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr)
                    inkAround += textMatrix[c + dc][r + dr] == 1.0;
            // Only cells whose whole neighbourhood is ink, or whose whole neighbourhood is
            // background, are checked. Cells on an edge of the text may be partly covered.
            if (inkAround != 0 && inkAround != 9)
                continue;
            auto [x, y] = homePixel(c, r);
            // glReadPixels and gluProject both count y from the bottom, so the pixel index needs
            // no flip.
            const uint8_t* p = &pixels[4 * (y * 800 + x)];
            std::array<uint8_t, 3> pixel{p[0], p[1], p[2]};
            bool ok = inkAround == 9 ? isDotGrey(pixel) : isClearColour(pixel);
            wrong += !ok;
            (inkAround == 9 ? inkSeen : backgroundSeen) += ok;
            // Only the first four misses are reported, to keep the output short.
            if (!ok && wrong < 5)
                ADD_FAILURE() << "dot " << c << "," << r << " at pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inkSeen, 500);
    EXPECT_GT(backgroundSeen, 2000);
}
