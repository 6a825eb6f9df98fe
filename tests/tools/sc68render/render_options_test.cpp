// sc68render's choices of what to render and where: --start, --fade (and the
// fade of a track whose length is a guess), the formats libsndfile gives,
// and the output named after the input, which never replaces a file unless
// --force says so.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#ifdef ZR_HAVE_SNDFILE
#include <sndfile.h>
#endif

#include "tools/support/test_files.h"
#include "tools/support/tool_process.h"

using namespace tooltest;
using sc68test::readFile;
using sc68test::TempDir;
using sc68test::writeFile;

namespace {

// The frames of a 16-bit stereo WAV file written by sc68render, as samples.
std::vector<std::int16_t> samplesOf(const std::string& wav)
{
    // The data bytes are copied unchanged, two per sample, left and right interleaved. An odd last
    // byte is dropped.
    const std::string data = wavData(wav);
    std::vector<std::int16_t> samples(data.size() / 2);
    std::memcpy(samples.data(), data.data(), samples.size() * 2);
    return samples;
}

class RenderOptions : public ::testing::Test {
protected:
    // dir is declared before input, so the temporary directory exists by the time input is written
    // into it.
    TempDir dir;
    // Track 1 lasts 100 passes (2 s), track 2 has no length of its own.
    std::string input = writeSc68(dir / "in.sc68", {squareTrack(0, 400, 100), squareTrack(1, 300)});

    // The input goes first and "-o dir/out" last. Any non-zero status is a test failure, and the
    // samples of the written file are returned.
    std::vector<std::int16_t> render(std::vector<std::string> arguments, const std::string& out = "out.wav",
                                     const std::vector<std::string>& environment = {})
    {
        arguments.insert(arguments.begin(), input);
        arguments.insert(arguments.end(), {"-o", dir / out});
        ToolRun run = runTool("sc68render", arguments, environment);
        EXPECT_EQ(run.status, 0) << run.err;
        return samplesOf(readFile(dir / out));
    }
};

TEST_F(RenderOptions, StartSkipsTheBeginningOfTheTrack)
{
    // 1.5 s is 66150 frames, and 0.5 s in is 22050 frames.
    const std::vector<std::int16_t> whole = render({"-s", "1.5"});
    const std::vector<std::int16_t> later = render({"--start", "0.5", "-s", "1"});
    ASSERT_EQ(whole.size(), 2u * 66150);
    ASSERT_EQ(later.size(), 2u * 44100);
    EXPECT_TRUE(std::equal(later.begin(), later.end(), whole.begin() + 2 * 22050));
    // To the track's end (2 s) from 1.5 s: half a second.
    EXPECT_EQ(render({"--start", "0:01.5"}).size(), 2u * 22050);
    EXPECT_EQ(render({"--start", "0", "-s", "1.5"}), whole);
}

TEST_F(RenderOptions, FadeScalesTheLastSecondsDownToSilence)
{
    const std::vector<std::int16_t> plain = render({"-s", "1"});
    const std::vector<std::int16_t> faded = render({"-s", "1", "--fade", "0.5"});
    ASSERT_EQ(faded.size(), plain.size());
    // With `-s 1 --fade 0.5`, the last 22050 of 44100 frames fade.
    constexpr std::size_t fadeStart = 22050, fadeFrames = 22050;
    EXPECT_TRUE(std::equal(faded.begin(), faded.begin() + 2 * fadeStart, plain.begin()));
    // Each sampled frame is scaled by the frames left over the fade's length, and the division
    // truncates. For example, frame 33075 has 11025 of 22050 left, which gives half. Steps of 997
    // frames sample the fade across its length.
    for (std::size_t frame = fadeStart; frame < 44100; frame += 997)
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t at = 2 * frame + side;
            const auto left = static_cast<long long>(fadeStart + fadeFrames - frame);
            EXPECT_EQ(faded[at], std::int16_t(plain[at] * left / static_cast<long long>(fadeFrames))) << frame;
        }
    // The very last frame is near silence.
    EXPECT_LE(std::abs(faded[2 * 44099]), std::abs(plain[2 * 44099]) / 1000 + 1);
}

