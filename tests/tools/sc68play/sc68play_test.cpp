// sc68play as its users meet it: what it plays (captured by SDL's disk
// driver) against what sc68render renders, and its status line and keys on
// a pseudo-terminal, which it leaves as it found it however the run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tools/support/test_files.h"
#include "tools/support/tool_process.h"

using namespace tooltest;
using sc68test::readFile;
using sc68test::TempDir;

namespace {

// Each wait below gives up after this long; a run that passes never uses it up.
constexpr auto patience = std::chrono::seconds(20);  // for what must happen; never reached when all is well

// Counts the bytes of the all-zero 4-byte frames (16-bit stereo) at the start. For example, eight
// zero bytes then a 1 give 8. A trailing partial frame is never counted, so the result is always a
// multiple of 4.
std::size_t leadingSilence(const std::string& bytes)
{
    std::size_t at = 0;
    while (at + 4 <= bytes.size() && bytes.compare(at, 4, std::string(4, '\0')) == 0)
        at += 4;
    return at;
}

TEST(Sc68Play, PlaysWhatSc68RenderRendersTrackAfterTrackAndFileAfterFile)
{
    TempDir dir;
    // 1.2 s (cut to 1 s), 0.5 s, then a second file's track without a length (cut to 1 s).
    const std::string first = writeSc68(dir / "first.sc68", {squareTrack(0, 400, 60), squareTrack(1, 300, 25)});
    const std::string second = writeSc68(dir / "second.sc68", {squareTrack(2, 500)});
    const std::string capture = dir / "capture.raw";
    // The missing file sits between two that load, so the run has to go on past a failing file.
    // `-s 1` cuts every track to at most one second.
    ToolRun play = runTool("sc68play", {"-s", "1", first, dir / "missing.sc68", second},
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture, "SDL_DISKAUDIODELAY"});
    // Status 1 even though both other files played.
    EXPECT_EQ(play.status, 1);  // one file did not load
    EXPECT_NE(play.err.find("sc68play: cannot open " + (dir / "missing.sc68") + ": No such file or directory\n"),
              std::string::npos)
        << play.err;
    // The printed length is the one after the cut, in whole seconds rounded down: 1.0 s, 0.5 s and
    // 1.0 s show as 0:01, 0:00 and 0:01.
    EXPECT_EQ(play.out, first + ": track 1/2: test disk - ??? (0:01, 50 Hz, Amiga (Paula))\n" + first +
                            ": track 2/2: test disk - ??? (0:00, 50 Hz, Amiga (Paula))\n" + second +
                            ": track 1/1: test disk - ??? (0:01, 50 Hz, Amiga (Paula))\n");

    std::string expected;
    // Each track is rendered alone with the same cut. The WAV name takes the bytes gathered so far
    // (0, 176400, ...), which keeps every name distinct.
    for (auto [path, track] : {std::pair{first, 1}, std::pair{first, 2}, std::pair{second, 1}}) {
        const std::string wav = dir / ("track" + std::to_string(expected.size()) + ".wav");
        ASSERT_EQ(runTool("sc68render", {path, "-t", std::to_string(track), "-s", "1", "-o", wav}).status, 0);
        expected += wavData(readFile(wav));
    }
    // 1 s + 25 passes of 882 frames (44100 / 50 Hz) + 1 s = 110250 frames, at 4 bytes each.
    ASSERT_EQ(expected.size(), (44100u + 25 * 882 + 44100) * 4);

    // Silence while the device starts, the three tracks back to back, then silence.
    const std::string captured = readFile(capture);
    // The capture starts with the device's own silence plus whatever silence the render itself
    // begins with. Taking away the render's share leaves the offset where the rendered bytes begin
    // in the capture.
    const std::size_t start = leadingSilence(captured) - leadingSilence(expected);
    ASSERT_LE(start + expected.size(), captured.size());
    EXPECT_TRUE(captured.compare(start, expected.size(), expected) == 0) << "the played frames differ";
    // After the last track only whole zero frames remain: the silence counted in the tail equals
    // the tail's full size.
    EXPECT_EQ(leadingSilence(captured.substr(start + expected.size())), captured.size() - start - expected.size());
}

