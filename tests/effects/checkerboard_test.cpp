// The checkerboards, drawn and read back cell by cell.
#include "effects/checkerboard.h"
#include "frame/clock.h"
#include "scene_fixture.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::array<int, 3> background{77, 51, 26};  // the clear colour 0.3, 0.2, 0.1
constexpr std::array<int, 3> black{0, 0, 0};

// Board cell (a, b) spans x 2a to 2a + 2 and y 2b to 2b + 2: a black square
// stands on every cell whose a + b is even, every other one in a checker.
bool hasSquare(int a, int b) { return (a + b) % 2 == 0; }

class Checkerboard : public SceneEffect {
protected:
    // Reads the middle of every cell the view shows, for a board turned by
    // `degrees` at depth `z`; returns how many disagree with the pattern.
    int cellsOffPattern(double degrees, double z, int& cellsSeen)
    {
        const double turn = degrees * std::numbers::pi / 180.0;
        int wrong = 0;
        cellsSeen = 0;
        for (int a = -36; a <= 35; ++a)
            for (int b = -35; b <= 35; ++b) {
                double x = 2 * a + 1, y = 2 * b + 1;
                Pixel p = project(x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn), z);
                if (!p.inView)
                    continue;
                ++cellsSeen;
                wrong += !near(readPixel(p.x, p.y), hasSquare(a, b) ? black : background, 1);
            }
        return wrong;
    }
};

}  // namespace

TEST_F(Checkerboard, WithTheSineAtZeroBothBoardsCoverTheSameCells)
{
    slowPhaseA = std::numbers::pi;  // the sine is 0 (to 1e-16): no turn
    waveC = 0.0;
    clearTo(0.3f, 0.2f, 0.1f);
    drawCheckerboard(170.0);
    drawCheckerboard(110.0);
    int seen = 0;
    EXPECT_EQ(cellsOffPattern(0.0, -34.0, seen), 0);
    EXPECT_GT(seen, 500);
}

TEST_F(Checkerboard, EachBoardTurnsByItsAmplitudeAndMovesWithWaveC)
{
    struct Case {
        double slowPhaseA, waveC, amplitude;
        double degrees, z;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {pi / 2, 3.03, 170.0, 170.0, -35.01},   // board A fully turned, farthest
        {pi / 2, -3.03, 110.0, 110.0, -32.99},  // board B fully turned, nearest
        {-pi / 6, 0.0, 170.0, -85.0, -34.0},    // half a swing the other way
    };
    for (const Case& c : cases) {
        slowPhaseA = c.slowPhaseA;
        waveC = c.waveC;
        clearTo(0.3f, 0.2f, 0.1f);
        drawCheckerboard(c.amplitude);
        int seen = 0;
        EXPECT_EQ(cellsOffPattern(c.degrees, c.z, seen), 0) << c.degrees << " degrees";
        EXPECT_GT(seen, 400);
    }
}
