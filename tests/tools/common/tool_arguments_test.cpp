// Every tool's command line: --help and --version on standard output with
// status 0, a wrong command line on standard error with the usage and status
// 2, a file that cannot be read with the reason and status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sc68/support/temp_dir.h"
#include "tools/support/tool_process.h"

using namespace tooltest;

namespace {

const std::vector<std::string> tools = {
    "sc68info",       "sc68render",      "sc68play", "sc68dump",      "sndh-bench",
    "m68k-bench",     "m68k-singlestep", "tunegen",  "threads-bench",
#ifdef ZR_SC68_BENCH
    "sc68-bench",
#endif
#ifdef ZR_INTRO_TOOLS
    "zr-frame-bench", "zr0113-capture",
#endif
};

TEST(ToolArguments, HelpVersionAndUnknownOptionsAreTheSameForEveryTool)
{
    for (const std::string& tool : tools) {
        SCOPED_TRACE(tool);
        for (const char* help : {"--help", "-h"}) {
            ToolRun run = runTool(tool, {help});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out.rfind("usage: " + tool + " ", 0), 0u) << run.out;
            EXPECT_NE(run.out.find("--version"), std::string::npos);
            EXPECT_EQ(run.err, "");
        }
        ToolRun version = runTool(tool, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, tool + " (ZR0113) 2.0.0\n");
        EXPECT_EQ(version.err, "");

        ToolRun unknown = runTool(tool, {"--bogus", "x"});
        EXPECT_EQ(unknown.status, 2);
        EXPECT_EQ(unknown.out, "");
        EXPECT_EQ(unknown.err.rfind(tool + ": unknown option --bogus\nusage: " + tool + " ", 0), 0u) << unknown.err;
        EXPECT_EQ(runTool(tool, {"--version=2"}).status, 2);
    }
}

struct Case {
    std::string tool;
    std::vector<std::string> arguments;
    int status;
    std::string message;  // what standard error holds
};

const std::vector<std::string> dummySound = {"SDL_AUDIODRIVER=dummy"};

