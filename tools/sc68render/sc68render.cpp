// sc68render: renders tracks of a music file (SC68, SNDH, gzip, ICE!) through
// the music library into sound files: 16-bit WAV, and where libsndfile is at
// hand 24-bit and floating-point WAV, FLAC and Ogg Vorbis (sound_formats.h).
//
// Without -t the file's default track plays, with --all every track
// into its own numbered file. Without -s a track plays to its end (at most
// ten minutes); --start skips its beginning. A track whose length is a guess
// (the file gives none: the configured default time) fades out over its last
// few seconds when the render runs to that guess; --fade sets the fade of any
// render. Without -o the file is named after the input, beside it ("song.sndh"
// gives "song.wav", "song-01.wav" ... with --all), and an existing file of
// that name is left alone unless --force is given. "-o -" writes 16-bit WAV
// to standard output, for a pipe; the lines about the tracks then go to
// standard error. The last line printed tells the speed:
//   rendered S s of audio in T s: R x realtime
// A file is written under a temporary name and renamed when complete, so a
// failed run leaves no broken file and an existing one as it was; a signal
// that ends the run removes the temporary file (and the status is 128 + the
// signal's number). An output that is the input itself (the same file, by
// whatever name or link) is refused.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api68.h"
#include "command_line.h"
#include "library_messages.h"
#include "machine_option.h"
#include "atari_text.h"
#include "printable_text.h"
#include "sound_formats.h"
#include "wav_writer.h"

