// The embedded tune played through the music library: 90 seconds with no
// clipping, no stretch of silence, and a loop seam that sounds like any other
// bar line.
#include "api68.h"
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double barSeconds = 1.92;    // 4 beats at 125 BPM
constexpr double introSeconds = 7.68;  // 4 bars, played once
constexpr double loopSeconds = 69.12;  // 36 bars, repeated for ever

struct Rendering {
    std::vector<int16_t> samples;  // left, right, left, right, ...

    explicit Rendering(double seconds)
    {
        char pattern[] = "/tmp/tunetest.XXXXXX";
        std::filesystem::path home = ::mkdtemp(pattern);
        ::setenv("SC68_HOME", home.c_str(), 1);
        ::unsetenv("SC68_DATA");
        api68_setup setup{};
        api68_t* instance = api68_init(&setup);
        EXPECT_NE(instance, nullptr);
        EXPECT_EQ(api68_load_buffer(instance, tuneFile, int(tuneFileSize)), 0);
        api68_play(instance, 1);
        std::size_t frames = std::size_t(seconds * rate);
        samples.assign(frames * 2, 0);
        std::size_t done = 0;
        while (done < frames) {
            int written = 0;
            int status = api68_render_counted(instance, samples.data() + 2 * done,
                                              int(std::min<std::size_t>(frames - done, 11025)), &written);
            EXPECT_NE(status, -1);
            EXPECT_EQ(status & API68_END, 0) << "the tune is endless";
            if (status == -1)
                break;
            done += std::size_t(written);
        }
        api68_shutdown(instance);
        std::filesystem::remove_all(home);
    }

    std::size_t frames() const { return samples.size() / 2; }

    // Level of a stretch in dB below full scale.
    double level(std::size_t first, std::size_t count) const
    {
        double sum = 0;
        for (std::size_t i = 2 * first; i < 2 * (first + count); ++i)
            sum += double(samples[i]) * samples[i];
        return 10 * std::log10(sum / (2.0 * count) / (32768.0 * 32768.0) + 1e-20);
    }

    // The largest step between neighbouring samples around a moment.
    int largestStep(double seconds) const
    {
        std::size_t at = std::size_t(seconds * rate);
        int largest = 0;
        for (std::size_t i = at - 500; i < at + 500; ++i)
            for (int side = 0; side < 2; ++side)
                largest = std::max(largest, std::abs(samples[2 * i + side] - samples[2 * (i - 1) + side]));
        return largest;
    }
};

}  // namespace

TEST(TuneRendering, NinetySecondsPlayCleanlyAndLoopSeamlessly)
{
    Rendering tune(90.0);

    auto [low, high] = std::minmax_element(tune.samples.begin(), tune.samples.end());
    EXPECT_GT(*low, -32768) << "clipped";
    EXPECT_LT(*high, 32767) << "clipped";
    EXPECT_GT(std::max(-int(*low), int(*high)), 8000) << "far too quiet";

    // No quarter second is silent (the break, the quietest part, is still well above this).
    for (std::size_t first = 0; first + rate / 4 <= tune.frames(); first += rate / 4)
        EXPECT_GT(tune.level(first, rate / 4), -40.0) << "silent at " << double(first) / rate << " s";

    // The seam back to the start of the loop steps no harder than the bar
    // lines inside the loop do.
    int largestBarStep = 0;
    for (int bar = 1; bar < 36; ++bar)
        largestBarStep = std::max(largestBarStep, tune.largestStep(introSeconds + bar * barSeconds));
    EXPECT_LE(tune.largestStep(introSeconds + loopSeconds), largestBarStep);

    // A second into the repeat, the loop sounds exactly as it did the first time.
    std::size_t first = std::size_t((introSeconds + 1.0) * rate);
    std::size_t again = std::size_t((introSeconds + loopSeconds + 1.0) * rate);
    double difference = 0, energy = 0;
    for (std::size_t i = 0; i < 2 * std::size_t(rate); ++i) {
        double d = double(tune.samples[2 * first + i]) - tune.samples[2 * again + i];
        difference += d * d;
        energy += double(tune.samples[2 * first + i]) * tune.samples[2 * first + i];
    }
    EXPECT_LT(10 * std::log10(difference / energy + 1e-20), -50.0);
}