TEST_F(RenderOptions, ATrackWhoseLengthIsAGuessFadesOutByDefault)
{
    // default_time=4: track 2's length is a guess of 4 s.
    TempDir home;
    writeFile(home / "config.txt", "default_time=4\n");
    const std::vector<std::string> environment = {"SC68_HOME=" + home.str()};
    // Without `--fade`, the guessed 4 s render fades its last 3 s.
    ToolRun run = runTool("sc68render", {input, "-t", "2", "-o", dir / "guess.wav"}, environment);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("the file gives no length: 4 s is a guess, the last 3 s fade out (--fade 0: none)"),
              std::string::npos)
        << run.out;
    const std::vector<std::int16_t> guessed = samplesOf(readFile(dir / "guess.wav"));
    const std::vector<std::int16_t> unfaded = render({"-t", "2", "--fade", "0"}, "unfaded.wav", environment);
    ASSERT_EQ(guessed.size(), 2u * 4 * 44100);
    ASSERT_EQ(unfaded.size(), guessed.size());
    // The first second is untouched and the rest differs from the unfaded render.
    EXPECT_TRUE(std::equal(guessed.begin(), guessed.begin() + 2 * 44100, unfaded.begin()));
    EXPECT_NE(guessed, unfaded);
    // A shorter fade keeps the same 4 s length.
    EXPECT_EQ(render({"-t", "2", "--fade", "1"}, "short.wav", environment).size(), guessed.size());

    // A render cut short by -s, and a track with its own length, end as they are.
    ToolRun cut = runTool("sc68render", {input, "-t", "2", "-s", "2", "-o", dir / "cut.wav"}, environment);
    EXPECT_EQ(cut.out.find("is a guess"), std::string::npos) << cut.out;
    // A cut render neither fades nor warns: its first 2 s equal the unfaded render's.
    EXPECT_TRUE(std::equal(unfaded.begin(), unfaded.begin() + 2 * 88200, samplesOf(readFile(dir / "cut.wav")).begin()));
    ToolRun known = runTool("sc68render", {input, "-t", "1", "-o", dir / "known.wav"}, environment);
    EXPECT_EQ(known.out.find("is a guess"), std::string::npos) << known.out;
}

