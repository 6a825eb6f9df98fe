// sc68render: renders tracks of a music file (SC68, SNDH, gzip, ICE!) through
// the music library into WAV files of 16-bit stereo PCM.
//
// Without -t the file's default track plays, with --all every track
// into its own numbered file. Without -s a track plays to its end (at most
// ten minutes). "-o -" writes the WAV to standard output, for a pipe; the
// lines about the tracks then go to standard error. The last line printed
// tells the speed:
//   rendered S s of audio in T s: R x realtime
// A file is written under a temporary name and renamed when complete, so a
// failed run leaves no broken file and an existing one as it was.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "api68.h"
#include "command_line.h"
#include "library_messages.h"
#include "printable_text.h"
#include "wav_writer.h"

namespace {

constexpr double longestDefault = 600.0;  // seconds rendered without -s at most
constexpr double longestAsked = 86400.0;  // what -s takes at most
constexpr int blockFrames = 4096;
constexpr int interruptedStatus = 130;    // as a shell reports a run ended by Ctrl+C

enum OptionId { trackOption, secondsOption, rateOption, outputOption, allOption };

constexpr tool::Option options[] = {
    {trackOption, 't', "track", "N", "render track N (from 1); default: the file's default track"},
    {secondsOption, 's', "seconds", "SECONDS", "render at most this long (\"90\", \"1.5\", \"1:30\")"},
    {rateOption, 'r', "rate", "HZ", "output rate, 8000 to 192000; default: the configured one"},
    {outputOption, 'o', "output", "OUT.wav", "the WAV file to write; \"-\" for standard output"},
    {allOption, 'a', "all", nullptr, "render every track, into OUT-01.wav, OUT-02.wav, ..."},
};

constexpr tool::Tool description = {
    "sc68render",
    "[OPTIONS] FILE -o OUT.wav",
    "Renders a track of an SC68 or SNDH file (gzip or ICE! packed too) into a WAV file\n"
    "of 16-bit stereo PCM.",
    options,
    "Without -s a track plays to its end, ten minutes at most. The last line printed\n"
    "tells the speed: \"rendered S s of audio in T s: R x realtime\".\n",
};

struct Settings {
    const char* input = nullptr;
    const char* output = nullptr;
    long track = 0;      // 0: the file's default track
    double seconds = 0;  // 0: the track's length
    long rate = 0;       // 0: the configured rate
    bool all = false;
};

volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteInterrupt(int)
{
    interrupted = 1;
}

int readSettings(int argc, char** argv, Settings& settings)
{
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options) {
        switch (given.option->id) {
        case trackOption:
            if (!tool::readInteger(given.value, 1, 99, settings.track))
                return tool::badValue(description, given, "a track number (1 to 99)");
            break;
        case secondsOption:
            if (!tool::readSeconds(given.value, longestAsked, settings.seconds))
                return tool::badValue(description, given, "a length in seconds (above 0, at most 86400)");
            break;
        case rateOption:
            if (!tool::readInteger(given.value, 8000, 192000, settings.rate))
                return tool::badValue(description, given, "a rate in Hz (8000 to 192000)");
            break;
        case outputOption:
            settings.output = given.value;
            break;
        case allOption:
            settings.all = true;
            break;
        }
    }
    if (line.operands.size() != 1)
        return tool::usageError(description, line.operands.empty() ? "no input file" : "one input file at a time");
    settings.input = line.operands[0];
    if (!settings.output)
        return tool::usageError(description, "no output file (-o)");
    if (settings.all && settings.track)
        return tool::usageError(description, "--all and -t exclude each other");
    if (settings.all && std::string(settings.output) == "-")
        return tool::usageError(description, "--all writes numbered files, not standard output");
    return tool::keepGoing;
}

// OUT.wav for track 3 of --all: OUT-03.wav.
std::string numberedName(const std::string& output, int track)
{
    char number[8];
    std::snprintf(number, sizeof number, "-%02d", track);
    const std::size_t slash = output.find_last_of("/\\");
    const std::size_t dot = output.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    if (!hasExtension)
        return output + number;
    return output.substr(0, dot) + number + output.substr(dot);
}

struct Totals {
    long long frames = 0;
    std::chrono::steady_clock::duration busy{};
};