namespace {

constexpr double longestDefault = 600.0;  // seconds rendered without -s at most
constexpr double longestAsked = 86400.0;  // what -s, --start and --fade take at most
constexpr double guessFade = 3.0;         // seconds faded at the end of a track whose length is a guess
constexpr int blockFrames = 4096;

enum OptionId {
    trackOption,
    secondsOption,
    startOption,
    fadeOption,
    rateOption,
    outputOption,
    formatOption,
    allOption,
    forceOption,
    machineOption
};

constexpr tool::Option options[] = {
    {trackOption, 't', "track", "N", "render track N (from 1); default: the file's default track"},
    {secondsOption, 's', "seconds", "SECONDS", "render at most this long (\"90\", \"1.5\", \"1:30\")"},
    {startOption, 0, "start", "TIME", "begin this far into the track (\"0\", \"30\", \"1:30\")"},
    {fadeOption, 0, "fade", "SECONDS", "fade out over the last SECONDS (0: none); see below for the default"},
    {rateOption, 'r', "rate", "HZ", "output rate, 8000 to 192000; default: the configured one"},
    {outputOption, 'o', "output", "OUT", "the file to write; \"-\" for standard output (16-bit WAV)"},
#ifdef ZR_HAVE_SNDFILE
    {formatOption, 'f', "format", "FORMAT", "wav, wav24, float, flac or ogg; default: by OUT's extension"},
#else
    {formatOption, 'f', "format", "FORMAT", "wav, the only format of this build"},
#endif
    {allOption, 'a', "all", nullptr, "render every track, into OUT-01.wav, OUT-02.wav, ..."},
    {forceOption, 0, "force", nullptr, "without -o, replace a file of the name sc68render picks"},
    tool::machineOption(machineOption),
    tool::verboseOption,
};

constexpr tool::Tool description = {
    "sc68render",
    "[OPTIONS] FILE [-o OUT]",
    "Renders a track of an SC68 or SNDH file (gzip or ICE! packed too) into a sound\n"
    "file of stereo frames.",
    options,
    "Without -s a track plays to its end, ten minutes at most. When the file gives\n"
    "no length for a track, its length is a guess (the configured default time, 3:00\n"
    "unless changed): a render that runs to it fades out over its last 3 s unless\n"
    "--fade says otherwise. Other renders fade only with --fade.\n"
    "\n"
    "Without -o the output is named after FILE, beside it, with the format's\n"
    "extension (song.sndh: song.wav; with --all song-01.wav, song-02.wav, ...); an\n"
    "existing file of that name is kept and the run fails, unless --force is given.\n"
    "With -o the file named is replaced when the render is complete.\n"
    "\n"
#ifdef ZR_HAVE_SNDFILE
    "Formats (--format, else by OUT's extension: .flac FLAC, .ogg or .oga Ogg\n"
    "Vorbis, anything else WAV): wav 16-bit PCM, wav24 24-bit PCM, float 32-bit\n"
    "floating point WAV, flac FLAC 16-bit, ogg Ogg Vorbis.\n"
#else
    "This build (Windows) writes 16-bit WAV only: it is made without libsndfile,\n"
    "which gives the other formats (24-bit and floating-point WAV, FLAC, Ogg Vorbis)\n"
    "on Linux.\n"
#endif
    "\n"
    "The last line printed tells the speed: \"rendered S s of audio in T s: R x\n"
    "realtime\".\n",
};

struct Settings {
    const char* input = nullptr;
    const char* output = nullptr;  // none: named after the input
    long track = 0;                // 0: the file's default track
    double seconds = 0;            // 0: the track's length
    double start = 0;              // seconds skipped at the track's start
    double fade = -1;              // seconds faded at the end; negative: the default
    long rate = 0;                 // 0: the configured rate
    bool all = false;
    int machine = API68_MACHINE_AUTO;
    bool force = false;
    bool formatGiven = false;
    SoundFormat format = SoundFormat::wav16;
};

// "0", or a length as -s takes it.
bool readTime(const char* text, double& value)
{
    if (std::string(text) == "0") {
        value = 0;
        return true;
    }
    return tool::readSeconds(text, longestAsked, value);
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
        case startOption:
            if (!readTime(given.value, settings.start))
                return tool::badValue(description, given, "a time in the track (0 to 86400 seconds, or M:SS)");
            break;
        case fadeOption:
            if (!readTime(given.value, settings.fade))
                return tool::badValue(description, given, "a length in seconds (0 to 86400)");
            break;
        case rateOption:
            if (!tool::readInteger(given.value, 8000, 192000, settings.rate))
                return tool::badValue(description, given, "a rate in Hz (8000 to 192000)");
            break;
        case outputOption: settings.output = given.value; break;
        case formatOption:
            if (!soundFormatNamed(given.value, settings.format))
#ifdef ZR_HAVE_SNDFILE
                return tool::badValue(description, given, "a format (wav, wav24, float, flac or ogg)");
#else
                return tool::badValue(description, given, "a format of this build (wav: it writes WAV only)");
#endif
            settings.formatGiven = true;
            break;
        case allOption: settings.all = true; break;
        case machineOption:
            if (int status = tool::takeMachine(description, given, settings.machine); status != tool::keepGoing)
                return status;
            break;
        case forceOption: settings.force = true; break;
        }
    }
    if (line.operands.size() != 1)
        return tool::usageError(description, line.operands.empty() ? "no input file" : "one input file at a time");
    settings.input = line.operands[0];
    if (settings.all && settings.track)
        return tool::usageError(description, "--all and -t exclude each other");
    const bool toStandardOutput = settings.output && std::string(settings.output) == "-";
    if (settings.all && toStandardOutput)
        return tool::usageError(description, "--all writes numbered files, not standard output");
    if (settings.output && !toStandardOutput && !settings.formatGiven &&
        !soundFormatOf(settings.output, settings.format))
        return tool::usageError(description, "%s: this build writes WAV only (see --help)",
                                tool::printable(settings.output).c_str());
    if (toStandardOutput && settings.format != SoundFormat::wav16)
        return tool::usageError(description, "standard output takes 16-bit WAV only; name a file for --format %s",
                                soundFormatInfo(settings.format).name);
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

// The output named after the input: its name with the format's extension in
// place of its own ("music/song.sndh" gives "music/song.wav").
std::string nameAfterInput(const std::string& input, SoundFormat format)
{
    const std::size_t slash = input.find_last_of("/\\");
    const std::size_t dot = input.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? input.substr(0, dot) : input) + soundFormatInfo(format).extension;
}

