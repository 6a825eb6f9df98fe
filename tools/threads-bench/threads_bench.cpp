// threads-bench [OPTIONS] [FILE...]
//
// How rendering scales over threads. Each of N threads makes an instance of
// its own for each file and renders SECONDS (20) of its default track, going
// through the files in turn from a different one, so that at any moment the
// threads render different files and each does the same work. The same work
// of one thread, alone, is the yardstick. The best of three runs of each;
// one line for one thread, one for N, and the scaling:
//   1 thread:  5 files, 100 s of audio in 0.231 s: 433 x realtime
//   2 threads: 5 files each, 200 s of audio in 0.245 s: 816 x realtime
//   scaling: 1.89 x on 2 threads (2 processors)
//   CPU time of a thread's work: 0.229 s alone, 0.236 s beside 1 more (1.03 x)
// The last line holds on a busy machine too: threads that cost each other
// nothing (no shared lock, no shared cache line written) keep it near 1.
// Without files: the intro's tune and the SNDH files of tests/data/sndh.
// The figures are the wall clock's: run it on a machine that is otherwise
// quiet.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "api68.h"
#include "command_line.h"
#include "cpu_time.h"
#include "library_messages.h"
#include "printable_text.h"

namespace {

enum OptionId { threadsOption, secondsOption };

constexpr tool::Option options[] = {
    {threadsOption, 'j', "threads", "N", "threads rendering at once, 2 to 64 (default: the processors, at least 2)"},
    {secondsOption, 's', "seconds", "SECONDS", "render this long of each file, at most 600 (default 20)"},
};

constexpr tool::Tool description = {
    "threads-bench",
    "[OPTIONS] [FILE...]",
    "Renders the files on N threads at once, each thread with instances of its own,\n"
    "against the same work on one thread, and prints how it scales (the wall clock,\n"
    "the best of three runs). Without files: the intro's tune and the SNDH files of\n"
    "tests/data/sndh.",
    options,
    nullptr,
};

constexpr int runs = 3;
constexpr int blockFrames = 4096;
const char* const defaultSndh[] = {"Bla.sndh", "Lap_27.sndh", "Sad.sndh", "Yaa_Taaru.sndh"};

// Renders `seconds` of each file from `first` on, in turn. False (with the
// reason printed) when one cannot be played.
bool renderFiles(const std::vector<std::string>& files, std::size_t first, double seconds)
{
    std::vector<short> buffer(2 * blockFrames);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[(first + i) % files.size()];
        api68_setup setup{};
        setup.user_path = "";  // no configuration file: the defaults
        api68_t* instance = api68_init(&setup);
        bool ok = instance && api68_load_path(instance, path.c_str()) == 0 &&
                  api68_render(instance, buffer.data(), 1) >= 0;  // starts the track
        const long frames = long(seconds * setup.sampling_rate);
        for (long done = 0; ok && done < frames; done += blockFrames)
            ok = api68_render(instance, buffer.data(), int(std::min<long>(blockFrames, frames - done))) >= 0;
        if (!ok)
            tool::failure(description, "%s",
                          tool::withReasons(tool::printable(path) + ": cannot be played", instance).c_str());
        api68_shutdown(instance);
        if (!ok)
            return false;
    }
    return true;
}

struct Timing {
    double wall = 1e9;  // seconds for all threads to finish
    double cpu = 1e9;   // CPU seconds a thread took for its work, on average
};

// The time `threads` threads take to render the files each, started
// together; the best of `runs`. Negative wall time on failure.
Timing timeThreads(const std::vector<std::string>& files, int threads, double seconds)
{
    Timing best;
    for (int run = 0; run < runs; ++run) {
        std::atomic<int> ready{0};
        std::atomic<bool> failed{false};
        std::chrono::steady_clock::time_point start;
        std::vector<double> cpu(std::size_t(threads), 0.0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                if (++ready == threads)
                    start = std::chrono::steady_clock::now();
                while (ready < threads)
                    std::this_thread::yield();
                const double before = tool::threadCpuSeconds();
                if (!renderFiles(files, std::size_t(t), seconds))
                    failed = true;
                cpu[std::size_t(t)] = tool::threadCpuSeconds() - before;
            });
        for (std::thread& worker : workers)
            worker.join();
        if (failed)
            return Timing{-1, -1};
        best.wall = std::min(best.wall,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        double total = 0;
        for (double each : cpu)
            total += each;
        best.cpu = std::min(best.cpu, total / threads);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 20;
    long threads = std::max(2u, std::thread::hardware_concurrency());
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options) {
        if (given.option->id == secondsOption && !tool::readSeconds(given.value, 600, seconds))
            return tool::badValue(description, given, "a length in seconds (above 0, at most 600)");
        if (given.option->id == threadsOption && !tool::readInteger(given.value, 2, 64, threads))
            return tool::badValue(description, given, "a count of threads (2 to 64)");
    }
    std::vector<std::string> files(line.operands.begin(), line.operands.end());
    if (files.empty()) {
        files.push_back(ZR_TUNE);
        for (const char* leaf : defaultSndh)
            files.push_back(std::string(ZR_SNDH_DIR) + "/" + leaf);
    }

    const Timing one = timeThreads(files, 1, seconds);
    if (one.wall < 0)
        return tool::exitFailure;
    const Timing many = timeThreads(files, int(threads), seconds);
    if (many.wall < 0)
        return tool::exitFailure;
    const double audio = seconds * double(files.size());
    std::printf("1 thread:  %zu files, %.0f s of audio in %.3f s: %.0f x realtime\n", files.size(), audio, one.wall,
                audio / one.wall);
    std::printf("%ld threads: %zu files each, %.0f s of audio in %.3f s: %.0f x realtime\n", threads, files.size(),
                audio * double(threads), many.wall, audio * double(threads) / many.wall);
    std::printf("scaling: %.2f x on %ld threads (%u processors)\n", one.wall * double(threads) / many.wall, threads,
                std::thread::hardware_concurrency());
    // What the threads cost each other, whatever else the machine runs: a
    // thread's CPU time for the same work, alone and beside the others.
    std::printf("CPU time of a thread's work: %.3f s alone, %.3f s beside %ld more (%.2f x)\n", one.cpu, many.cpu,
                threads - 1, many.cpu / one.cpu);
    return tool::exitSuccess;
}
