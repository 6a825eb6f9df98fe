// The overlay bands, drawn over black and read back.
#include "effects/overlay_bands.h"
#include "frame/clock.h"
#include "scene_fixture.h"

#include <algorithm>
#include <numbers>

namespace {

using OverlayBands = SceneEffect;

int brightest(std::array<uint8_t, 3> pixel) { return *std::max_element(pixel.begin(), pixel.end()); }

}  // namespace

TEST_F(OverlayBands, AtAQuarterTurnTheMiddleBandFillsTheViewBetweenItsBorderLines)
{
    slowPhaseA = std::numbers::pi / 8;  // 4 x slowPhaseA = pi / 2: the swing is 90 degrees
    clearTo(0.0f, 0.0f, 0.0f);
    drawOverlayBands();
    // The border lines, 14 pixels wide, run along y = +-0.7 at distance 1,
    // just inside the view's top and bottom edges (+-0.7002): rows 0-6 and
    // 593-599. Everything between is the middle band, pink to orange over
    // black: red, some 20 to 70 percent of 0.93 depending on its alpha.
    for (int x = 4; x < 800; x += 56) {
        for (int y : {1, 5, 594, 598})
            EXPECT_LT(brightest(readPixel(x, y)), 16) << "line at " << x << ", " << y;
        for (int y = 10; y < 592; y += 34) {
            auto pixel = readPixel(x, y);
            EXPECT_GT(pixel[0], 40) << x << ", " << y;
            EXPECT_GT(pixel[0], pixel[2] + 10) << x << ", " << y;
        }
    }
    // Reversed blending: the view's centre keeps one minus alpha of the band's
    // red, with alpha 0.6 to 0.65 there: 83 to 95 (the usual pairing would
    // give 0.6 to 0.65 of it instead).
    EXPECT_GE(readPixel(400, 300)[0], 80);
    EXPECT_LE(readPixel(400, 300)[0], 98);
}

TEST_F(OverlayBands, SwingsBetween135And45Degrees)
{
    // At the ends of the swing the border lines run diagonally: they cross the
    // view's centre row at x = +-0.7 x sqrt(2) = +-0.99 units at distance 1,
    // just outside the view, so the middle band covers the whole centre row.
    // One line cuts the top edge 0.29 units from the middle: left of it at
    // 135 degrees (slowPhaseA 0), right of it at 45 (4 x slowPhaseA = pi).
    struct Case {
        double slowPhaseA;
        int lineAtTop;   // pixel column where a border line meets the top row
        int clearAtTop;  // the mirrored column, where none does
    };
    for (Case c : {Case{0.0, 276, 524}, Case{std::numbers::pi / 4, 524, 276}}) {
        slowPhaseA = c.slowPhaseA;
        clearTo(0.0f, 0.0f, 0.0f);
        drawOverlayBands();
        for (int x = 0; x < 800; x += 20)
            EXPECT_GT(readPixel(x, 300)[0], 40) << c.slowPhaseA << " at " << x;
        EXPECT_LT(brightest(readPixel(c.lineAtTop, 597)), 16) << c.slowPhaseA;
        EXPECT_GT(readPixel(c.clearAtTop, 597)[0], 20) << c.slowPhaseA;
    }
}
