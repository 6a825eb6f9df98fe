// zr0113-capture run as a user runs it: short captures at a small size, their
// files compared between runs and against the tune itself.
#include "music/tune_frames.h"
#include "sc68/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using sc68test::readFile;
using sc68test::TempDir;

namespace {

const std::string tool = ZR_BINARY_DIR "/bin/zr0113-capture";
constexpr uint32_t soundRate = 44100;
constexpr size_t bytesPerSoundFrame = 4;
constexpr size_t wavHeaderBytes = 44;
constexpr int32_t firstBufferFrames = 11025;  // silent: the call that starts the track writes nothing

struct ToolRun {
    int status;
    std::string output;  // standard output and standard error
};

// The tool with the music library's configuration in `home`; `environment`
// goes in front of the command.
ToolRun capture(const std::string& arguments, const TempDir& home, const std::string& environment = "")
{
    const std::string command = environment + " SC68_HOME='" + home.str() + "' '" + tool + "' " + arguments + " 2>&1";
    ToolRun result{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Every file of a directory by name, with its bytes.
std::map<std::string, std::string> filesIn(const std::string& directory)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

size_t countPngs(const std::map<std::string, std::string>& files)
{
    size_t count = 0;
    for (const auto& [name, bytes] : files)
        count += name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && bytes.compare(1, 3, "PNG") == 0;
    return count;
}

Frames wavSamples(const std::string& wav)
{
    return wav.size() < wavHeaderBytes ? Frames{} : framesOf(wav.data() + wavHeaderBytes, wav.size() - wavHeaderBytes);
}

}  // namespace

TEST(Capture, TheSameArgumentsGiveTheSameFilesByteForByte)
{
    TempDir dir;
    const std::string arguments = "--seconds 1 --fps 30 --size 160x120 --out ";
    ToolRun first = capture(arguments + dir / "first", dir);
    ASSERT_EQ(first.status, 0) << first.output;
    ToolRun second = capture(arguments + dir / "second", dir);
    ASSERT_EQ(second.status, 0) << second.output;

    const auto firstFiles = filesIn(dir / "first");
    const auto secondFiles = filesIn(dir / "second");
    EXPECT_EQ(countPngs(firstFiles), 30u);
    ASSERT_EQ(firstFiles.size(), 31u);  // and sound.wav
    for (const auto& [name, bytes] : firstFiles) {
        ASSERT_TRUE(secondFiles.count(name)) << name;
        EXPECT_TRUE(bytes == secondFiles.at(name)) << name << " differs between the runs";
    }
    // Frames of the intro differ from one another: the logo flies in.
    EXPECT_NE(firstFiles.at("frame00000.png"), firstFiles.at("frame00029.png"));
}

// The sound is what the intro plays from the moment it resumes the music:
// the player's first buffer (silent), then the tune from its start, through
// the second buffer and the refills; exactly as long as the frames.
TEST(Capture, TheSoundIsTheIntrosForExactlyTheFramesTime)
{
    struct Case {
        const char* arguments;
        size_t fps, frames;
    };
    const Case cases[] = {
        {"--seconds 1 --fps 25", 25, 25},    // 1764 sound frames a frame
        {"--seconds 1 --fps 7", 7, 7},       // 6300
        {"--seconds 0.5 --fps 24", 24, 12},  // 1837.5: the frames take 1837 and 1838 in turn
    };
    TempDir dir;
    sc68test::Environment environment;
    sc68test::Environment::set("SC68_HOME", dir.str());  // the reference below reads it too
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string out = dir / "capture";
        std::filesystem::remove_all(out);
        ToolRun run = capture(std::string(c.arguments) + " --size 64x48 --out " + out, dir);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(countPngs(filesIn(out)), c.frames);
        const std::string wav = readFile(out + "/sound.wav");
        const Frames sound = wavSamples(wav);
        EXPECT_EQ(sound.size(), c.frames * soundRate / c.fps);
        EXPECT_EQ(wav.size(), wavHeaderBytes + sound.size() * bytesPerSoundFrame);

        ASSERT_GT(sound.size(), size_t(firstBufferFrames));
        const Frames tune = referenceFrames(tuneBytes, int(sound.size()) - firstBufferFrames);
        EXPECT_EQ(slice(sound, 0, firstBufferFrames), Frames(firstBufferFrames, 0));
        EXPECT_TRUE(slice(sound, firstBufferFrames, tune.size()) == tune)
            << "the sound after the first buffer is not the tune from its start";
    }
}

TEST(Capture, UnusableArgumentsAreRefusedWithTheUsage)
{
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--fps 0", "--fps: '0' is not a frame rate"},
        {"--fps 181", "--fps: '181' is not a frame rate"},
        {"--fps 29.97", "--fps: '29.97' is not a frame rate, a whole number"},
        {"--fps", "--fps: '--out' is not a frame rate"},  // the next argument is its value
        {"--size 8x8", "--size: '8x8' is not a size"},
        {"--size 800", "--size: '800' is not a size"},
        {"--size 800x600x2", "--size: '800x600x2' is not a size"},
        {"--seconds -1", "--seconds: '-1' is not a length"},
        {"--seconds soon", "--seconds: 'soon' is not a length"},
        // 44100 Hz of 4-byte frames: a WAV file's 32-bit sizes hold 24347.9 s.
        {"--seconds 24348", "--seconds 24348: at 44100 Hz a WAV file holds at most 24347 s (4 GiB)"},
        {"-s 6:46:00", "-s: '6:46:00' is not a length"},
        {"--loud", "unknown option --loud"},
        {"--mp4 out.mp4 --size 161x120", "an H.264 video needs an even width and height"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ToolRun run = capture(std::string(c.arguments) + " --out " + dir / "capture", dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find(std::string("zr0113-capture: ") + c.message), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: zr0113-capture"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir / "capture"));
    }
}

// The frames of a longer capture before would follow the new ones in a
// "frame%05d.png" pattern; the tool's own frame names go, nothing else.
TEST(Capture, FramesOfAnEarlierCaptureAreRemovedAndNothingElse)
{
    TempDir dir;
    const std::string out = dir / "capture";
    std::filesystem::create_directories(out + "/frame00009.png");  // a directory: stays
    const std::vector<std::string> earlier = {"frame00001.png", "frame00042.png", "frame123456.png"};
    const std::vector<std::string> others = {"frame0001.png", "frame000001.png", "frame00001.PNG", "frame00002.png.bak",
                                             "notes.txt"};
    for (const std::string& name : earlier)
        sc68test::writeFile(out + "/" + name, "old");
    for (const std::string& name : others)
        sc68test::writeFile(out + "/" + name, "mine");

    ToolRun run = capture("--seconds 0.1 --fps 10 --size 16x16 --out " + out, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("removed 3 frames of an earlier capture"), std::string::npos) << run.output;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"frame00000.png", "frame00009.png", "sound.wav"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(Capture, WithoutFfmpegAVideoIsRefusedBeforeAnythingIsCaptured)
{
    TempDir dir;
    ToolRun run = capture("--mp4 " + dir / "intro.mp4" + " --out " + dir / "capture", dir, "PATH='" + dir.str() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("ffmpeg"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "capture"));
    EXPECT_FALSE(std::filesystem::exists(dir / "intro.mp4"));
}

// The video keeps every frame and all of the sound: ffmpeg once cut the
// sound about a second short (4.06 s of 5 s, 1.05 s of 3 s at 30 frames a
// second).
TEST(Capture, WithFfmpegAVideoOfH264AndAacWithAllOfItsSound)
{
    if (std::system("command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* seconds;
        int fps;
        double length;
    };
    const Case cases[] = {{"1", 30, 1.0}, {"3", 30, 3.0}, {"2.5", 24, 2.5}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seconds) + " s at " + std::to_string(c.fps));
        const std::string video = dir / "intro.mp4";
        ToolRun run = capture(std::string("--seconds ") + c.seconds + " --fps " + std::to_string(c.fps) +
                                  " --size 160x120 --out " + dir / "capture" + " --mp4 " + video,
                              dir);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string probe = "ffprobe -v error -show_entries stream=codec_type,codec_name,nb_frames,duration "
                                  "-of csv=p=0 '" +
                                  video + "' > '" + dir / "streams.txt" + "'";
        ASSERT_EQ(std::system(probe.c_str()), 0);
        // "h264,video,2.500000,60" and "aac,audio,2.500000,108", a line each.
        std::map<std::string, std::pair<double, int>> streams;
        std::istringstream lines(readFile(dir / "streams.txt"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string codec, type, duration, frames;
            std::getline(fields, codec, ',');
            std::getline(fields, type, ',');
            std::getline(fields, duration, ',');
            std::getline(fields, frames, ',');
            streams[codec + "," + type] = {std::atof(duration.c_str()), std::atoi(frames.c_str())};
        }
        ASSERT_TRUE(streams.count("h264,video")) << readFile(dir / "streams.txt");
        ASSERT_TRUE(streams.count("aac,audio")) << readFile(dir / "streams.txt");
        EXPECT_EQ(streams["h264,video"].second, int(std::lround(c.length * c.fps)));
        EXPECT_NEAR(streams["h264,video"].first, c.length, 1e-3);
        // AAC codes 1024 frames at a time: the sound's end within one of them.
        EXPECT_NEAR(streams["aac,audio"].first, c.length, 1024.0 / soundRate);
    }
}
