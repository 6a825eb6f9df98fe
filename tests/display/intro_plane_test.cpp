// The logo intro plane: its approach, and how it looks through the fog.
#include "display/intro_plane.h"
#include "display/logo.h"
#include "frame/clock.h"
#include "frame/main_sequence.h"
#include "platform/extensions.h"
#include "support/gl_test_display.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

class IntroPlane : public ::testing::Test {
protected:
    void SetUp() override
    {
        useManualClock(true, 1000);  // counter in milliseconds
        setManualClock(0, 0);
        openTestDisplay();
        decodeLogo();
        placeLogo();
        createLogoTexture();
        glBindTexture(GL_TEXTURE_2D, 0);  // the plane must bind it itself
        introStartTime = 0.0;
    }

    // Sum of each colour channel over the whole view.
    static std::array<double, 3> channelSums()
    {
        std::vector<uint8_t> rgba(800 * 600 * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::array<double, 3> sums{};
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                sums[c] += rgba[i + c];
        return sums;
    }
};

}  // namespace

TEST_F(IntroPlane, ApproachesUntilFiveSecondsHavePassed)
{
    struct Case {
        int64_t milliseconds;  // since introStartTime
        double expected;       // distance after one frame from 10.0 with frameDelta 0.5
    };
    for (Case c : {Case{0, 9.8}, Case{4999, 9.8}, Case{5000, 10.0}, Case{7000, 10.0}}) {
        setManualClock(c.milliseconds, 0);
        introDistance = 10.0;
        frameDelta = 0.5;
        drawIntroPlane();
        EXPECT_DOUBLE_EQ(introDistance, c.expected) << c.milliseconds << " ms";
    }
}

TEST_F(IntroPlane, AtDistanceTenTheFogLeavesAbout71PercentOfTheLogo)
{
    setManualClock(6000, 0);  // past the intro's own time: the plane stays put
    introDistance = 10.0;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawIntroPlane();
    std::array<double, 3> fogged = channelSums();

    glDisable(GL_FOG);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawIntroPlane();
    std::array<double, 3> clear = channelSums();
    glEnable(GL_FOG);

    // The logo is there, copper-coloured, in the middle of the view.
    EXPECT_GT(clear[0], 1000.0 * 255);  // some 130 x 28 pixels of picture
    EXPECT_GT(clear[0], clear[2] * 1.5);
    auto middle = readPixel(400, 300);
    EXPECT_GT(middle[0], 0);
    // Linear fog from 6 to 20 at distance 10: (20 - 10) / 14.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(fogged[std::size_t(c)] / clear[std::size_t(c)], 10.0 / 14.0, 0.01) << c;
    EXPECT_DOUBLE_EQ(introDistance, 10.0);
}

TEST_F(IntroPlane, ShowsTheLogoUprightAndLeavesTheSurroundBlack)
{
    setManualClock(6000, 0);
    introDistance = 2.0;  // near: the plane overfills the view and no fog
    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawIntroPlane();
    // The plane is 4 x 2 at distance 2: the view (2.8 x 2.1 units there) shows
    // the texture from s 0.15 to 0.85, t 0.0 to 1.0 and a grey strip above and
    // below. The logo spans t 0.338 to 0.662: rows 196 to 404 of the view.
    EXPECT_EQ(readPixel(400, 2), (std::array<uint8_t, 3>{128, 128, 128}));
    EXPECT_EQ(readPixel(400, 160), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(readPixel(400, 440), (std::array<uint8_t, 3>{0, 0, 0}));
    // The copper gradient runs bright at the letters' tops: the upper half of
    // the logo outshines the lower one, so the picture is not upside down.
    double upper = 0, lower = 0;
    for (int x = 20; x < 780; x += 4) {
        for (int y = 300; y < 390; y += 3)
            upper += readPixel(x, y)[1];
        for (int y = 210; y < 300; y += 3)
            lower += readPixel(x, y)[1];
    }
    EXPECT_GT(upper, lower * 1.15);
}
