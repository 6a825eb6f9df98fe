// sc68dump FILE [-t TRACK] [-n PASSES] [--writes] [--machine st|ste]
//
// The YM-2149's registers of an Atari ST track, pass by pass: for each replay
// pass one line, the pass number (from 0), a space, then registers 0 to 13 as
// they stand at the end of the pass, two upper-case hex digits each, joined by
// '-', with ".." for a register not written since the track started:
//   12 23-03-23-03-C8-00-1C-38-0D-0D-00-..-..-0A
// With --writes, every register write instead, one a line: the 68000 cycle
// from the track's start, the register and the value in hex:
//   160311 08 0D
// -n limits the passes (default 250, five seconds of most music); the log
// stops at the track's end in any case, before the next track starts.
// Without -t the file's default track is logged. Every Atari track drives a
// YM-2149, STE tracks that name only the DMA sound too. Exit 1 with the
// reason when the file cannot be played (an Amiga track has no YM-2149), 2
// for a wrong command line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api68.h"
#include "command_line.h"
#include "library_messages.h"
#include "machine_option.h"
#include "printable_text.h"

namespace {

constexpr int shownRegisters = 14;
constexpr int blockFrames = 1024;
constexpr unsigned atariSt = 1, steDmaSound = 2;  // api68_music_info_t's hardware bits
constexpr long defaultPasses = 250;

enum OptionId { trackOption, passesOption, writesOption, machineOption };

constexpr tool::Option options[] = {
    {trackOption, 't', "track", "N", "the track to log (default: the file's default track)"},
    {passesOption, 'n', "passes", "PASSES", "log this many replay passes (default 250)"},
    {writesOption, 'w', "writes", nullptr, "every register write, with its cycle, instead of the passes"},
    tool::machineOption(machineOption),
    tool::verboseOption,
};

constexpr tool::Tool description = {
    "sc68dump",
    "[OPTIONS] FILE",
    "Prints what an Atari ST track's replay does to the YM-2149, pass by pass.",
    options,
    "Each pass is one line: its number (from 0), then registers 0 to 13 as they\n"
    "stand at its end, two hex digits each, joined by '-', \"..\" for a register\n"
    "not written since the track started:\n"
    "  12 23-03-23-03-C8-00-1C-38-0D-0D-00-..-..-0A\n"
    "With --writes, one line a write: the 68000 cycle from the track's start, the\n"
    "register and the value in hex (\"160311 08 0D\").\n",
};

struct Settings {
    const char* input = nullptr;
    long track = 0;  // 0: the file's default track
    long passes = defaultPasses;
    bool writes = false;
    int machine = API68_MACHINE_AUTO;
};

struct Log {
    const Settings* settings;
    int registers[shownRegisters];  // -1: not written
    long passesDone = 0;
};

void logged(void* cookie, int reg, int value, unsigned long long cycle)
{
    Log& log = *static_cast<Log*>(cookie);
    if (log.passesDone >= log.settings->passes)
        return;
    if (reg >= 0) {
        if (reg < shownRegisters)
            log.registers[reg] = value;
        if (log.settings->writes)
            std::printf("%llu %02X %02X\n", cycle, reg, value);
        return;
    }
    if (!log.settings->writes) {
        std::printf("%d ", value);
        for (int n = 0; n < shownRegisters; ++n) {
            if (log.registers[n] < 0)
                std::printf(n ? "-.." : "..");
            else
                std::printf(n ? "-%02X" : "%02X", log.registers[n]);
        }
        std::printf("\n");
    }
    ++log.passesDone;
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
                return tool::badValue(description, given, "a track number from 1 to 99");
            break;
        case passesOption:
            if (!tool::readInteger(given.value, 1, 100000000, settings.passes))
                return tool::badValue(description, given, "a number of passes from 1 to 100000000");
            break;
        case writesOption: settings.writes = true; break;
        case machineOption:
            if (int status = tool::takeMachine(description, given, settings.machine); status != tool::keepGoing)
                return status;
            break;
        default: break;
        }
    }
    if (line.operands.size() != 1)
        return tool::usageError(description, line.operands.empty() ? "no file" : "one file at a time");
    settings.input = line.operands[0];
    return tool::keepGoing;
}

int failure(api68_t* instance, const std::string& what)
{
    int status = tool::failure(description, "%s", tool::withReasons(what, instance).c_str());
    api68_shutdown(instance);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (int status = readSettings(argc, argv, settings); status != tool::keepGoing)
        return status;

    api68_setup setup{};
    api68_t* instance = api68_init(&setup);
    if (!instance)
        return tool::failure(description, "%s", tool::withReasons("the music library does not start", nullptr).c_str());
    api68_set_machine(instance, settings.machine);
    const std::string file = tool::printable(settings.input);
    if (api68_load_path(instance, settings.input) != 0) {
        int status = tool::failure(description, "%s", tool::loadFailure(settings.input, instance).c_str());
        api68_shutdown(instance);
        return status;
    }
    if (api68_play(instance, int(settings.track)) != 0)
        return failure(instance, file + ": no track " + std::to_string(settings.track));
    api68_music_info_t info{};
    api68_music_info(instance, &info, 0);
    if (!(info.hardware & (atariSt | steDmaSound)))
        return failure(instance,
                       file + ": track " + std::to_string(info.track) + " is not Atari ST music: it has no YM-2149");

    Log log{&settings, {}, 0};
    for (int& reg : log.registers)
        reg = -1;
    api68_set_register_log(instance, logged, &log);
    std::vector<short> frames(2 * blockFrames);
    // Never more frames than the track has: a call that reached its end would
    // go on to start the next track, whose init would be logged.
    unsigned long long left = info.length_frames;
    while (log.passesDone < settings.passes && left > 0) {
        int written = 0;
        int status = api68_render_counted(instance, frames.data(), int(std::min<unsigned long long>(blockFrames, left)),
                                          &written);
        if (status < 0)
            return failure(instance, file + ": track " + std::to_string(info.track) + " cannot be played");
        left -= unsigned(written);
        if (status & (API68_END | API68_STOPPED | API68_IDLE))  // the track has ended
            break;
    }
    for (const std::string& note : tool::libraryNotes(instance))
        std::fprintf(stderr, "%s: warning: %s\n", description.name, note.c_str());
    api68_shutdown(instance);
    return tool::exitSuccess;
}