TEST(ToolArguments, WrongCommandLinesSayWhatIsWrongAndFilesThatCannotBeReadWhy)
{
    const std::string missing = "/nonexistent/missing.sc68";
    const Case cases[] = {
        {"sc68info", {}, 2, "sc68info: no file\nusage:"},
        {"sc68info", {"--json=yes", missing}, 2, "--json takes no value"},
        {"sc68info", {missing}, 1, "sc68info: cannot open /nonexistent/missing.sc68: No such file or directory\n"},
        {"sc68info",
         {"--verbose", missing},
         1,
         "cannot open /nonexistent/missing.sc68: No such file or directory "
         "(SC68file_load(/nonexistent/missing.sc68) : Failed (open failure))"},

        {"sc68render",
         {missing},
         1,
         "sc68render: cannot open /nonexistent/missing.sc68: No such file"},  // output named after it
        {"sc68render", {"-o", "x.wav"}, 2, "no input file"},
        {"sc68render", {"a.sc68", "b.sc68", "-o", "x.wav"}, 2, "one input file at a time"},
        {"sc68render", {missing, "-o", "x.wav", "-t"}, 2, "-t needs a value (N)"},
        {"sc68render", {missing, "-o", "x.wav", "-t", "0"}, 2, "-t: '0' is not a track number (1 to 99)"},
        {"sc68render", {missing, "-o", "x.wav", "--track=100"}, 2, "--track: '100' is not a track number"},
        {"sc68render", {missing, "-o", "x.wav", "-tx"}, 2, "-t: 'x' is not a track number"},
        {"sc68render", {missing, "-o", "x.wav", "-t", "+3"}, 2, "-t: '+3' is not"},
        {"sc68render", {missing, "-o", "x.wav", "-s", "0"}, 2, "-s: '0' is not a length in seconds"},
        {"sc68render", {missing, "-o", "x.wav", "-s", "-1"}, 2, "-s: '-1' is not a length"},
        {"sc68render", {missing, "-o", "x.wav", "-s", "1e3"}, 2, "-s: '1e3' is not a length"},
        {"sc68render", {missing, "-o", "x.wav", "-s", "nan"}, 2, "-s: 'nan' is not a length"},
        {"sc68render", {missing, "-o", "x.wav", "-s", "86401"}, 2, "-s: '86401' is not a length"},
        {"sc68render", {missing, "-o", "x.wav", "-s", "1:60"}, 2, "-s: '1:60' is not a length"},
        {"sc68render", {missing, "-o", "x.wav", "-s", "1.5:00"}, 2, "-s: '1.5:00' is not a length"},
        {"sc68render", {missing, "-o", "x.wav", "-r", "7999"}, 2, "-r: '7999' is not a rate in Hz"},
        {"sc68render", {missing, "-o", "x.wav", "--rate", "192001"}, 2, "--rate: '192001' is not a rate"},
        {"sc68render", {missing, "-o", "x.wav", "-r", "99999999999999999999"}, 2, "is not a rate"},
        {"sc68render", {missing, "-o", "x.wav", "--all", "-t", "1"}, 2, "--all and -t exclude each other"},
        {"sc68render", {missing, "-o", "-", "--all"}, 2, "--all writes numbered files"},
        {"sc68render", {missing, "-o", "x.wav"}, 1, "sc68render: cannot open /nonexistent/missing.sc68: No such file"},
        {"sc68render", {"--", "-o", "-o", "x.wav"}, 2, "one input file at a time"},

        {"sc68play", {}, 2, "sc68play: no file to play\nusage:"},
        {"sc68play", {missing, "-t", "0"}, 2, "-t: '0' is not a track number"},
        {"sc68play", {missing, "--seconds", "x"}, 2, "--seconds: 'x' is not a length"},
        {"sc68play", {missing, "-r", "1"}, 2, "-r: '1' is not a rate"},
        {"sc68play", {missing, "--device"}, 2, "--device needs a value (NAME)"},
        {"sc68play", {"--bad\x1b[31m"}, 2, "unknown option --bad\\e[31m"},
        {"sc68play", {missing}, 1, "sc68play: cannot open /nonexistent/missing.sc68: No such file or directory\n"},
        {"sc68play", {missing, "--start", "x"}, 2, "--start: 'x' is not a point in a track"},
        {"sc68play", {missing, "--start", "-1"}, 2, "--start: '-1' is not a point in a track"},
        {"sc68play", {missing, "--start", "86401"}, 2, "--start: '86401' is not a point in a track"},
        {"sc68play", {missing, "--repeat", "-2"}, 2, "--repeat: '-2' is not a number of repeats (0 to 9999, or -1"},
        {"sc68play", {missing, "--repeat", "1.5"}, 2, "--repeat: '1.5' is not a number of repeats"},
        {"sc68play", {missing, "--repeat", "10000"}, 2, "--repeat: '10000' is not a number of repeats"},
        {"sc68play", {missing, "--gain", "21"}, 2, "--gain: '21' is not a gain in dB (-60 to +20)"},
        {"sc68play", {missing, "--gain", "-60.5"}, 2, "--gain: '-60.5' is not a gain in dB"},
        {"sc68play", {missing, "--gain", "loud"}, 2, "--gain: 'loud' is not a gain in dB"},
        {"sc68play", {missing, "--gain", "3dB"}, 2, "--gain: '3dB' is not a gain in dB"},
        {"sc68play", {missing, "--gain", "-"}, 2, "--gain: '-' is not a gain in dB"},
        {"sc68play", {missing, "--shuffle=1"}, 2, "--shuffle takes no value"},
        {"sc68play",
         {missing, "--start", "0:30", "--repeat", "-1", "--gain", "-6.5", "--shuffle"},
         1,
         "sc68play: cannot open /nonexistent/missing.sc68"},

        {"sc68dump", {}, 2, "sc68dump: no file\nusage:"},
        {"sc68dump", {missing, missing}, 2, "one file at a time"},
        {"sc68dump", {missing, "-t", "0"}, 2, "-t: '0' is not a track number"},
        {"sc68dump", {missing, "--passes", "0"}, 2, "--passes: '0' is not a number of passes"},
        {"sc68dump", {missing}, 1, "sc68dump: cannot open /nonexistent/missing.sc68: No such file or directory\n"},
        {"sc68dump", {ZR_SOURCE_DIR "/assets/tune.sc68"}, 1, "track 1 is not Atari ST music: it has no YM-2149"},
        {"sndh-bench", {"-s", "0"}, 2, "-s: '0' is not a length in seconds"},
        {"sc68render",
         {missing, "-o", "x.wav", "--machine", "falcon"},
         2,
         "--machine: 'falcon' is not a machine (st or ste)"},
        {"sc68play", {missing, "--machine=STE"}, 2, "--machine: 'STE' is not a machine"},
        {"sc68dump", {missing, "--machine", "amiga"}, 2, "--machine: 'amiga' is not a machine"},
        {"sndh-bench", {"--machine", ""}, 2, "--machine: '' is not a machine"},
        {"sc68info", {missing, "--machine"}, 2, "--machine needs a value (st|ste)"},
        {"sndh-bench", {missing}, 1, "sndh-bench: cannot open /nonexistent/missing.sc68: No such file or directory\n"},
        {"threads-bench", {"-j", "1"}, 2, "-j: '1' is not a count of threads (2 to 64)"},
        {"threads-bench", {"-s", "0"}, 2, "-s: '0' is not a length in seconds"},
        {"threads-bench", {missing, "-s", "0.1"}, 1, "threads-bench: /nonexistent/missing.sc68: cannot be played: "},

#ifdef ZR_SC68_BENCH
        {"sc68-bench", {"-s", "0"}, 2, "-s: '0' is not a length in seconds (above 0, at most 170)"},
        {"sc68-bench", {"-s", "171"}, 2, "is not a length"},
        {"sc68-bench", {"extra"}, 2, "unexpected argument 'extra'"},
#endif
        {"m68k-bench", {"--repeat", "0"}, 2, "--repeat: '0' is not a number of runs"},
        {"m68k-bench", {"--repeat", "x"}, 2, "is not a number of runs"},
        {"m68k-singlestep", {}, 2, "no test vector file"},
        {"m68k-singlestep", {"/nonexistent/a.json.bin"}, 1, "m68k-singlestep: /nonexistent/a.json.bin: cannot open"},
        {"tunegen", {"--source", "."}, 2, "--source, --work and --out are needed"},
#ifdef ZR_INTRO_TOOLS
        {"zr-frame-bench", {"--frames", "1.5"}, 2, "--frames: '1.5' is not a number of frames"},
        {"zr-frame-bench", {"-s", "-1"}, 2, "-s: '-1' is not a length in seconds"},
#endif
    };
    for (const Case& c : cases) {
        std::string line = c.tool;
        for (const std::string& argument : c.arguments)
            line += " " + argument;
        SCOPED_TRACE(line);
        ToolRun run = runTool(c.tool, c.arguments, dummySound);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.status == 2) {
            EXPECT_NE(run.err.find("\nusage: " + c.tool + " "), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}

// What a user can act on comes first: the system's reason for a file that
// cannot be opened, the library's for one it cannot read; the names of the
// library's functions only with --verbose.
TEST(ToolArguments, LoadFailuresSayWhyInTheUsersTerms)
{
    sc68test::TempDir dir;
    const std::string text = dir / "notes.txt";
    sc68test::writeFile(text, "not music at all, not even close\n");
    const std::string folder = dir / "folder.sndh";
    std::filesystem::create_directories(folder);
    const Case cases[] = {
        {"sc68info", {text}, 1, "sc68info: cannot load " + text + ": Not SC68 file : Missing ID\n"},
        {"sc68info", {folder}, 1, "sc68info: cannot open " + folder + ": Is a directory\n"},
        {"sc68dump", {text}, 1, "sc68dump: cannot load " + text + ": Not SC68 file : Missing ID\n"},
        {"sc68play", {text}, 1, "sc68play: cannot load " + text + ": Not SC68 file : Missing ID\n"},
        {"sc68render", {text, "-o", dir / "x.wav"}, 1, "sc68render: cannot load " + text + ": Not SC68 file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.arguments[0]);
        ToolRun run = runTool(c.tool, c.arguments, dummySound);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("SC68file_load"), std::string::npos) << run.err;

        std::vector<std::string> verbose = c.arguments;
        verbose.push_back("--verbose");
        run = runTool(c.tool, verbose, dummySound);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find("SC68file_load(" + c.arguments[0] + ") : Failed ("), std::string::npos) << run.err;
    }
}

// Output that cannot be written is a failure, status 1, with the reason:
// --help, --version and a tool's own lines alike.
TEST(ToolArguments, AFailedWriteToStandardOutputEndsWithStatus1)
{
    for (const std::string& tool : tools) {
        SCOPED_TRACE(tool);
        for (const char* argument : {"--help", "--version"}) {
            ToolRun run = runTool(tool, {argument}, {}, 60s, "/dev/full");
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, tool + ": cannot write to standard output: No space left on device\n");
        }
    }
    sc68test::TempDir dir;
    const std::string music = ZR_SOURCE_DIR "/tests/data/sndh/Lap_27.sndh";
    const Case cases[] = {
        {"sc68info", {music}, 1, ""},
        {"sc68info", {"--json", music}, 1, ""},
        {"sc68dump", {music, "-n", "3"}, 1, ""},
        {"sc68play", {"-s", "0.2", music}, 1, ""},
        {"sndh-bench", {"-s", "1", music}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.arguments[0]);
        ToolRun run = runTool(c.tool, c.arguments, dummySound, 60s, "/dev/full");
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.tool + ": cannot write to standard output: No space left on device\n"),
                  std::string::npos)
            << run.err;
    }
}

TEST(ToolArguments, Sc68dumpPrintsPassesAndWrites)
{
    const std::string file = ZR_SOURCE_DIR "/tests/data/sndh/Lap_27.sndh";
    ToolRun passes = runTool("sc68dump", {file, "-n", "2"});
    EXPECT_EQ(passes.status, 0) << passes.err;
    EXPECT_EQ(passes.out, "0 23-03-23-03-C8-00-1C-23-0D-0D-00-..-..-..\n"
                          "1 23-03-23-03-C8-00-1C-23-10-10-00-32-00-0A\n");
    ToolRun writes = runTool("sc68dump", {file, "--writes", "--passes=1"});
    EXPECT_EQ(writes.status, 0) << writes.err;
    std::size_t lines = 0;
    std::size_t at = 0;
    for (std::size_t end; (end = writes.out.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
        std::string line = writes.out.substr(at, end - at);
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+ 0[0-9A-D] [0-9A-F]{2}"))) << line;
    }
    EXPECT_GE(lines, 11u);  // init sets every register it plays with
}

}  // namespace
