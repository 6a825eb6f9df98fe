// The real program's sound: what it plays (SDL's disk driver captures it)
// against sc68render's rendering of the same tune, the run without a sound
// device, and the start with a tune that does not load.
#include "support/x_session.h"

#include "sc68/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <pty.h>
#include <termios.h>

using namespace std::chrono_literals;

namespace {

const std::string program = ZR_BINARY_DIR "/bin/zr0113";
const std::string brokenTuneProgram = ZR_BINARY_DIR "/bin/zr0113-broken-tune";
const std::string renderTool = ZR_BINARY_DIR "/bin/sc68render";
const std::string tunePath = ZR_SOURCE_DIR "/assets/tune.sc68";
const std::string question = "QUARVELIN PRESENTS NEW STUFF";

using Frames = std::vector<uint32_t>;  // left and right sample in one value

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, which the
// callers then see as no frames or an empty log.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each frame takes 4 bytes, copied in the host's byte order. Bytes that do not make a whole frame
// are dropped: 10 bytes give 2 frames, and only 8 bytes are copied.
Frames framesOf(const std::string& bytes)
{
    Frames frames(bytes.size() / 4);
    std::memcpy(frames.data(), bytes.data(), frames.size() * 4);
    return frames;
}

// The samples of a WAV file's "data" chunk.
Frames wavFrames(const std::string& path)
{
    // The walk starts at 12, past the RIFF header, and steps from chunk to chunk: 4 bytes of id, 4
    // bytes of size, then the body. A file with no "data" chunk, or one that cannot be read, gives
    // no frames.
    const std::string file = readText(path);
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (file.compare(at, 4, "data") == 0)
            return framesOf(file.substr(at + 8, size));
        // A body of odd size is followed by one pad byte. For example, a 17-byte chunk at 12 puts
        // the next chunk at 12 + 8 + 17 + 1 = 38.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Counts the frames before the first one with either sample nonzero. A capture that is all silence
// gives its full size.
size_t leadingSilence(const Frames& frames)
{
    return size_t(std::find_if(frames.begin(), frames.end(), [](uint32_t f) { return f != 0; }) - frames.begin());
}

// The program in a scratch directory of its own: the music library keeps its
// configuration in `home`.
struct ProgramRun {
    // `dir` is declared before `home` and `log`, so it is built first and their paths can be taken
    // from it.
    sc68test::TempDir dir;
    std::string home = dir / "home";
    std::string log = dir / "output.log";
    XSession x;

    // Only the path of `home` is set above, so the directory itself has to be made here before the
    // program runs.
    ProgramRun() { std::filesystem::create_directory(home); }

    // Adds the music library's variables to the ones a test asks for. The entries are passed to
    // ChildProcess as they stand.
    std::vector<std::string> environment(std::vector<std::string> more) const
    {
        more.push_back("SC68_HOME=" + home);
        more.push_back("SC68_DATA");
        return more;
    }

    // Answers the start-up question with Yes (Return).
    bool answerYes()
    {
        // Returns false if no question appears within 10 s, or if the key cannot be sent.
        auto box = x.waitForWindow(question, 10s);
        return box && sendKey(box->id, "Return");
    }
};

}  // namespace

TEST(ProgramSound, ItPlaysTheTuneFromItsStartBitForBit)
{
    ProgramRun run;
    ASSERT_TRUE(run.x.connected());
    // SDL's disk driver writes the raw samples it would have played into this file.
    const std::string capture = run.dir / "capture.raw";
    ChildProcess child(program,
                       run.environment({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture, "SDL_DISKAUDIODELAY"}),
                       run.log);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(run.answerYes());
    auto window = run.x.waitForWindow("ZR0113", 10s);
    ASSERT_TRUE(window);
    // The program plays for about three seconds before Escape, and the checks below need at least
    // two seconds of the tune.
    std::this_thread::sleep_for(3s);
    sendKey(window->id, "Escape");
    ASSERT_EQ(child.waitForExit(5s), std::optional<int>(0)) << readText(run.log);
    EXPECT_TRUE(std::filesystem::exists(run.home + "/config.txt")) << "the library was not shut down";

    // The program has exited by now, so the capture is complete.
    const Frames captured = framesOf(readText(capture));
    const std::string reference = run.dir / "reference.wav";
    // The rendering is one second longer than the capture, rounded down to whole seconds, so it
    // covers every captured frame. For example, 150000 frames give 150000 / 44100 + 1 = 4 s. Its
    // output goes to render.log, which is shown if the render fails.
    const std::string render = "SC68_HOME=" + run.home + " " + renderTool + " " + tunePath + " -s " +
                               std::to_string(captured.size() / 44100 + 1) + " -o " + reference + " > " +
                               run.dir / "render.log";
    ASSERT_EQ(std::system(render.c_str()), 0) << readText(run.dir / "render.log");
    const Frames tune = wavFrames(reference);
    // The reference must hold more than one second of the tune.
    ASSERT_GT(tune.size(), 44100u);

    // Silence while the device waits for the window, then the tune from its
    // first frame, then silence after the stop.
    const size_t tuneStart = leadingSilence(captured) - leadingSilence(tune);
    // Trailing zero frames are cut, but never past the tune's start.
    size_t end = captured.size();
    while (end > tuneStart && captured[end - 1] == 0)
        --end;
    const size_t played = end - tuneStart;
    std::printf("captured %zu frames: %.3f s of silence, then %.3f s of the tune\n", captured.size(),
                tuneStart / 44100.0, played / 44100.0);
    ASSERT_GE(played, 2u * 44100) << "less than two seconds of the tune were captured";
    // If more frames were captured than the reference has, the comparison below would read past
    // the end of the reference.
    ASSERT_LE(played, tune.size());
    // The ASSERT stops at the first frame that differs, so only one mismatch is ever reported.
    for (size_t frame = 0; frame < played; ++frame)
        ASSERT_EQ(captured[tuneStart + frame], tune[frame])
            << "first difference at frame " << frame << " of the tune (" << played << " captured)";
}

TEST(ProgramSound, WithoutASoundDeviceTwoErrorBoxesThenASilentIntro)
{
    ProgramRun run;
    ASSERT_TRUE(run.x.connected());
    // SDL cannot open this driver, so the program has no sound device.
    ChildProcess child(program, run.environment({"SDL_AUDIODRIVER=no-such-driver"}), run.log);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(run.answerYes());
    for (int box = 1; box <= 2; ++box) {
        auto error = run.x.waitForWindow("Error", 10s);
        ASSERT_TRUE(error) << "error box " << box << " did not appear";
        EXPECT_EQ(error->name, "Error");
        sendKey(error->id, "Return");
        // Waiting for the box to close before looking for the next one keeps the first box from
        // being counted twice.
        ASSERT_TRUE(run.x.waitForWindowClosed(error->id, 5s)) << "error box " << box << " stayed";
    }
    auto window = run.x.waitForWindow("ZR0113", 10s);
    ASSERT_TRUE(window) << readText(run.log);
    // With both boxes answered, one more second is watched to make sure no third box comes.
    EXPECT_FALSE(run.x.waitForWindow("Error", 1s)) << "a third error box";
    sendKey(window->id, "Escape");
    EXPECT_EQ(child.waitForExit(5s), std::optional<int>(0)) << readText(run.log);
}

TEST(ProgramSound, ATuneThatDoesNotLoadEndsTheProgramBeforeAnyWindow)
{
    ProgramRun run;
    ASSERT_TRUE(run.x.connected());
    ChildProcess child(brokenTuneProgram, run.environment({"SDL_AUDIODRIVER=dummy"}), run.log);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(run.answerYes());
    // The pause is timed from the moment Yes is sent.
    const auto answered = std::chrono::steady_clock::now();
    // Watched for the whole pause and a little beyond.
    EXPECT_FALSE(run.x.waitForWindow("ZR0113", 3500ms)) << "a window was opened";
    // A tune that fails to load ends the program with status 255.
    EXPECT_EQ(child.waitForExit(5s), std::optional<int>(255));
    // Anything under 2.9 s means the roughly three-second pause ended early.
    EXPECT_GE(std::chrono::steady_clock::now() - answered, 2900ms) << "the pause was cut short";
    // The log must hold exactly this one line, with no other output.
    EXPECT_EQ(readText(run.log), "Error loading song...\n");
}

TEST(ProgramSound, AKeyOnTheConsoleCutsThePauseShort)
{
    ProgramRun run;
    ASSERT_TRUE(run.x.connected());
    int terminal = -1, console = -1;
    // `terminal` is the controlling side of the pseudo-terminal. The child is given the name of
    // the other side, `console`.
    ASSERT_EQ(openpty(&terminal, &console, nullptr, nullptr, nullptr), 0);
    ChildProcess child(brokenTuneProgram, run.environment({"SDL_AUDIODRIVER=dummy"}), run.log, ttyname(console));
    // The test keeps only the terminal side; the child was handed the console by its name.
    close(console);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(run.answerYes());
    // Polls the log for up to 200 × 10 ms = 2 s, until the program reports the failed load.
    for (int i = 0; i < 200 && readText(run.log).empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(readText(run.log), "Error loading song...\n");
    std::this_thread::sleep_for(200ms);  // the pause has begun
    // A byte written to the terminal side can be read on the child's console, which counts as a
    // key press.
    ASSERT_EQ(write(terminal, "x", 1), 1);
    // The key is looked for every 50 ms; the whole pause would take 3 s.
    EXPECT_EQ(child.waitForExit(1500ms), std::optional<int>(255));
    // The terminal side is closed only after the child has exited.
    close(terminal);
}
