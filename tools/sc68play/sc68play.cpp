// sc68play: plays music files (SC68, SNDH, gzip or ICE! packed) on the sound
// device, file after file, each of its tracks in turn, with no gap between
// them.
//
// On a terminal one status line is redrawn in place and keys steer the run
// (terminal.h); otherwise each track gets a line as it starts. A file that
// does not load is reported on standard error and passed over, and the exit
// status is then 1; so it is when there is no sound device. A run ended by a
// signal exits with 128 + its number, the terminal restored.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "api68.h"
#include "audio_devices.h"
#include "audio_output.h"
#include "command_line.h"
#include "gain.h"
#include "library_messages.h"
#include "machine_option.h"
#include "playlist.h"
#include "printable_text.h"
#include "status_line.h"
#include "terminal.h"

#ifndef _WIN32
#include "platform/extensions.h"
#endif

namespace {

// 86400 seconds is 24 hours.
constexpr double longestAsked = 86400.0;  // what -s and --start take at most
constexpr double seekStep = 5.0;          // seconds a seek key moves
constexpr long mostRepeats = 9999;
// 20 ms is also how long readKey or waitForPlayed waits in each pass of the main loop.
constexpr int waitStep = 20;  // ms between looks at the keys, the device and the signals
// An exit status of 128 plus the signal number is what shells report for a run ended by that
// signal.
constexpr int signalStatusBase = 128;

// readSettings switches on these ids for each given option.
enum OptionId {
    trackOption,
    secondsOption,
    startOption,
    loopOption,
    repeatOption,
    shuffleOption,
    gainOption,
    rateOption,
    deviceOption,
    listDevicesOption,
    machineOption
};

constexpr tool::Option options[] = {
    {trackOption, 't', "track", "N", "play only track N (from 1) of each file"},
    {secondsOption, 's', "seconds", "SECONDS", "play each track at most this long (\"90\", \"1.5\", \"1:30\")"},
    {startOption, 0, "start", "TIME", "start each track TIME in (\"45\", \"1:30\"; see seeking below)"},
    {loopOption, 'l', "loop", nullptr, "play the list again after its end, until stopped"},
    {repeatOption, 0, "repeat", "N", "play each track N more times before the next (0 to 9999; -1: for ever)"},
    {shuffleOption, 0, "shuffle", nullptr, "play the files in a random order (each one's tracks in turn)"},
    {gainOption, 0, "gain", "DB", "louder or softer by DB decibels, -60 to +20 (default 0)"},
    {rateOption, 'r', "rate", "HZ", "output rate, 8000 to 192000; default: the configured one"},
    {deviceOption, 'd', "device", "NAME", "the sound device, a name or number from --list-devices"},
    {listDevicesOption, 0, "list-devices", nullptr, "print the sound devices and exit"},
    tool::machineOption(machineOption),
    tool::verboseOption,
};

// The keys, as --help and the ? key show them.
constexpr const char keysHelp[] = "Keys on a terminal:\n"
                                  "  space         pause, play on\n"
                                  "  n, p          next, previous track\n"
                                  "  right, left   next, previous file (the arrow keys)\n"
                                  "  . ,           forward, back 5 seconds\n"
                                  "  r             repeat the track for ever, or not\n"
                                  "  + -           gain up, down 1 dB (= for +)\n"
                                  "  ?             these keys\n"
                                  "  q, Escape     quit\n";

constexpr const char seekingHelp[] = "Seeking (the keys . and , and --start) renders the music, as fast as the\n"
                                     "processor goes and without sound, up to the point: forward from where the\n"
                                     "track is; back by starting the track again and rendering up to the point.\n";

constexpr const char lengthsHelp[] = "A length such as \"3:00?\" is a guess (the file gives none); an endless track\n"
                                     "shows no progress bar.\n";

// Built once at namespace scope, so the pointer that description keeps from c_str() stays valid
// for the whole run.
const std::string details = std::string(keysHelp) + "\n" + seekingHelp + lengthsHelp;

const tool::Tool description = {
    "sc68play",
    "[OPTIONS] FILE...",
    "Plays SC68 and SNDH files (gzip or ICE! packed too) on the sound device, file\n"
    "after file, each of its tracks in turn from the file's default one (p goes back\n"
    "to the tracks before it).",
    options,
    details.c_str(),
};

struct Settings {
    PlaylistSettings playlist;
    double gain = 0;  // dB
    long rate = 0;    // 0: the configured rate
    const char* device = nullptr;
    bool listDevices = false;
    int machine = API68_MACHINE_AUTO;
};

// Returns tool::keepGoing to go on; any other value is the exit status.
int readSettings(int argc, char** argv, Settings& settings)
{
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options) {
        long number = 0;
        switch (given.option->id) {
        case trackOption:
            if (!tool::readInteger(given.value, 1, 99, number))
                return tool::badValue(description, given, "a track number (1 to 99)");
            settings.playlist.track = int(number);
            break;
        case secondsOption:
            if (!tool::readSeconds(given.value, longestAsked, settings.playlist.seconds))
                return tool::badValue(description, given, "a length in seconds (above 0, at most 86400)");
            break;
        case startOption:
            if (!tool::readTimePoint(given.value, longestAsked, settings.playlist.start))
                return tool::badValue(description, given, "a point in a track (0 to 86400 seconds, \"1:30\")");
            break;
        case loopOption: settings.playlist.loop = true; break;
        case repeatOption:
            // "-1" is matched as text first, because the range read accepts only 0 to 9999.
            if (std::string(given.value) == "-1")
                number = -1;
            else if (!tool::readInteger(given.value, 0, mostRepeats, number))
                return tool::badValue(description, given, "a number of repeats (0 to 9999, or -1 for ever)");
            settings.playlist.repeat = int(number);
            break;
        case shuffleOption:
            settings.playlist.shuffle = true;
            // A fresh seed on each run gives a different order each time.
            settings.playlist.shuffleSeed = std::random_device{}();
            break;
        case gainOption:
            if (!tool::readDecimal(given.value, gain::lowest, gain::highest, settings.gain))
                return tool::badValue(description, given, "a gain in dB (-60 to +20)");
            break;
        case rateOption:
            if (!tool::readInteger(given.value, 8000, 192000, settings.rate))
                return tool::badValue(description, given, "a rate in Hz (8000 to 192000)");
            break;
        case deviceOption: settings.device = given.value; break;
        case listDevicesOption: settings.listDevices = true; break;
        case machineOption:
            if (int status = tool::takeMachine(description, given, settings.machine); status != tool::keepGoing)
                return status;
            break;
        }
    }
    // --list-devices needs no files, so the operand check is skipped.
    if (settings.listDevices)
        return tool::keepGoing;
    if (line.operands.empty())
        return tool::usageError(description, "no file to play");
    settings.playlist.files.assign(line.operands.begin(), line.operands.end());
    return tool::keepGoing;
}

