// sndh-bench [OPTIONS] [FILE...]
//
// Renders SECONDS (60) of each file's default track through api68_ on this
// thread (less when the track ends first), the best of three runs, and prints for each file how much faster
// than real time it went: by the thread's own CPU time (what one core gives,
// whatever else the machine does) and by the wall clock. Without files: the
// SNDH files of tests/data/sndh and worst_case.sndh, our own replay that keeps
// all four MFP timers writing the YM at 8-16 kHz (tools/sndh-bench/worst_case.s).
// One line a file:
//   Bla.sndh: 60 s in 0.089 s of CPU: 674 x realtime (wall clock: 0.093 s, 645 x)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api68.h"
#include "command_line.h"
#include "cpu_time.h"
#include "library_messages.h"
#include "machine_option.h"
#include "printable_text.h"

namespace {

enum OptionId { secondsOption, machineOption };

constexpr tool::Option options[] = {
    {secondsOption, 's', "seconds", "SECONDS",
     "render this long of each file, at most 3600 (default 60), or to the track's end"},
    tool::machineOption(machineOption),
    tool::verboseOption,
};

constexpr tool::Tool description = {
    "sndh-bench",
    "[OPTIONS] [FILE...]",
    "Renders each file's default track on this thread (the best of three runs) and\n"
    "prints how much faster than real time it went, by the thread's CPU time and by\n"
    "the wall clock. Without files: the SNDH files of tests/data/sndh and a worst\n"
    "case of our own (four MFP timers at 8-16 kHz writing the YM-2149).",
    options,
    nullptr,
};

constexpr int runs = 3;
constexpr int blockFrames = 11025;
const char* const defaultFiles[] = {"Bla.sndh", "Lap_27.sndh", "Sad.sndh", "Yaa_Taaru.sndh"};

// What separates the names of a path: Windows takes a backslash as well.
#ifdef _WIN32
constexpr const char* pathSeparators = "/\\";
#else
constexpr const char* pathSeparators = "/";
#endif

// The file's own name, without the folders before it.
std::string leafName(const std::string& path) { return path.substr(path.find_last_of(pathSeparators) + 1); }

struct Timing {
    double cpu = 1e9;
    double wall = 1e9;
    double seconds = 0;  // how much was rendered: less than asked when the track ends first
};

// Renders `seconds` of the file's default track; false when it cannot. With
// `warn`, what the replay ran into goes to standard error as warnings.
bool timeRendering(const char* path, double seconds, int machine, bool warn, Timing& best)
{
    api68_setup setup{};
    setup.user_path = "";  // no configuration file: the defaults, every run
    api68_t* instance = api68_init(&setup);
    api68_set_machine(instance, machine);
    if (!instance || api68_load_path(instance, path) != 0) {
        tool::failure(description, "%s", tool::loadFailure(path, instance).c_str());
        api68_shutdown(instance);
        return false;
    }
    std::vector<short> buffer(2 * blockFrames);
    const long frames = long(seconds * setup.sampling_rate);
    bool ok = api68_play(instance, 0) == 0 && api68_render(instance, buffer.data(), 1) >= 0;  // starts the track
    double cpuStart = tool::threadCpuSeconds();
    auto wallStart = std::chrono::steady_clock::now();
    // Up to the track's end at most: past it the library renders silence.
    long done = 0;
    for (bool ended = false; ok && !ended && done < frames;) {
        int written = 0;
        const int status = api68_render_counted(instance, buffer.data(),
                                                int(std::min<long>(blockFrames, frames - done)), &written);
        ok = status >= 0;
        ended = ok && (status & API68_END);
        done += written;
    }
    double cpu = tool::threadCpuSeconds() - cpuStart;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!ok)
        tool::failure(description, "%s",
                      tool::withReasons(tool::printable(path) + ": the track cannot be played", instance).c_str());
    else if (warn)
        for (const std::string& note : tool::libraryNotes(instance))
            std::fprintf(stderr, "%s: warning: %s: %s\n", description.name, tool::printable(path).c_str(),
                         note.c_str());
    api68_shutdown(instance);
    best.cpu = std::min(best.cpu, cpu);
    best.wall = std::min(best.wall, wall);
    best.seconds = double(done) / setup.sampling_rate;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 60;
    int machine = API68_MACHINE_AUTO;
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options) {
        if (given.option->id == secondsOption && !tool::readSeconds(given.value, 3600, seconds))
            return tool::badValue(description, given, "a length in seconds (above 0, at most 3600)");
        if (given.option->id == machineOption)
            if (int status = tool::takeMachine(description, given, machine); status != tool::keepGoing)
                return status;
    }
    std::vector<std::string> files(line.operands.begin(), line.operands.end());
    if (files.empty()) {
        for (const char* leaf : defaultFiles)
            files.push_back(std::string(ZR_SNDH_DIR) + "/" + leaf);
#ifdef ZR_WORST_CASE_SNDH
        files.push_back(ZR_WORST_CASE_SNDH);
#endif
    }

    int status = 0;
    for (const std::string& path : files) {
        Timing best;
        bool ok = true;
        for (int run = 0; ok && run < runs; ++run)
            ok = timeRendering(path.c_str(), seconds, machine, run == 0, best);
        if (!ok) {
            status = tool::exitFailure;
            continue;
        }
        const bool ended = best.seconds + 0.001 < seconds;
        std::printf("%s: %.0f s%s in %.3f s of CPU: %.0f x realtime (wall clock: %.3f s, %.0f x)\n",
                    tool::printable(leafName(path)).c_str(), best.seconds, ended ? " (to the track's end)" : "",
                    best.cpu, best.seconds / best.cpu, best.wall, best.seconds / best.wall);
    }
    return status;
}