// An Atari track after another plays as it does alone: its timers count
// from its own start, not from the first file's.
TEST(Sc68Play, PlaysAnSndhFileAfterAnotherAsSc68RenderRendersIt)
{
    TempDir dir;
    const std::string first = ZR_SOURCE_DIR "/tests/data/sndh/Sad.sndh";
    const std::string second = ZR_SOURCE_DIR "/tests/data/sndh/Yaa_Taaru.sndh";
    const std::string capture = dir / "capture.raw";
    ToolRun play = runTool("sc68play", {"-s", "1", first, second},
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture, "SDL_DISKAUDIODELAY"});
    EXPECT_EQ(play.status, 0) << play.err;
    std::string expected;
    for (const std::string& path : {first, second}) {
        const std::string wav = dir / ("track" + std::to_string(expected.size()) + ".wav");
        // Without `-t`, as the player is given the files.
        ASSERT_EQ(runTool("sc68render", {path, "-s", "1", "-o", wav}).status, 0);
        expected += wavData(readFile(wav));
    }
    // Two files, each cut to 1 s: 2 × 44100 frames × 4 bytes.
    ASSERT_EQ(expected.size(), 2 * 44100u * 4);
    const std::string captured = readFile(capture);
    const std::size_t start = leadingSilence(captured) - leadingSilence(expected);
    ASSERT_LE(start + expected.size(), captured.size());
    EXPECT_TRUE(captured.compare(start, expected.size(), expected) == 0) << "the played frames differ";
}

TEST(Sc68Play, DevicesAreListedAndChosenByNameOrNumber)
{
    TempDir dir;
    const std::string music = writeSc68(dir / "one.sc68", {squareTrack(0, 400, 5)});
    const std::vector<std::string> dummy = {"SDL_AUDIODRIVER=dummy"};
    ToolRun list = runTool("sc68play", {"--list-devices"}, dummy);
    ASSERT_EQ(list.status, 0) << list.err;
    // The list must begin with device 0.
    ASSERT_EQ(list.out.rfind("0: ", 0), 0u) << list.out;
    // The device name lies between "0: " and the first line end.
    const std::string name = list.out.substr(3, list.out.find('\n') - 3);
    // Choosing the same device by name and by number must both play.
    for (const std::string& device : {name, std::string("0")}) {
        ToolRun play = runTool("sc68play", {"--device", device, music}, dummy);
        EXPECT_EQ(play.status, 0) << device << ": " << play.err;
    }
    ToolRun unknown = runTool("sc68play", {"--device", "no such device", music}, dummy);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("sc68play: no sound device 'no such device' (--list-devices lists them)"),
              std::string::npos)
        << unknown.err;

    // With a driver that does not exist, playing and listing both end with status 1.
    ToolRun noSound = runTool("sc68play", {music}, {"SDL_AUDIODRIVER=no-such-driver"});
    EXPECT_EQ(noSound.status, 1);
    EXPECT_NE(noSound.err.find("sc68play: no sound: no audio driver"), std::string::npos) << noSound.err;
    EXPECT_EQ(runTool("sc68play", {"--list-devices"}, {"SDL_AUDIODRIVER=no-such-driver"}).status, 1);
}

