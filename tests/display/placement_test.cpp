#include "display/display.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, CentresTheWindowRoundingHalvesToEven)
{
    struct Case {
        int32_t screenWidth, screenHeight, left, top;
    };
    const Case cases[] = {
        {1920, 1080, 560, 240}, {1365, 768, 282, 84},  // 282.5 rounds down to even
        {1367, 768, 284, 84},                          // 283.5 rounds up to even
        {640, 480, -80, -60},                          // smaller than the window
        {800, 600, 0, 0},
    };
    for (const Case& c : cases) {
        WindowPlacement placement = placeWindow(c.screenWidth, c.screenHeight);
        EXPECT_EQ(placement.left, c.left) << c.screenWidth;
        EXPECT_EQ(placement.top, c.top) << c.screenHeight;
    }
}
