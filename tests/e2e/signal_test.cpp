// The real program told to end (SIGINT, SIGTERM) or killed while a message
// box is up: it ends as it does in the scene, and its box goes with it. SDL
// shows a box from a process of its own: a fork of the program drawing it
// with Xlib, or zenity when the video driver has no boxes of its own (here
// the offscreen driver, asked for by name).
#include "support/x_session.h"

#include "sc68/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

const std::string program = ZR_BINARY_DIR "/bin/zr0113";
const std::string question = "QUARVELIN PRESENTS NEW STUFF";

struct BoxKind {
    const char* videoDriver;  // "": SDL's choice (X11)
    const char* process;      // the name of the process that shows the box
};
const BoxKind boxKinds[] = {{"", "zr0113"}, {"offscreen", "zenity"}};
const int endingSignals[] = {SIGINT, SIGTERM};

// The names of the processes whose parent is `parent`.
std::vector<std::string> childrenOf(pid_t parent)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (name) state ppid ...
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            names.push_back(line.substr(open + 1, close - open - 1));
    }
    return names;
}

struct ProgramRun {
    sc68test::TempDir home;  // the music library's configuration goes here
    XSession x;
    ChildProcess child;
    ProgramRun(const std::string& log, const std::string& audioDriver, const std::string& videoDriver = "")
        : child(program,
                {"SDL_AUDIODRIVER=" + audioDriver, "SC68_HOME=" + home.str(), "SC68_DATA",
                 videoDriver.empty() ? "SDL_VIDEODRIVER" : "SDL_VIDEODRIVER=" + videoDriver},
                log)
    {
    }

    std::optional<XWindowFound> waitForQuestion(const char* boxProcess)
    {
        auto box = x.waitForWindow(question, 10s);
        EXPECT_EQ(childrenOf(child.pid()), std::vector<std::string>{boxProcess});
        return box;
    }

    // Once the program has ended: nothing it started is left, and the box is gone.
    void expectNothingLeft(const XWindowFound& box)
    {
        for (int wait = 0; wait < 100 && child.groupHasProcesses(); ++wait)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(child.groupHasProcesses()) << "a process of the program outlived it";
        EXPECT_TRUE(x.waitForWindowClosed(box.id, 2s) || x.windowGone(box.id)) << "the box outlived the program";
    }
};

}  // namespace

TEST(ProgramSignals, ASignalAtTheStartUpQuestionEndsTheProgramAtOnce)
{
    for (const BoxKind& kind : boxKinds) {
        for (int signal : endingSignals) {
            SCOPED_TRACE(std::string(kind.process) + ", " + strsignal(signal));
            ProgramRun run(ZR_BINARY_DIR "/e2e_signal_question.log", "dummy", kind.videoDriver);
            ASSERT_TRUE(run.x.connected());
            auto box = run.waitForQuestion(kind.process);
            ASSERT_TRUE(box) << "no start-up question";
            ASSERT_EQ(kill(run.child.pid(), signal), 0);
            EXPECT_EQ(run.child.waitForExit(3s), std::optional<int>(0));
            run.expectNothingLeft(*box);
            EXPECT_FALSE(run.x.waitForWindow("ZR0113", 300ms)) << "a window opened after the signal";
        }
    }
}

TEST(ProgramSignals, ASignalAtAnErrorBoxEndsTheProgramWithoutTheNextBox)
{
    ProgramRun run(ZR_BINARY_DIR "/e2e_signal_error.log", "no-such-driver");
    ASSERT_TRUE(run.x.connected());
    auto box = run.x.waitForWindow(question, 10s);
    ASSERT_TRUE(box) << "no start-up question";
    sendKey(box->id, "Return");
    auto error = run.x.waitForWindow("Error", 10s);
    ASSERT_TRUE(error) << "no error box";
    ASSERT_EQ(kill(run.child.pid(), SIGINT), 0);
    EXPECT_EQ(run.child.waitForExit(3s), std::optional<int>(0));
    run.expectNothingLeft(*error);
    EXPECT_FALSE(run.x.waitForWindow("Error", 500ms)) << "a second error box";
}

TEST(ProgramSignals, AKilledProgramTakesItsBoxAlong)
{
    for (const BoxKind& kind : boxKinds) {
        SCOPED_TRACE(kind.process);
        ProgramRun run(ZR_BINARY_DIR "/e2e_signal_kill.log", "dummy", kind.videoDriver);
        ASSERT_TRUE(run.x.connected());
        auto box = run.waitForQuestion(kind.process);
        ASSERT_TRUE(box) << "no start-up question";
        ASSERT_EQ(kill(run.child.pid(), SIGKILL), 0);
        EXPECT_EQ(run.child.waitForExit(3s), std::optional<int>(128 + SIGKILL));
        run.expectNothingLeft(*box);
    }
}
