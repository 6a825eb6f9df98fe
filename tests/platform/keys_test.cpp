// GetAsyncKeyState's two bits, with real key events typed into the window.
#include "support/gl_test_display.h"
#include "support/x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

void xdotool(const std::string& arguments)
{
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

uint16_t escapeState() { return uint16_t(GetAsyncKeyState(VK_ESCAPE)); }

// The first state that differs from `from`, polling until the X server's
// events have come in (a loaded machine may take a while).
uint16_t nextEscapeState(uint16_t from)
{
    for (int tries = 0; tries < 100; ++tries) {
        uint16_t state = escapeState();
        if (state != from)
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return from;
}

}  // namespace

TEST(AsyncKeyState, DownNowAndPressedSinceTheLastCall)
{
    openTestDisplay();
    SwapBuffers(windowDC);
    XSession x;
    ASSERT_TRUE(x.connected());
    auto window = x.waitForWindow("ZR0113", std::chrono::seconds(5));
    ASSERT_TRUE(window);
    std::string id = std::to_string(window->id);
    xdotool("windowfocus --sync " + id);
    escapeState();  // forget anything from before

    EXPECT_EQ(escapeState(), 0x0000);
    xdotool("keydown Escape");
    EXPECT_EQ(nextEscapeState(0x0000), 0x8001);  // newly pressed: the program ends on this
    EXPECT_EQ(escapeState(), 0x8000);            // still held: does not count again
    xdotool("keyup Escape");
    EXPECT_EQ(nextEscapeState(0x8000), 0x0000);

    xdotool("key Escape sleep 0.3");  // pressed and released between polls
    EXPECT_EQ(escapeState(), 0x0001);
    EXPECT_EQ(escapeState(), 0x0000);

    xdotool("key Return sleep 0.3");  // other keys do not touch Escape's state
    EXPECT_EQ(escapeState(), 0x0000);
}
