// m68k-bench: runs fixed 68000 workloads on the library's processor and prints
// emulated instructions and cycles per second.
//
//   m68k-bench [--repeat N]
//
// Workloads: this tool's own (workload.s: replay-like tables, mixing, block
// copies, bit operations, DIVU) and the reference workload of
// tests/data/bench, which a correct 68000 runs in exactly 108,399,990
// instructions up to and including its final STOP. Each is loaded at 0x1000
// and started in supervisor mode with SSP = 0x80000, PC = 0x1000, and run to
// its STOP. Each run is timed N times (default 3); the best time is reported.
// Time is the thread's CPU time (what one core spent, unaffected by other
// processes taking turns on a shared machine); wall time is shown beside it.
// Exit status 1 when a workload does not end in STOP or the reference count
// is wrong.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "command_line.h"
#include "cpu_time.h"
#include "printable_text.h"
#include "cpu/m68k.h"

extern const unsigned char benchWorkload[];
extern const unsigned int benchWorkloadSize;
extern const unsigned char referenceWorkload[];
extern const unsigned int referenceWorkloadSize;

namespace {

constexpr std::uint32_t ramSize = 1024 * 1024;
constexpr std::uint32_t loadAddress = 0x1000;
constexpr std::uint32_t stackTop = 0x80000;
constexpr std::uint64_t cycleBudget = std::uint64_t(1) << 40;  // far beyond either workload
constexpr std::uint64_t referenceInstructions = 108399990;
// Every exception vector leads to a STOP here, so an exception the workload
// did not expect shows instead of running wild.
constexpr std::uint32_t trapAddress = 0x400;

struct Workload {
    const char* name;
    const unsigned char* image;
    unsigned int size;
    std::uint64_t expectedInstructions;  // 0: not known
};

struct Result {
    sc68::M68kExit exit;
    bool trapped;  // ended in the STOP of an unexpected exception
    std::uint64_t instructions;
    std::uint64_t cycles;
    double seconds;  // CPU time of this thread
    double wallSeconds;
};

Result runOnce(const Workload& w)
{
    auto ram = std::make_unique<std::uint8_t[]>(ramSize);
    std::memcpy(ram.get() + loadAddress, w.image, w.size);
    for (std::uint32_t vector = 2; vector < 256; ++vector) {
        std::uint8_t* v = ram.get() + 4 * vector;
        v[0] = 0, v[1] = 0, v[2] = std::uint8_t(trapAddress >> 8), v[3] = std::uint8_t(trapAddress);
    }
    const std::uint8_t stopForever[] = {0x4E, 0x72, 0x27, 0x00};  // STOP #$2700
    std::memcpy(ram.get() + trapAddress, stopForever, sizeof stopForever);
    sc68::M68k cpu;
    cpu.bus().attachRam(ram.get(), ramSize);
    sc68::M68kRegisters r{};
    r.ssp = stackTop;
    r.sr = 0x2700;
    r.pc = loadAddress;
    cpu.setRegisters(r);
    const auto wallStart = std::chrono::steady_clock::now();
    const double start = tool::threadCpuSeconds();
    const sc68::M68kRun run = cpu.run(cycleBudget);
    const double end = tool::threadCpuSeconds();
    const auto wallEnd = std::chrono::steady_clock::now();
    return Result{run.exit,         cpu.pc() == trapAddress + 4,
                  run.instructions, run.cycles,
                  end - start,      std::chrono::duration<double>(wallEnd - wallStart).count()};
}

enum OptionId { repeatOption };

constexpr tool::Option options[] = {
    {repeatOption, 'n', "repeat", "N", "time each workload N times, 1 to 1000 (default 3)"},
};

constexpr tool::Tool description = {
    "m68k-bench",
    "[OPTIONS]",
    "Runs fixed 68000 workloads on the library's processor and prints emulated\n"
    "instructions and cycles per second (the best of N runs, in CPU time).",
    options,
    nullptr,
};

}  // namespace

int main(int argc, char** argv)
{
    long repeat = 3;
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options)
        if (!tool::readInteger(given.value, 1, 1000, repeat))
            return tool::badValue(description, given, "a number of runs (1 to 1000)");
    if (!line.operands.empty())
        return tool::usageError(description, "unexpected argument '%s'", tool::printable(line.operands[0]).c_str());
    const Workload workloads[] = {
        {"own workload (tools/m68k-bench/workload.s)", benchWorkload, benchWorkloadSize, 0},
        {"reference workload (tests/data/bench/m68k_workload.bin)", referenceWorkload, referenceWorkloadSize,
         referenceInstructions},
    };
    bool ok = true;
    for (const Workload& w : workloads) {
        Result best{};
        for (long i = 0; i < repeat; ++i) {
            const Result r = runOnce(w);
            if (i == 0 || r.seconds < best.seconds)
                best = r;
        }
        std::printf("%s\n", w.name);
        std::printf("  instructions: %" PRIu64 "\n", best.instructions);
        std::printf("  emulated cycles: %" PRIu64 " (%.3f s of a 7.09 MHz 68000)\n", best.cycles,
                    double(best.cycles) / 7.09379e6);
        std::printf("  time: %.3f s of CPU, %.3f s wall (best of %d)\n", best.seconds, best.wallSeconds, int(repeat));
        std::printf("  %.1f million instructions per second, %.1f million emulated cycles per second\n",
                    double(best.instructions) / best.seconds / 1e6, double(best.cycles) / best.seconds / 1e6);
        if (best.exit != sc68::M68kExit::stopped) {
            std::printf("  error: the workload did not end in STOP\n");
            ok = false;
        }
        if (best.trapped) {
            std::printf("  error: the workload took an exception\n");
            ok = false;
        }
        if (w.expectedInstructions != 0 && best.instructions != w.expectedInstructions) {
            std::printf("  error: expected %" PRIu64 " instructions\n", w.expectedInstructions);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
