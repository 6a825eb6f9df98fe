// The real program on the X display: the start-up question, the window in
// each mode, Escape.
#include "support/x_session.h"

#include "sc68/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace std::chrono_literals;

namespace {

// The built program under test, run the same way in each test.
const std::string program = ZR_BINARY_DIR "/bin/zr0113";
const std::string question = "QUARVELIN PRESENTS NEW STUFF";

// `musicHome` is declared before `child`, so its directory exists before the child's environment
// is built from it.
struct ProgramRun {
    sc68test::TempDir musicHome;  // the music library's configuration goes here
    XSession x;
    ChildProcess child;
    explicit ProgramRun(const std::string& log)
        : child(program, {"SDL_AUDIODRIVER=dummy", "SC68_HOME=" + musicHome.str(), "SC68_DATA"}, log)
    {
    }

    // Returns nullopt if no question appears within 10 s. Otherwise it sends `key` and returns the
    // main window, or nullopt if that window does not appear within 10 s.
    std::optional<XWindowFound> answer(const std::string& key)
    {
        auto box = x.waitForWindow(question, 10s);
        if (!box)
            return std::nullopt;
        // The box's full title pads the question with spaces and dashes.
        EXPECT_EQ(box->name, "  -- QUARVELIN PRESENTS NEW STUFF --");
        sendKey(box->id, key);
        return x.waitForWindow("ZR0113", 10s);
    }
};

}  // namespace

TEST(ProgramWindow, YesOpensTheWindowAndEscapeQuits)
{
    ProgramRun run(ZR_BINARY_DIR "/e2e_yes.log");
    ASSERT_TRUE(run.x.connected());
    ASSERT_TRUE(run.child.started());
    auto window = run.answer("Return");
    ASSERT_TRUE(window) << "no window titled ZR0113";
    EXPECT_EQ(window->name, "ZR0113");
    EXPECT_EQ(window->width, 800);
    EXPECT_EQ(window->height, 600);
    // The window must be centred. On a 1920-wide screen, for example, that is (1920 - 800) / 2 =
    // 560.
    EXPECT_EQ(window->x, (run.x.screenWidth() - 800) / 2);
    EXPECT_EQ(window->y, (run.x.screenHeight() - 600) / 2);

    // The window is given half a second before Escape is sent.
    std::this_thread::sleep_for(500ms);
    sendKey(window->id, "Escape");
    EXPECT_EQ(run.child.waitForExit(3000ms),
              std::optional<int>(0));  // the stop writes the library's configuration to disk
}

TEST(ProgramWindow, NoOpensABorderlessWindowOverTheScreen)
{
    ProgramRun run(ZR_BINARY_DIR "/e2e_no.log");
    ASSERT_TRUE(run.x.connected());
    // Escape answers the question with No.
    auto window = run.answer("Escape");
    ASSERT_TRUE(window) << "no window titled ZR0113";
    EXPECT_EQ(window->x, 0);
    EXPECT_EQ(window->y, 0);
    EXPECT_EQ(window->width, run.x.screenWidth());
    EXPECT_EQ(window->height, run.x.screenHeight());

    std::this_thread::sleep_for(500ms);
    sendKey(window->id, "Escape");
    EXPECT_EQ(run.child.waitForExit(3000ms),
              std::optional<int>(0));  // the stop writes the library's configuration to disk
}

TEST(ProgramWindow, WithoutADisplayItSaysSoAndFails)
{
    const std::string log = ZR_BINARY_DIR "/e2e_nodisplay.log";
    // Both display variables are named so the child gets neither an X nor a Wayland display.
    ChildProcess child(program, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"}, log);
    ASSERT_TRUE(child.started());
    // Failing to find a display must end the program with status 1 within 20 s.
    EXPECT_EQ(child.waitForExit(20s), std::optional<int>(1));
    std::ifstream in(log);
    std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The message must carry the program's name and must mention the display.
    EXPECT_NE(output.find("zr0113: cannot"), std::string::npos) << output;
    EXPECT_NE(output.find("display"), std::string::npos) << output;
}