// True when `output` names the file `input` is (same device and inode,
// through links too): writing it would put the render over its own source.
bool sameFile(const char* input, const std::string& output)
{
    std::error_code error;
    return std::filesystem::equivalent(input, output, error) && !error;
}

struct Totals {
    long long frames = 0;
    std::chrono::steady_clock::duration busy{};
};

// Fades the frames [from, from + count) of a render whose fade spans the
// frames [fadeStart, fadeStart + fadeFrames): each sample times the frames
// left of the fade over its length, in integers (the same bytes on every
// build), reaching 0 after the last frame.
void fadeOut(std::int16_t* frames, long long from, int count, long long fadeStart, long long fadeFrames)
{
    // Frames up to fadeStart keep their level: the loop starts past them.
    for (int i = int(std::clamp(fadeStart - from + 1, 0LL, (long long)count)); i < count; ++i) {
        const long long left = fadeStart + fadeFrames - (from + i);
        for (int side = 0; side < 2; ++side) {
            std::int16_t& sample = frames[2 * i + side];
            sample = std::int16_t(sample * std::max(left, 0LL) / fadeFrames);
        }
    }
}

// One track's render, as worked out from the settings and the track.
struct TrackPlan {
    long long skip = 0;      // frames rendered and dropped first (--start)
    long long wanted = 0;    // frames to write at most
    long long expected = 0;  // frames to write, the track's own end coming first
    long long fade = 0;      // frames faded at the end
    bool guessedFade = false;
};

// 0 and the plan, or the exit status.
int planTrack(const Settings& settings, const api68_music_info_t& info, unsigned rate, TrackPlan& plan)
{
    const auto length = static_cast<long long>(info.length_frames);  // 64 bits: never wraps
    plan.skip = static_cast<long long>(settings.start * rate);
    if (plan.skip >= length)
        return tool::usageError(description, "--start: track %d lasts %.1f s; start before its end", info.track,
                                double(length) / rate);
    const long long rest = length - plan.skip;
    plan.wanted = settings.seconds ? static_cast<long long>(settings.seconds * rate)
                                   : std::min(rest, static_cast<long long>(longestDefault * rate));
    plan.expected = std::min(plan.wanted, rest);
    const bool toTheGuess = !info.length_known && plan.expected == rest;
    double fade = settings.fade;
    if (fade < 0) {
        plan.guessedFade = toTheGuess;
        fade = toTheGuess ? guessFade : 0;
    }
    plan.fade = std::min(static_cast<long long>(fade * rate), plan.expected);
    return 0;
}