// sc68play on a pseudo-terminal of 120 columns: what it writes, keys typed.
class TerminalRun {
public:
    // Opens a 24×120 pseudo-terminal and records the slave's modes before anything runs. It then
    // forks a child that takes the slave as its controlling terminal and standard streams, with
    // its own SC68_HOME and the dummy sound driver. If openpty fails, child_ stays -1 and
    // started() reports false.
    TerminalRun(const std::vector<std::string>& arguments, const std::string& home)
    {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = 120;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            return;
        ::tcgetattr(slave_, &before_);
        std::vector<std::string> argv{toolPath("sc68play")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        child_ = ::fork();
        // This branch runs in the child only. Status 127 means execv failed.
        if (child_ == 0) {
            ::close(master_);
            ::login_tty(slave_);
            ::setenv("SC68_HOME", home.c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            // These point into the child's copy of argv, which lives until execv replaces the
            // process.
            std::vector<char*> pointers;
            for (std::string& argument : argv)
                pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
    }

    // A child whose status waitForExit has not collected is killed and reaped here, so nothing
    // outlives the test. Both ends of the terminal are closed.
    ~TerminalRun()
    {
        if (child_ > 0 && !status_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }

    bool started() const { return child_ > 0; }

    // Waits until what it wrote since the last keys holds `text`.
    bool waitFor(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (output_.find(text, mark_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            readSome(50);
        }
        return true;
    }

    void type(const std::string& keys)
    {
        // The mark is set before writing, so any output the keys cause falls after it.
        mark_ = output_.size();
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    void signal(int number) { ::kill(child_, number); }

    // Checks for exit without blocking and keeps reading the terminal in between, so the child's
    // output keeps flowing while it shuts down. A last readSome(0) gathers what it wrote before it
    // ended. Like a shell, a death by signal becomes 128 + its number, for example SIGTERM gives
    // 143. It returns nullopt once the patience runs out, and the destructor then kills the child.
    std::optional<int> waitForExit()
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        while (::waitpid(child_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            readSome(20);
        }
        readSome(0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

    // The terminal's modes now against before the run.
    bool restored()
    {
        struct termios now {};
        ::tcgetattr(slave_, &now);
        return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
               now.c_cc[VMIN] == before_.c_cc[VMIN] && now.c_cc[VTIME] == before_.c_cc[VTIME];
    }

    const std::string& output() const { return output_; }

private:
    // Waits up to `milliseconds` for the first chunk, then drains the rest with no wait. It stops
    // when nothing is ready or a read fails or returns nothing.
    void readSome(int milliseconds)
    {
        struct pollfd input {
            master_, POLLIN, 0
        };
        while (::poll(&input, 1, milliseconds) > 0 && (input.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0)
                return;
            output_.append(buffer, std::size_t(got));
            milliseconds = 0;
        }
    }

    // Both descriptors are -1 until openpty succeeds. child_ holds the forked pid, mark_ is the
    // output size at the last type(), and status_ is set once waitForExit has collected the child.
    int master_ = -1, slave_ = -1;
    pid_t child_ = -1;
    struct termios before_ {};
    std::string output_;
    std::size_t mark_ = 0;
    std::optional<int> status_;
};

TEST(Sc68PlayTerminal, KeysSteerTheRunAndEveryWayOutRestoresTheTerminal)
{
    TempDir dir;
    // Tracks without a length play three minutes: long enough to steer.
    const std::string three = writeSc68(dir / "three.sc68",
                                        {squareTrack(0, 400), squareTrack(1, 300), squareTrack(2, 200)});
    const std::string other = writeSc68(dir / "other.sc68", {squareTrack(0, 500)}, "Other disk");
    struct Step {
        std::string awaited;  // in the output, before the keys are typed
        // An empty `keys` means that step sends `signal` to the child instead of typing.
        std::string keys;     // "": the signal instead
        int signal = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int status;
        // Whether the output must end with its only line end.
        bool finishesTheLine = true;  // an abort leaves it as it is
    };
    // "\x1b[C" is the right-arrow sequence, a lone "\x1b" is Escape, and "\x03" is Ctrl+C. Ctrl+C
    // is expected to end with the status of a SIGINT death.
    const Case cases[] = {
        {"n skips to the next track, q quits", {{"track 1/3", "n"}, {"track 2/3", "q"}}, 0},
        {"p goes back a track", {{"track 1/3", "n"}, {"track 2/3", "p"}, {"track 1/3", "q"}}, 0},
        {"the right arrow goes to the next file, Escape quits",
         {{"[1/2] three.sc68", "\x1b[C"}, {"[2/2] other.sc68  track 1/1  Other disk", "\x1b"}},
         0},
        {"space pauses", {{"track 1/3", " "}, {"paused", "q"}}, 0},
        {"Ctrl+C ends the run", {{"track 1/3", "\x03"}}, 128 + SIGINT},
        {"a signal ends the run", {{"track 1/3", "", SIGTERM}}, 128 + SIGTERM},
        {"an abort goes on as it would", {{"track 1/3", "", SIGABRT}}, 128 + SIGABRT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh player over both files, with dir/home as SC68_HOME.
        TerminalRun run({three, other}, dir / "home");
        ASSERT_TRUE(run.started());
        for (const Step& step : c.steps) {
            ASSERT_TRUE(run.waitFor(step.awaited)) << "no \"" << step.awaited << "\" in: " << run.output();
            if (step.keys.empty())
                run.signal(step.signal);
            else
                run.type(step.keys);
        }
        EXPECT_EQ(run.waitForExit(), std::optional<int>(c.status)) << run.output();
        EXPECT_TRUE(run.restored());
        // One status line redrawn in place, left behind with a line end.
        const std::string& output = run.output();
        // The output has to start with the status line, so nothing is printed before it.
        EXPECT_EQ(output.rfind("\r[1/2] three.sc68  track 1/3", 0), 0u) << output;
        // The status line is redrawn with \r only. The one '\n' is the last byte, and after an
        // abort there is none at all.
        EXPECT_EQ(output.find('\n'), c.finishesTheLine ? output.size() - 1 : std::string::npos) << output;
    }
}

// Every signal that would end the process leaves the terminal as it was
// and ends the run with 128 + its number.
TEST(Sc68PlayTerminal, EverySignalThatEndsTheRunRestoresTheTerminal)
{
    TempDir dir;
    const std::string music = writeSc68(dir / "three.sc68", {squareTrack(0, 400), squareTrack(1, 300)});
    // By default on Linux each of these signals ends the process.
    const int signals[] = {SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                           SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP, SIGPWR,  SIGIO};
    for (int number : signals) {
        SCOPED_TRACE(::strsignal(number));
        TerminalRun run({music}, dir / "home");
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("track 1/2")) << run.output();
        run.signal(number);
        EXPECT_EQ(run.waitForExit(), std::optional<int>(128 + number)) << run.output();
        EXPECT_TRUE(run.restored());
    }
}

// The keys beyond moving between tracks: ? lists them, . and , seek, r
// repeats, + and - change the gain; the status line shows each.
TEST(Sc68PlayTerminal, KeysSeekRepeatChangeTheGainAndListThemselves)
{
    TempDir dir;
    const std::string music = writeSc68(dir / "long.sc68", {squareTrack(0, 400), squareTrack(1, 300)});
    // Starting at one minute leaves room to seek back.
    TerminalRun run({"--start", "1:00", music}, dir / "home");
    ASSERT_TRUE(run.started());
    struct Step {
        std::string awaited;
        std::string keys;
    };
    // Seeks go faster than the music: 25 s forward would take longer than
    // the patience, and back is never reached by playing.
    const Step steps[] = {
        {"track 1/2", ""},      {"  1:00 / ", ","}, {"  0:55 / ", "....."},
        {"  1:2", "r"},         {" repeat", "++"},  {" repeat +2 dB", "-----"},
        {" repeat -3 dB", "r"}, {"-3 dB", "?"},     {"q, Escape     quit", "q"},
    };
    // A step with no keys only waits.
    for (const Step& step : steps) {
        ASSERT_TRUE(run.waitFor(step.awaited)) << "no \"" << step.awaited << "\" in: " << run.output();
        if (!step.keys.empty())
            run.type(step.keys);
    }
    EXPECT_EQ(run.waitForExit(), std::optional<int>(0)) << run.output();
    EXPECT_TRUE(run.restored());
    const std::string& output = run.output();
    // The terminal turns each line end into \r\n.
    const std::size_t help = output.find("\rKeys on a terminal:\r\n");
    ASSERT_NE(help, std::string::npos) << output;
    for (const char* key : {"  . ,           forward, back 5 seconds\r\n", "  r             repeat the track",
                            "  + -           gain up, down 1 dB", "  ?             these keys\r\n"})
        EXPECT_NE(output.find(key, help), std::string::npos) << key;
    // After the last r, no repeat mark any more.
    const std::size_t lastR = output.rfind(" repeat -3 dB");
    ASSERT_NE(lastR, std::string::npos);
    EXPECT_TRUE(std::regex_search(output.substr(lastR + 13), std::regex("[^t] -3 dB"))) << output.substr(lastR);
}

// The sound with a gain: each sample scaled, saturating; at 0 dB bit for
// bit what sc68render renders.
TEST(Sc68Play, TheGainScalesEverySample)
{
    TempDir dir;
    const std::string music = writeSc68(dir / "one.sc68", {squareTrack(0, 400, 25)});
    const std::string wav = dir / "track.wav";
    ASSERT_EQ(runTool("sc68render", {music, "-o", wav}).status, 0);
    const std::string reference = wavData(readFile(wav));
    // Three gains: none, a cut, and one loud enough to saturate.
    for (const char* decibels : {"0", "-6", "+12"}) {
        SCOPED_TRACE(decibels);
        const std::string capture = dir / (std::string("capture") + decibels + ".raw");
        ToolRun play = runTool("sc68play", {"--gain", decibels, music},
                               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture, "SDL_DISKAUDIODELAY=0"});
        ASSERT_EQ(play.status, 0) << play.err;
        const std::string captured = readFile(capture);
        const std::size_t start = leadingSilence(captured) - leadingSilence(reference);
        ASSERT_LE(start + reference.size(), captured.size());
        // The gain in decibels becomes a factor of 10^(dB/20): -6 gives about 0.501 and +12 about
        // 3.98.
        const double factor = std::pow(10.0, std::atof(decibels) / 20);
        std::size_t differing = 0;
        // Walks the samples as 2-byte pairs. Each one must equal the reference sample times the
        // factor, rounded and clamped to the 16-bit range.
        for (std::size_t at = 0; at + 1 < reference.size(); at += 2) {
            const auto sample = [](const std::string& bytes, std::size_t at) {
                // Little-endian: the low byte, then the high byte shifted up, read as a signed
                // 16-bit value.
                return std::int16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
            };
            const long expected = std::clamp<long>(std::lround(sample(reference, at) * factor), -32768, 32767);
            differing += sample(captured, start + at) != expected;
        }
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace
