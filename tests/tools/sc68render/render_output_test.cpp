// sc68render's output: standard output for pipes, every track into numbered
// files, lengths a WAV file cannot hold refused up front, write failures
// told with their reason, and a file that is complete or not there at all.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tools/support/test_files.h"
#include "tools/support/tool_process.h"

extern const unsigned char stSampleReplay[];
extern const unsigned int stSampleReplaySize;

using namespace tooltest;
using sc68test::readFile;
using sc68test::TempDir;
using sc68test::writeFile;

namespace {

std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
    return value;
}

// The names in a directory.
std::vector<std::string> listing(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// sc68render through a pipe, as `sc68render ... | consumer` sees it.
std::string renderIntoPipe(const std::string& arguments, const TempDir& dir)
{
    const std::string command = "SC68_HOME='" + dir.str() + "' '" + toolPath("sc68render") + "' " + arguments + " 2>'" +
                                (dir / "pipe.err") + "'";
    std::string bytes;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return bytes;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        bytes.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << readFile(dir / "pipe.err");
    return bytes;
}

class RenderOutput : public ::testing::Test {
protected:
    TempDir dir;
    // Track 1 lasts 60 passes (1.2 s), track 2 has no length of its own.
    std::string input = writeSc68(dir / "in.sc68", {squareTrack(0, 400, 60), squareTrack(1, 300)});
};

TEST_F(RenderOutput, StandardOutputTakesTheSameWavAsAFileAndTheLinesGoToStandardError)
{
    ToolRun file = runTool("sc68render", {input, "-s", "5", "-o", dir / "file.wav"});
    ASSERT_EQ(file.status, 0) << file.err;
    const std::string written = readFile(dir / "file.wav");
    ASSERT_EQ(written.size(), 44u + 60 * 882 * 4);  // the track's own end comes before 5 s

    // Through a pipe the header cannot be rewritten: it says the track's length up front.
    const std::string piped = renderIntoPipe("'" + input + "' -s 5 -o -", dir);
    EXPECT_EQ(piped, written);
    const std::string lines = readFile(dir / "pipe.err");
    EXPECT_EQ(lines.rfind("track 1/2: test disk", 0), 0u) << lines;
    EXPECT_NE(lines.find("\nrendered 1.20 s of audio"), std::string::npos) << lines;

    // Redirected into a file, standard output can seek: the header is set at the end.
    ToolRun redirected = runTool("sc68render", {input, "-s", "0.5", "-o", "-"});
    ASSERT_EQ(redirected.status, 0) << redirected.err;
    ASSERT_EQ(redirected.out.size(), 44u + 22050 * 4);
    EXPECT_EQ(le32(redirected.out, 40), 22050u * 4);
    EXPECT_EQ(redirected.out.substr(44), written.substr(44, 22050 * 4));
}

TEST_F(RenderOutput, AllRendersEachTrackIntoItsNumberedFile)
{
    ToolRun all = runTool("sc68render", {input, "--all", "-s", "1", "-o", dir / "out.wav"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("track 2/2: test disk - ???, 50 Hz replay, 44100 Hz output -> " + (dir / "out-02.wav")),
              std::string::npos)
        << all.out;
    for (int track : {1, 2}) {
        SCOPED_TRACE(track);
        const std::string one = dir / ("one-" + std::to_string(track) + ".wav");
        ASSERT_EQ(runTool("sc68render", {input, "-t", std::to_string(track), "-s", "1", "-o", one}).status, 0);
        const std::string numbered = readFile(dir / ("out-0" + std::to_string(track) + ".wav"));
        EXPECT_EQ(numbered, readFile(one));
        EXPECT_GT(numbered.size(), 44u + 44100);
    }
    ASSERT_EQ(runTool("sc68render", {input, "--all", "-s", "0.1", "-o", dir / "noextension"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "noextension-01"));
    EXPECT_TRUE(std::filesystem::exists(dir / "noextension-02"));
}

// An Atari track whose sound hangs on the MFP's clock phase (the YM's volume
// written from timer A, st_sample.s): --all gives track 2, after track 1's
// odd length, the bytes -t 2 gives it.
TEST_F(RenderOutput, AllGivesAnAtariTrackTheBytesItHasAlone)
{
    const sc68test::TestMusic sample = sc68test::replayMusic(stSampleReplay, stSampleReplaySize, 0, 1);
    const std::string atari = writeSc68(dir / "atari.sc68", {sc68test::withFrames(sample, 37), sample});
    ASSERT_EQ(runTool("sc68render", {atari, "--all", "-s", "1", "-o", dir / "all.wav"}).status, 0);
    ASSERT_EQ(runTool("sc68render", {atari, "-t", "2", "-s", "1", "-o", dir / "two.wav"}).status, 0);
    EXPECT_TRUE(readFile(dir / "all-02.wav") == readFile(dir / "two.wav"));
}

TEST_F(RenderOutput, LengthsAWavFileCannotHoldAreRefusedUpFront)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"-s", "86400"}, "-s 86400: at 44100 Hz a WAV file holds at most 24347 s (4 GiB)"},
        {{"-s", "24348"}, "-s 24348: at 44100 Hz a WAV file holds at most 24347 s"},
        {{"-r", "192000", "-s", "5593"}, "at 192000 Hz a WAV file holds at most 5592 s"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{input, "-o", dir / "long.wav"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.arguments[1]);
        const auto start = std::chrono::steady_clock::now();
        ToolRun run = runTool("sc68render", arguments, {}, std::chrono::seconds(30));
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(listing(dir.str()), std::vector<std::string>{"in.sc68"});
    }
}

TEST_F(RenderOutput, AWriteThatFailsStopsTheRunWithItsReason)
{
    ToolRun full = runTool("sc68render", {input, "-s", "60", "-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("sc68render: /dev/full: cannot write: No space left on device"), std::string::npos)
        << full.err;
    EXPECT_EQ(full.out.find("rendered"), std::string::npos) << "it went on rendering: " << full.out;

    ToolRun nowhere = runTool("sc68render", {input, "-s", "1", "-o", "/nonexistent/out.wav"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("/nonexistent/out.wav: cannot create: No such file or directory"), std::string::npos)
        << nowhere.err;

    ToolRun directory = runTool("sc68render", {input, "-s", "1", "-o", dir.str()});
    EXPECT_EQ(directory.status, 1);
    EXPECT_NE(directory.err.find("cannot create: Is a directory"), std::string::npos) << directory.err;
}

TEST_F(RenderOutput, AFailedRunLeavesAnExistingFileAsItWasAndNothingElse)
{
    TestMusic external = squareTrack(0, 400, 60);
    external.replay = "no_such_replay";  // loads, but its track cannot start
    const std::string broken = writeSc68(dir / "broken.sc68", {external});
    const std::string target = dir / "kept.wav";
    writeFile(target, "precious");
    ::chmod(target.c_str(), 0640);

    ToolRun failed = runTool("sc68render", {broken, "-s", "1", "-o", target});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("broken.sc68: track 1 cannot be played: replay [no_such_replay] not available"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(readFile(target), "precious");
    EXPECT_EQ(listing(dir.str()), (std::vector<std::string>{"broken.sc68", "in.sc68", "kept.wav"}));

    // A track followed by one that cannot start plays to its own end.
    const std::string mixed = writeSc68(dir / "mixed.sc68", {squareTrack(0, 400, 60), external});
    ToolRun first = runTool("sc68render", {mixed, "-t", "1", "-o", dir / "first.wav"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(readFile(dir / "first.wav").size(), 44u + 60 * 882 * 4);
    std::filesystem::remove(dir / "mixed.sc68");
    std::filesystem::remove(dir / "first.wav");

    // A run that succeeds replaces the file, keeping its permissions.
    ASSERT_EQ(runTool("sc68render", {input, "-s", "0.5", "-o", target}).status, 0);
    EXPECT_EQ(readFile(target).size(), 44u + 22050 * 4);
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(listing(dir.str()), (std::vector<std::string>{"broken.sc68", "in.sc68", "kept.wav"}));
}

TEST_F(RenderOutput, AnOutputThatIsTheInputIsRefused)
{
    const std::string before = readFile(input);
    std::filesystem::create_symlink(input, dir / "link.sc68");
    const std::string numberedInput = writeSc68(dir / "tune-02.sc68",
                                                {squareTrack(0, 400, 60), squareTrack(1, 300, 60)});
    struct Case {
        std::vector<std::string> arguments;
        std::string named;  // the output the message names
    };
    const Case cases[] = {
        {{input, "-s", "1", "-o", input}, input},
        {{input, "-s", "1", "-o", dir / "./in.sc68"}, dir / "./in.sc68"},
        {{input, "-s", "1", "-o", dir / "link.sc68"}, dir / "link.sc68"},  // a link to the input
        {{dir / "link.sc68", "-s", "1", "-o", input}, input},              // the input through a link
        {{numberedInput, "--all", "-s", "1", "-o", dir / "tune.sc68"}, dir / "tune-02.sc68"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " -o " + c.arguments.back());
        ToolRun run = runTool("sc68render", c.arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("sc68render: " + c.named + " is the input file"), std::string::npos) << run.err;
        EXPECT_EQ(readFile(input), before);
        EXPECT_EQ(listing(dir.str()), (std::vector<std::string>{"in.sc68", "link.sc68", "tune-02.sc68"}));
    }
}

// sc68render started on a render that lasts minutes; ended by `signal` once
// its temporary file is there. The status, as a shell would tell it.
int renderEndedBy(int signal, const TempDir& dir, const std::string& input)
{
    const std::string home = dir / "home";
    std::filesystem::create_directory(home);
    writeFile(home + "/config.txt", "default_time=86400\n");
    const std::string program = toolPath("sc68render"), output = dir / "out.wav";
    const pid_t child = ::fork();
    if (child == 0) {
        // The child starts with every signal at its default and none blocked,
        // whatever the test runner set, and writes no core file.
        for (int each = 1; each < NSIG; ++each)
            ::signal(each, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setenv("SC68_HOME", home.c_str(), 1);
        ::freopen("/dev/null", "w", stdout);
        ::execl(program.c_str(), program.c_str(), input.c_str(), "-t", "2", "-s", "20000", "-o", output.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool begun = false;
    for (int wait = 0; wait < 2000 && !begun; ++wait) {
        for (const std::string& name : listing(dir.str()))
            begun = begun || name.rfind("out.wav.", 0) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(begun) << "no temporary file appeared";
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST_F(RenderOutput, EveryTerminatingSignalRemovesTheTemporaryFile)
{
    const int signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                           SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP, SIGSEGV, SIGRTMIN};
    for (int signal : signals) {
        SCOPED_TRACE(std::string(::strsignal(signal)) + " (" + std::to_string(signal) + ")");
        EXPECT_EQ(renderEndedBy(signal, dir, input), 128 + signal);
        EXPECT_EQ(listing(dir.str()), (std::vector<std::string>{"home", "in.sc68"}));
    }
}

TEST(RenderSndh, EachRealFileRendersAMinuteWithoutAFault)
{
    // Through sc68render as a user would: a minute of each, status 0, no
    // warning (no replay fault, no pass cut off by its budget), a WAV file of
    // exactly a minute.
    TempDir dir;
    for (const char* leaf : {"Bla.sndh", "Lap_27.sndh", "Sad.sndh", "Yaa_Taaru.sndh"}) {
        SCOPED_TRACE(leaf);
        const std::string out = dir / "out.wav";
        ToolRun run = runTool("sc68render",
                              {std::string(ZR_SOURCE_DIR "/tests/data/sndh/") + leaf, "-s", "60", "-o", out});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        EXPECT_EQ(readFile(out).size(), 44u + 60u * 44100 * 4);
    }
}

}  // namespace