int listDevices()
{
    std::vector<std::string> names;
    std::string reason;
    if (!listAudioDevices(names, reason))
        return tool::failure(description, "no sound: %s", tool::printable(reason).c_str());
    for (std::size_t i = 0; i < names.size(); ++i)
        std::printf("%zu: %s\n", i, tool::printable(names[i]).c_str());
    return tool::exitSuccess;
}

// Turns a wave-output code into a reason; any code not listed gets the general message.
const char* openFailure(int32_t result)
{
    switch (result) {
    case waveNoDriver: return "no audio driver";
    case waveBadDeviceId: return "no such sound device, or it cannot be opened";
    case waveDeviceAllocated: return "the sound device is in use";
    case waveBadFormat: return "the sound device does not take 16-bit stereo at this rate";
    case waveNoMemory: return "out of memory";
    default: return "the sound device cannot be opened";
    }
}

// The terminal's status line: drawn in place, cleared for a message.
class Screen {
public:
    explicit Screen(bool shown) : shown_(shown) {}

    void draw(const std::string& line)
    {
        // The loop calls draw every 20 ms or so, and an unchanged line is not written again.
        if (!shown_ || line == last_)
            return;
        const std::size_t columns = tool::columnsOf(line);
        // \r returns to column 0, then spaces cover what the longer previous line left. Going from
        // 60 columns to 52 pads with 8 spaces.
        std::printf("\r%s%s", line.c_str(), std::string(drawn_ > columns ? drawn_ - columns : 0, ' ').c_str());
        tool::flushStandardOutput();
        last_ = line;
        drawn_ = columns;
    }