TEST_F(RenderOptions, WithoutAnOutputTheFileIsNamedAfterTheInputAndNeverReplacesOne)
{
    ToolRun first = runTool("sc68render", {input, "-t", "1"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("-> " + (dir / "in.wav")), std::string::npos) << first.out;
    const std::string rendered = readFile(dir / "in.wav");
    // A 44-byte header, then track 1's 2 s as 4-byte frames.
    EXPECT_EQ(rendered.size(), 44u + 2 * 44100 * 4);

    writeFile(dir / "in.wav", "precious");
    ToolRun again = runTool("sc68render", {input, "-t", "1"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("sc68render: " + (dir / "in.wav") + " exists: not replaced"), std::string::npos)
        << again.err;
    EXPECT_EQ(readFile(dir / "in.wav"), "precious");
    ToolRun forced = runTool("sc68render", {input, "-t", "1", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readFile(dir / "in.wav"), rendered);

    // --all: one file a track; one that exists keeps every track from being rendered.
    writeFile(dir / "in-02.wav", "kept");
    // One existing output makes --all fail before it writes any track, so in-01.wav never appears.
    EXPECT_EQ(runTool("sc68render", {input, "--all", "-s", "0.5"}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "in-01.wav"));
    std::filesystem::remove(dir / "in-02.wav");
    ASSERT_EQ(runTool("sc68render", {input, "--all", "-s", "0.5"}).status, 0);
    // 0.5 s is 22050 frames, each in its own file.
    EXPECT_EQ(readFile(dir / "in-01.wav").size(), 44u + 22050 * 4);
    EXPECT_EQ(readFile(dir / "in-02.wav").size(), 44u + 22050 * 4);
}

TEST_F(RenderOptions, BadValuesOfTheNewOptionsAreRefused)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Every case has at least two arguments, because the trace names the first two.
    const Case cases[] = {
        {{"--start", "x"}, "--start: 'x' is not a time in the track"},
        {{"--start", "-1"}, "--start: '-1' is not a time in the track"},
        {{"--start", "3"}, "--start: track 1 lasts 2.0 s; start before its end"},
        {{"--fade", "soon"}, "--fade: 'soon' is not a length in seconds"},
        {{"--format", "mp3"}, "--format: 'mp3' is not a format"},
        {{"--format", "wav24", "-o", "-"}, "standard output takes 16-bit WAV only"},
        {{"--force", "--force", "-x"}, "unknown option -x"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{input, "-t", "1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
#ifndef ZR_HAVE_SNDFILE
        if (c.arguments[1] == "wav24")
            continue;
#endif
        ToolRun run = runTool("sc68render", arguments);
        // Status 2 for a refused value, and no output file is left behind.
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "in.wav"));
    }
}

#ifdef ZR_HAVE_SNDFILE

struct SoundFile {
    SF_INFO info{};
    // The integers are the 16-bit value times 65536.
    std::vector<int> samples;  // as 32-bit integers: a 16-bit value times 65536
    std::vector<float> floats;
};

// Reads the same frames twice, as integers and as floats, seeking back to the start in between. If
// sf_open fails, the test fails and an empty SoundFile comes back.
SoundFile readSound(const std::string& path)
{
    SoundFile file;
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &file.info);
    EXPECT_NE(sound, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!sound)
        return file;
    file.samples.resize(std::size_t(file.info.frames * file.info.channels));
    sf_readf_int(sound, file.samples.data(), file.info.frames);
    sf_seek(sound, 0, SEEK_SET);
    file.floats.resize(file.samples.size());
    sf_readf_float(sound, file.floats.data(), file.info.frames);
    sf_close(sound);
    return file;
}

TEST_F(RenderOptions, FormatsByExtensionOrByNameCarryTheSameFrames)
{
    const std::vector<std::int16_t> wav = render({"-s", "1"});
    struct Case {
        std::vector<std::string> arguments;
        const char* out;
        int format;
        bool lossless;
    };
    // The extension picks the format in any case ("OUT.FLAC"). A named format wins over the
    // extension ("wav.ogg" comes out as WAV), and "flac.data" has no known extension at all.
    const Case cases[] = {
        {{}, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {{}, "OUT.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {{"--format", "wav24"}, "out24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, true},
        {{"--format=float"}, "outf.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true},
        {{"-f", "flac"}, "flac.data", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {{}, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
        {{"--format", "wav"}, "wav.ogg", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), {"-s", "1"});
        render(arguments, c.out);
        const SoundFile file = readSound(dir / c.out);
        EXPECT_EQ(file.info.format, c.format);
        EXPECT_EQ(file.info.channels, 2);
        EXPECT_EQ(file.info.samplerate, 44100);
        ASSERT_EQ(file.info.frames, 44100);
        if (c.lossless) {
            // Every sample as the 16-bit WAV has it: integers read as 32-bit
            // (the value times 65536), floats as the value over 32768.
            const bool floating = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
            for (std::size_t i = 0; i < wav.size(); ++i) {
                ASSERT_EQ(file.floats[i], float(wav[i]) / 32768.0f) << i;
                if (!floating) {
                    ASSERT_EQ(file.samples[i], wav[i] * 65536) << i;
                }
            }
        } else {
            double error = 0, power = 0;
            // Skips the first 4410 frames (0.1 s). The squared error over the rest has to stay
            // under 1% of the signal's power.
            for (std::size_t i = 2 * 4410; i < wav.size(); ++i) {
                const double want = wav[i] / 32768.0;
                error += (file.floats[i] - want) * (file.floats[i] - want);
                power += want * want;
            }
            EXPECT_LT(error, power * 0.01);  // within 20 dB of the signal
        }
    }
    // The output named after the input takes the format's extension.
    ASSERT_EQ(runTool("sc68render", {input, "-s", "0.5", "--format", "flac"}).status, 0);
    EXPECT_EQ(readSound(dir / "in.flac").info.frames, 22050);
}

#endif

}  // namespace