// Renders the requested track into `path`: 0, or the exit status.
int renderTrack(api68_t* instance, const Settings& settings, const std::string& path, std::FILE* talk,
                Totals& totals)
{
    api68_music_info_t info{};
    api68_music_info(instance, &info, 0);
    const unsigned rate = api68_sampling_rate(instance);
    const auto ownLength = static_cast<long long>(info.length_frames);  // 64 bits: never wraps
    const auto wanted = settings.seconds ? static_cast<long long>(settings.seconds * rate)
                                         : std::min(ownLength, static_cast<long long>(longestDefault * rate));
    std::string title = tool::printable(info.title);
    if (info.author && *info.author)
        title += " - " + tool::printable(info.author);
    std::fprintf(talk, "track %d/%d: %s, %u Hz replay, %u Hz output%s%s\n", info.track, info.tracks, title.c_str(),
                 info.frequency, rate, settings.all ? " -> " : "", settings.all ? tool::printable(path).c_str() : "");

    // What a pipe's header announces: the track ends at its length if that comes first.
    const long long expected = std::min(wanted, ownLength);
    WavWriter wav;
    if (!wav.open(path, rate, std::uint64_t(expected)))
        return tool::failure(description, "%s: %s", tool::printable(path).c_str(), wav.reason().c_str());

    std::vector<std::int16_t> block(2 * blockFrames);
    long long rendered = 0;
    bool started = false;
    while (rendered < wanted && !interrupted) {
        int frames = int(std::min<long long>(blockFrames, wanted - rendered));
        int written = 0;
        auto before = std::chrono::steady_clock::now();
        int status = api68_render_counted(instance, block.data(), frames, &written);
        totals.busy += std::chrono::steady_clock::now() - before;
        if (status == -1 && started) {
            // The track ended in this call and the library could not start the
            // next one it requested by itself: this track is complete.
            tool::libraryReasons(instance);
            status = API68_END;
        }
        if (status == -1) {
            wav.discard();
            return tool::failure(description, "%s",
                                 tool::withReasons(tool::printable(settings.input) + ": track " +
                                                       std::to_string(info.track) + " cannot be played",
                                                   instance).c_str());
        }
        if (!wav.write(block.data(), std::uint32_t(written)))
            return tool::failure(description, "%s: %s", tool::printable(path).c_str(), wav.reason().c_str());
        rendered += written;
        if (status & API68_END)
            break;  // the track's end; what follows belongs to the next
        if (status & API68_CHANGE) {
            if (started)
                break;
            started = true;
        }
    }
    if (interrupted) {
        wav.discard();
        return interruptedStatus;
    }
    // The track stops here: its exit routine runs (no frame is rendered), so
    // that what it runs into is told as well.
    int none = 0;
    api68_request_stop(instance);
    api68_render_counted(instance, block.data(), 1, &none);
    for (const std::string& note : tool::libraryNotes(instance))
        std::fprintf(stderr, "%s: warning: %s\n", description.name, note.c_str());
    if (!wav.close())
        return tool::failure(description, "%s: %s", tool::printable(path).c_str(), wav.reason().c_str());
    totals.frames += rendered;
    return 0;
}

int run(const Settings& settings, api68_t* instance)
{
    const unsigned rate = api68_sampling_rate(instance);
    if (const std::string tooLong = WavWriter::tooLong(std::uint64_t(settings.seconds * rate), rate); !tooLong.empty())
        return tool::usageError(description, "-s %.0f: %s; render less", settings.seconds, tooLong.c_str());

    if (api68_load_path(instance, settings.input) != 0)
        return tool::failure(description, "%s",
                             tool::withReasons(tool::printable(settings.input) + ": cannot load", instance).c_str());
    const std::string output = settings.output;
    std::FILE* talk = output == "-" ? stderr : stdout;  // the lines about the tracks
    std::vector<int> tracks;
    if (settings.all) {
        for (int track = 1; track <= api68_tracks(instance); ++track)
            tracks.push_back(track);
    } else {
        tracks.push_back(int(settings.track));  // 0: the file's default track
    }

    Totals totals;
    for (int track : tracks) {
        if (api68_play(instance, track) != 0)
            return tool::failure(description, "%s",
                                 tool::withReasons(tool::printable(settings.input) + ": no track " + std::to_string(track),
                                                   instance).c_str());
        const std::string path = settings.all ? numberedName(output, track) : output;
        if (int status = renderTrack(instance, settings, path, talk, totals))
            return status;
    }
    double audio = double(totals.frames) / rate;
    double taken = std::chrono::duration<double>(totals.busy).count();
    std::fprintf(talk, "rendered %.2f s of audio in %.3f s: %.0f x realtime\n", audio, taken,
                 taken > 0 ? audio / taken : 0.0);
    return tool::exitSuccess;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (int status = readSettings(argc, argv, settings); status != tool::keepGoing)
        return status;
    std::signal(SIGINT, noteInterrupt);
    std::signal(SIGTERM, noteInterrupt);

    api68_setup setup{};
    setup.sampling_rate = unsigned(settings.rate);
    api68_t* instance = api68_init(&setup);
    if (!instance)
        return tool::failure(description, "%s", tool::withReasons("the music library does not start", nullptr).c_str());
    int status = run(settings, instance);
    api68_shutdown(instance);
    return status;
}
