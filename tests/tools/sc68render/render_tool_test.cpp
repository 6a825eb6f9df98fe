// sc68render: a track into a standard WAV file, and the speed line last.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "sc68/support/library_fixture.h"

using namespace sc68test;

namespace {

// The result of one run: status is -1 when the pipe cannot be opened or the tool did not exit
// normally, and output holds both streams mixed together, in the order the tool wrote them.
struct ToolRun {
    int status;
    std::string output;  // standard output and standard error
};

// The arguments are pasted into a shell line as they are, so callers put quotes around paths
// themselves. SC68_HOME points the library's configuration at the given scratch directory.
ToolRun run(const std::string& arguments, const TempDir& home)
{
    std::string command = "SC68_HOME='" + home.str() + "' '" ZR_BINARY_DIR "/bin/sc68render' " + arguments + " 2>&1";
    ToolRun result{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[256];
    // fgets reads at most 255 bytes at a time and appends each piece; a longer line just arrives
    // in several pieces.
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    int status = ::pclose(pipe);
    // A tool that dies from a signal gives -1, the same as a pipe that could not be opened.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Reads four bytes with the lowest first, as WAV headers store them: bytes 44 AC 00 00 give 0xAC44
// = 44100.
std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

TEST(Sc68Render, ReplayFaultsAreWarnedOnceAndTheRenderGoesOn)
{
    TempDir dir;
    TestMusic faulty;
    faulty.code = faultsReplay;
    faulty.codeSize = faultsReplaySize;
    faulty.d0 = 2;  // an address error in play from its third pass on
    std::vector<std::uint8_t> disk = buildSc68({faulty});
    writeFile(dir / "in.sc68", std::string(disk.begin(), disk.end()));
    ToolRun render = run("'" + (dir / "in.sc68") + "' -s 2 -o '" + (dir / "out.wav") + "'", dir);
    ASSERT_EQ(render.status, 0) << render.output;
    // The dollar signs and parentheses are escaped so the regex matches them literally. Counting
    // exactly one match shows that the fault, which repeats on every pass from pass 2 on, is
    // reported only once.
    std::regex warning("sc68render: warning: replay fault: address error at \\$[0-9A-F]{6} \\(access to \\$001001\\) "
                       "in the play routine, first in pass 2\n");
    auto found = std::sregex_iterator(render.output.begin(), render.output.end(), warning);
    EXPECT_EQ(std::distance(found, std::sregex_iterator()), 1) << render.output;
    // Despite the faults, the full 2 s is written: 2 × 44100 = 88200 frames of 4 bytes (16-bit
    // stereo) after the 44-byte header.
    EXPECT_EQ(readFile(dir / "out.wav").size(), 44u + 88200 * 4);

    // The exit routine runs when the render stops the track: its faults too.
    faulty.d0 = 7;
    disk = buildSc68({faulty});
    writeFile(dir / "in.sc68", std::string(disk.begin(), disk.end()));
    render = run("'" + (dir / "in.sc68") + "' -s 1 -o '" + (dir / "out.wav") + "'", dir);
    ASSERT_EQ(render.status, 0) << render.output;
    EXPECT_NE(render.output.find("sc68render: warning: replay fault: illegal instruction at $0100"), std::string::npos)
        << render.output;
    EXPECT_NE(render.output.find(" in the exit routine\n"), std::string::npos) << render.output;
}

TEST(Sc68Render, WritesAWavFileAndTheSpeedLast)
{
    TempDir dir;
    std::vector<std::uint8_t> disk = buildSc68({squareMusic(0, 400, 64), withFrames(squareMusic(1, 300, 64), 60)});
    writeFile(dir / "in.sc68", std::string(disk.begin(), disk.end()));

    ToolRun first = run("'" + (dir / "in.sc68") + "' -s 1.5 -o '" + (dir / "one.wav") + "'", dir);
    ASSERT_EQ(first.status, 0) << first.output;
    // The final $ makes this the last line of the output.
    EXPECT_TRUE(
        std::regex_search(first.output, std::regex("\nrendered 1\\.50 s of audio in [0-9.]+ s: [0-9]+ x realtime\n$")))
        << first.output;
    std::string wav = readFile(dir / "one.wav");
    // 1.5 s at 44100 Hz is 66150 frames.
    ASSERT_EQ(wav.size(), 44u + 66150 * 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its own 8-byte tag and size field.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le32(wav, 20), 1u | 2u << 16);  // PCM, two channels
    EXPECT_EQ(le32(wav, 24), 44100u);
    // The byte rate is frames a second times 4 bytes a frame.
    EXPECT_EQ(le32(wav, 28), 44100u * 4);
    EXPECT_EQ(le32(wav, 32), 4u | 16u << 16);  // 4 bytes a frame, 16 bits
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 66150u * 4);

    // Track 2 lasts 60 passes: without -s it plays to its end and stops there.
    ToolRun second = run("'" + (dir / "in.sc68") + "' -t 2 -r 22050 -o '" + (dir / "two.wav") + "'", dir);
    ASSERT_EQ(second.status, 0) << second.output;
    // At 22050 Hz, a 50 Hz pass is 441 frames, so 60 passes give 26460 frames.
    EXPECT_EQ(readFile(dir / "two.wav").size(), 44u + 60 * 441 * 4);
}

TEST(Sc68Render, RefusesWhatItCannotDo)
{
    TempDir dir;
    std::vector<std::uint8_t> disk = buildSc68({squareMusic(0, 400, 64)});
    writeFile(dir / "in.sc68", std::string(disk.begin(), disk.end()));
    const std::string in = "'" + (dir / "in.sc68") + "'";
    const std::string out = " -o '" + (dir / "out.wav") + "'";
    EXPECT_EQ(run(out, dir).status, 2);  // no input (without -o the output is named after it)
    // An argument that is not a number is a usage error (status 2), not a run failure.
    EXPECT_EQ(run(in + " -s zero" + out, dir).status, 2);
    EXPECT_EQ(run(in + " -t 0" + out, dir).status, 2);
    ToolRun missing = run("'" + (dir / "missing.sc68") + "'" + out, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;
    EXPECT_NE(missing.output.find("No such file or directory"), std::string::npos) << missing.output;
    // The library's own reason (its function's name) only when asked for.
    EXPECT_EQ(missing.output.find("open failure"), std::string::npos) << missing.output;
    ToolRun verbose = run("--verbose '" + (dir / "missing.sc68") + "'" + out, dir);
    EXPECT_EQ(verbose.status, 1);
    EXPECT_NE(verbose.output.find("open failure"), std::string::npos) << verbose.output;
    // Unlike -t 0, which is refused as a usage error, track 3 is only known to be out of range
    // once the file is loaded, so it fails with status 1.
    ToolRun track = run(in + " -t 3" + out, dir);
    EXPECT_EQ(track.status, 1);
    EXPECT_NE(track.output.find("track [3] out of range [1]"), std::string::npos) << track.output;
}

}  // namespace