    void message(const std::string& text)
    {
        // Clearing first keeps the message from being written over the status line.
        clear();
        std::fprintf(stderr, "%s: %s\n", description.name, text.c_str());
    }

    // Lines of text above the status line, which is drawn again after them.
    void lines(const std::string& text)
    {
        clear();
        std::fputs(text.c_str(), stdout);
        tool::flushStandardOutput();
    }

    void clear()
    {
        if (shown_ && drawn_) {
            // Overwrites the drawn columns with spaces and returns to column 0 for the text that
            // follows.
            std::printf("\r%s\r", std::string(drawn_, ' ').c_str());
            tool::flushStandardOutput();
        }
        drawn_ = 0;
        // Cleared so the next draw is not skipped as unchanged.
        last_.clear();
    }

    // Leaves the status line as it stands and goes to the next line.
    void finish()
    {
        if (shown_ && drawn_)
            std::printf("\n");
        tool::flushStandardOutput();
        drawn_ = 0;
    }

private:
    bool shown_;
    std::string last_;
    std::size_t drawn_ = 0;  // columns on the line
};

int play(const Settings& settings, api68_t* instance, UINT deviceId)
{
    // The library's rate, which is the asked rate or its configured one; the device opens at the
    // same rate.
    const unsigned rate = api68_sampling_rate(instance);
    AudioOutput audio;
    if (int32_t result = audio.open(deviceId, rate); result != waveOk) {
        std::string reason = openFailure(result);
#ifndef _WIN32
        // Adds the platform's own error text when there is any.
        if (*lastPlatformError())
            reason += std::string(" (") + lastPlatformError() + ")";
#endif
        return tool::failure(description, "no sound: %s", tool::printable(reason).c_str());
    }

    const bool statusShown = isTerminal(stdout);
    Screen screen(statusShown);
    PlaylistEvents events;
    events.failed = [&screen](const std::string& what) { screen.message(what); };
    events.warned = [&screen](const std::string& what) { screen.message("warning: " + what); };
    // Without a terminal, each track gets a line as its first frames are rendered, which is ahead
    // of when it is heard.
    events.trackStarted = [statusShown, rate](const NowPlaying& playing) {
        if (!statusShown) {
            std::printf("%s\n", trackLine(playing, rate).c_str());
            tool::flushStandardOutput();
        }
    };
    Playlist playlist(instance, settings.playlist, events);

    watchStopSignals();
    const bool keys = startKeys();
    NowPlaying shown;
    bool showNextQueued = false;  // after a move, before anything of it is heard
    double decibels = settings.gain;
    for (bool quit = false; !quit && !stopSignal();) {
        // Fills every free buffer in turn. A buffer that renders 0 frames is not queued.
        for (int buffer; !playlist.finished() && (buffer = audio.freeBuffer()) >= 0;) {
            const int frames = playlist.render(audio.samples(buffer), AudioOutput::bufferFrames);
            // Gain is applied after rendering, on the rendered frames only, before the buffer is
            // queued.
            gain::apply(audio.samples(buffer), frames, decibels);
            if (frames > 0) {
                audio.queue(buffer, frames, playlist.playing());
                // After a move, the status shows the new track as soon as its first buffer is
                // queued, instead of keeping the old one until the new one is heard.
                if (showNextQueued)
                    shown = playlist.playing();
                showNextQueued = false;
            }
            // Fewer frames than asked means the list has ended.
            if (frames < AudioOutput::bufferFrames)
                break;  // the list's end
        }
        // Stops only after the last queued buffers have played.
        if (playlist.finished() && audio.allPlayed())
            break;
        // Changes shown only when a buffer has played since the last look.
        audio.takeHeard(shown);
        // Nothing is drawn until a stamp is known.
        if (shown.file >= 0) {
            std::string marks;
            // For example, "repeat 3 +2 dB", or just "repeat" for repeating for ever.
            if (playlist.repeat() != 0)
                marks = playlist.repeat() < 0 ? "repeat" : "repeat " + std::to_string(playlist.repeat());
            if (const std::string level = gain::shown(decibels); !level.empty())
                marks += (marks.empty() ? "" : " ") + level;
            screen.draw(statusLine(shown, rate, audio.paused(), terminalColumns(), marks));
        }

        Key key = Key::none;
        // Without keys the loop waits for a buffer to play instead, so it wakes in time to refill
        // it.
        if (keys)
            key = readKey(waitStep);
        else
            audio.waitForPlayed(waitStep);
        // A move counts from the track heard (the rendering runs some
        // buffers ahead, maybe into the next track); what is queued goes.
        const auto move = [&](void (Playlist::*to)()) {
            // Queued buffers are dropped first, so frames from the old position are not heard and
            // the move counts from the track heard.
            audio.dropQueued();
            if (shown.file >= 0)
                playlist.countFrom(shown.file, shown.track);
            (playlist.*to)();
            showNextQueued = true;
        };
        // A seek counts from the point heard; nothing of it is shown before
        // it is heard, as after a move.
        const auto seek = [&](double seconds) {
            if (shown.file < 0)
                return;
            audio.dropQueued();
            // At 44100 Hz a seek moves ±220500 frames from the heard point; seek clamps a point
            // before the start to 0.
            playlist.seek(shown.file, shown.track, shown.position + static_cast<long long>(seconds * rate));
            showNextQueued = true;
        };
        switch (key) {
        case Key::pause: audio.pause(!audio.paused()); break;
        case Key::quit: quit = true; break;
        case Key::nextTrack: move(&Playlist::nextTrack); break;
        case Key::previousTrack: move(&Playlist::previousTrack); break;
        case Key::nextFile: move(&Playlist::nextFile); break;
        case Key::previousFile: move(&Playlist::previousFile); break;
        case Key::seekForward: seek(seekStep); break;
        case Key::seekBack: seek(-seekStep); break;
        // Switches between no repeats and repeating for ever, whatever count --repeat gave.
        case Key::repeat: playlist.setRepeat(playlist.repeat() != 0 ? 0 : -1); break;
        case Key::gainUp: decibels = gain::stepped(decibels, 1); break;
        case Key::gainDown: decibels = gain::stepped(decibels, -1); break;
        case Key::help: screen.lines(keysHelp); break;
        default: break;
        }
    }
    // The status line is finished and the terminal restored before the device closes.
    screen.finish();
    restoreTerminal();
    audio.close();
    if (stopSignal())
        return signalStatusBase + stopSignal();
    return playlist.anyFailed() ? tool::exitFailure : tool::exitSuccess;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (int status = readSettings(argc, argv, settings); status != tool::keepGoing)
        return status;
    if (settings.listDevices)
        return listDevices();

    // WAVE_MAPPER, the platform's default device, is used unless --device names one.
    UINT deviceId = WAVE_MAPPER;
    if (settings.device) {
        std::vector<std::string> names;
        std::string reason;
        if (!listAudioDevices(names, reason))
            return tool::failure(description, "no sound: %s", tool::printable(reason).c_str());
        // The name or number given is resolved against the listed devices.
        if (!findAudioDevice(names, settings.device, deviceId))
            return tool::failure(description, "no sound device '%s' (--list-devices lists them)",
                                 tool::printable(settings.device).c_str());
    }

    api68_setup setup{};
    // 0 leaves the library's configured rate in use.
    setup.sampling_rate = unsigned(settings.rate);
    api68_t* instance = api68_init(&setup);
    if (!instance)
        return tool::failure(description, "%s", tool::withReasons("the music library does not start", nullptr).c_str());
    // The machine is set before play starts any file.
    api68_set_machine(instance, settings.machine);
    const int status = play(settings, instance, deviceId);
    // The library instance outlives play, which returns only after the device is closed.
    api68_shutdown(instance);
    return status;
}