// Renders the requested track into `path`: 0, or the exit status.
int renderTrack(api68_t* instance, const Settings& settings, const std::string& path, bool named, std::FILE* talk,
                Totals& totals)
{
    api68_music_info_t info{};
    api68_music_info(instance, &info, 0);
    const unsigned rate = api68_sampling_rate(instance);
    TrackPlan plan;
    if (int status = planTrack(settings, info, rate, plan))
        return status;
    std::string title = tool::fileText(info.title);
    if (info.author && *info.author)
        title += " - " + tool::fileText(info.author);
    std::fprintf(talk, "track %d/%d: %s, %u Hz replay, %u Hz output%s%s\n", info.track, info.tracks, title.c_str(),
                 info.frequency, rate, named ? " -> " : "", named ? tool::printable(path).c_str() : "");
    if (plan.guessedFade)
        std::fprintf(talk, "the file gives no length: %.0f s is a guess, the last %.0f s fade out (--fade 0: none)\n",
                     info.time_ms / 1000.0, double(plan.fade) / rate);

    std::unique_ptr<SoundWriter> writer = makeSoundWriter(settings.format);
    if (!writer->open(path, rate, std::uint64_t(plan.expected)))
        return tool::failure(description, "%s: %s", tool::printable(path).c_str(), writer->reason().c_str());

    std::vector<std::int16_t> block(2 * blockFrames);
    long long skipped = 0, rendered = 0;
    bool started = false;
    while (rendered < plan.wanted) {
        const long long goal = skipped < plan.skip ? plan.skip - skipped : plan.wanted - rendered;
        int frames = int(std::min<long long>(blockFrames, goal));
        int written = 0;
        auto before = std::chrono::steady_clock::now();
        int status = api68_render_counted(instance, block.data(), frames, &written);
        totals.busy += std::chrono::steady_clock::now() - before;
        totals.frames += written;
        if (status == -1 && started) {
            // The track ended in this call and the library could not start the
            // next one it requested by itself: this track is complete.
            tool::libraryReasons(instance);
            status = API68_END;
        }
        if (status == -1) {
            writer->discard();
            return tool::failure(description, "%s",
                                 tool::withReasons(tool::printable(settings.input) + ": track " +
                                                       std::to_string(info.track) + " cannot be played",
                                                   instance)
                                     .c_str());
        }
        if (skipped < plan.skip) {
            skipped += written;
        } else {
            fadeOut(block.data(), rendered, written, plan.expected - plan.fade, plan.fade);
            if (!writer->write(block.data(), std::uint32_t(written)))
                return tool::failure(description, "%s: %s", tool::printable(path).c_str(), writer->reason().c_str());
            rendered += written;
        }
        if (status & API68_END)
            break;  // the track's end; what follows belongs to the next
        if (status & API68_CHANGE) {
            if (started)
                break;
            started = true;
        }
    }
    // The track stops here: its exit routine runs (no frame is rendered), so
    // that what it runs into is told as well.
    int none = 0;
    api68_request_stop(instance);
    api68_render_counted(instance, block.data(), 1, &none);
    for (const std::string& note : tool::libraryNotes(instance))
        std::fprintf(stderr, "%s: warning: %s\n", description.name, note.c_str());
    if (!writer->close())
        return tool::failure(description, "%s: %s", tool::printable(path).c_str(), writer->reason().c_str());
    return 0;
}

int run(const Settings& settings, api68_t* instance)
{
    const unsigned rate = api68_sampling_rate(instance);
    api68_set_machine(instance, settings.machine);
    if (settings.format == SoundFormat::wav16) {
        if (const std::string tooLong = WavWriter::tooLong(std::uint64_t(settings.seconds * rate), rate);
            !tooLong.empty())
            return tool::usageError(description, "-s %.0f: %s; render less", settings.seconds, tooLong.c_str());
    }

    if (api68_load_path(instance, settings.input) != 0)
        return tool::failure(description, "%s", tool::loadFailure(settings.input, instance).c_str());
    const bool named = !settings.output;  // the name is sc68render's choice
    const std::string output = named ? nameAfterInput(settings.input, settings.format) : settings.output;
    std::FILE* talk = output == "-" ? stderr : stdout;  // the lines about the tracks
    std::vector<int> tracks;
    if (settings.all) {
        for (int track = 1; track <= api68_tracks(instance); ++track)
            tracks.push_back(track);
    } else {
        tracks.push_back(int(settings.track));  // 0: the file's default track
    }
    for (int track : tracks) {
        const std::string path = settings.all ? numberedName(output, track) : output;
        if (output != "-" && sameFile(settings.input, path))
            return tool::usageError(description, "%s is the input file: the output would take its place",
                                    tool::printable(path).c_str());
        std::error_code error;
        if (named && !settings.force && std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            return tool::failure(description, "%s exists: not replaced (name the output with -o, or --force)",
                                 tool::printable(path).c_str());
    }

    Totals totals;
    for (int track : tracks) {
        if (api68_play(instance, track) != 0)
            return tool::failure(description, "%s",
                                 tool::withReasons(tool::printable(settings.input) + ": no track " +
                                                       std::to_string(track),
                                                   instance)
                                     .c_str());
        const std::string path = settings.all ? numberedName(output, track) : output;
        if (int status = renderTrack(instance, settings, path, settings.all || named, talk, totals))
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

    api68_setup setup{};
    setup.sampling_rate = unsigned(settings.rate);
    api68_t* instance = api68_init(&setup);
    if (!instance)
        return tool::failure(description, "%s", tool::withReasons("the music library does not start", nullptr).c_str());
    int status = run(settings, instance);
    api68_shutdown(instance);
    return status;
}
