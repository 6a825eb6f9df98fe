// sc68render FILE [-t TRACK] [-s SECONDS] [-r RATE] -o OUT.wav
//
// Renders a track of an SC68 (or SNDH, gzip, ICE!) file through the music
// library into a WAV file of 16-bit stereo PCM. Without -t the track that
// loading requests plays; without -s the track plays to its end (at most ten
// minutes). The last line printed tells the speed:
//   rendered S s of audio in T s: R x realtime
// Failures print the library's messages on standard error, status 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "api68.h"
#include "wav_writer.h"

namespace {

constexpr double longestDefault = 600.0;  // seconds rendered without -s at most
constexpr int blockFrames = 4096;

struct Options {
    const char* input = nullptr;
    const char* output = nullptr;
    long track = 0;      // 0: the one loading requests
    double seconds = 0;  // 0: the track's length
    long rate = 0;       // 0: the configured rate
};

int usage()
{
    std::fprintf(stderr, "usage: sc68render FILE [-t TRACK] [-s SECONDS] [-r RATE] -o OUT.wav\n");
    return 2;
}

bool parseLong(const char* text, long lowest, long highest, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == 0 && value >= lowest && value <= highest;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argument, "-o") == 0 && value) {
            options.output = value;
        } else if (std::strcmp(argument, "-t") == 0 && value) {
            if (!parseLong(value, 1, 99, options.track))
                return false;
        } else if (std::strcmp(argument, "-s") == 0 && value) {
            char* end = nullptr;
            options.seconds = std::strtod(value, &end);
            if (end == value || *end || !(options.seconds > 0) || options.seconds > 86400)
                return false;
        } else if (std::strcmp(argument, "-r") == 0 && value) {
            if (!parseLong(value, 8000, 192000, options.rate))
                return false;
        } else if (argument[0] != '-' && !options.input) {
            options.input = argument;
            continue;
        } else {
            return false;
        }
        ++i;
    }
    return options.input && options.output;
}

int fail(api68_t* instance, const char* what)
{
    std::fprintf(stderr, "sc68render: %s\n", what);
    while (const char* message = api68_error(instance))
        std::fprintf(stderr, "  %s\n", message);
    api68_shutdown(instance);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage();

    api68_setup setup{};
    setup.sampling_rate = unsigned(options.rate);
    api68_t* instance = api68_init(&setup);
    if (!instance)
        return fail(nullptr, "the library does not start");
    if (api68_load_path(instance, options.input) != 0)
        return fail(instance, "cannot load the file");
    if (options.track && api68_play(instance, int(options.track)) != 0)
        return fail(instance, "no such track");

    api68_music_info_t info{};
    api68_music_info(instance, &info, 0);
    const unsigned rate = setup.sampling_rate;
    double seconds = options.seconds ? options.seconds : std::min(info.time_ms / 1000.0, longestDefault);
    const auto wanted = static_cast<long long>(seconds * rate);
    std::printf("track %d/%d: %s - %s, %u Hz replay, %u Hz output\n", info.track, info.tracks,
                info.title ? info.title : "", info.author ? info.author : "", info.frequency, rate);

    WavWriter wav;
    if (!wav.open(options.output, rate))
        return fail(instance, "cannot write the output file");

    std::vector<std::int16_t> block(2 * blockFrames);
    long long rendered = 0;
    std::chrono::steady_clock::duration busy{};
    bool started = false;
    while (rendered < wanted) {
        int frames = int(std::min<long long>(blockFrames, wanted - rendered));
        int written = 0;
        auto before = std::chrono::steady_clock::now();
        int status = api68_render_counted(instance, block.data(), frames, &written);
        busy += std::chrono::steady_clock::now() - before;
        if (status == -1)
            return fail(instance, "the track cannot be played");
        wav.write(block.data(), std::uint32_t(written));
        rendered += written;
        if (status & API68_END)
            break;  // the track's end; what follows belongs to the next
        if (status & API68_CHANGE) {
            if (started)
                break;
            started = true;
        }
    }
    if (!wav.close())
        return fail(instance, "cannot write the output file");
    api68_shutdown(instance);

    double audio = double(rendered) / rate;
    double taken = std::chrono::duration<double>(busy).count();
    std::printf("rendered %.2f s of audio in %.3f s: %.0f x realtime\n", audio, taken, taken > 0 ? audio / taken : 0.0);
    return 0;
}
