// m68k-singlestep: runs the 68000 single-instruction test vectors against the
// library's processor.
//
//   m68k-singlestep [--cycles] [--verbose] [--bus] [--filter TEXT] FILE...
//
// For every test: load the initial state, execute one instruction, compare
// D0-D7, A0-A6, USP, SSP, SR, PC and RAM with the final state. Prints one line
// per file and, last, the totals. --cycles also compares the cycle count of
// each instruction and counts the mismatches apart. --verbose shows the first
// failing tests of each file. --bus puts memory behind a bus device instead of
// RAM (the processor's slow path) and also fails tests that write anywhere the
// vectors do not expect. Exit status 1 when anything failed.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "command_line.h"
#include "printable_text.h"

#include "cpu/m68k.h"
#include "vectors.h"

using m68kvectors::State;
using m68kvectors::Test;
using sc68::M68k;

namespace {

constexpr std::uint32_t memorySize = 0x1000000;
constexpr int verboseLimit = 5;

struct Options {
    bool cycles = false;
    bool verbose = false;
    bool bus = false;
    std::string filter;
};

// Memory for the tests: all 16 MiB, as RAM or behind a device that logs writes.
struct Memory {
    std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[memorySize]()};
    std::set<std::uint32_t> written;  // bus mode: every byte address written

    static std::uint8_t readByte(void* c, std::uint32_t a, std::uint64_t) { return static_cast<Memory*>(c)->bytes[a]; }
    static void writeByte(void* c, std::uint32_t a, std::uint8_t v, std::uint64_t)
    {
        auto* m = static_cast<Memory*>(c);
        m->bytes[a] = v;
        m->written.insert(a);
    }
};

std::string hex(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08" PRIX32, v);
    return text;
}

void loadRam(Memory& memory, const State& state)
{
    for (const auto& w : state.ram) {
        const std::uint32_t a = w.address & 0xFFFFFF;
        memory.bytes[a] = std::uint8_t(w.value >> 8);
        memory.bytes[(a + 1) & 0xFFFFFF] = std::uint8_t(w.value);
    }
}

void clearRam(Memory& memory, const Test& t)
{
    for (const State* s : {&t.initial, &t.final})
        for (const auto& w : s->ram) {
            memory.bytes[w.address & 0xFFFFFF] = 0;
            memory.bytes[(w.address + 1) & 0xFFFFFF] = 0;
        }
    for (std::uint32_t a : memory.written)
        memory.bytes[a] = 0;
    memory.written.clear();
}

// Runs one test; returns the differences in state ("" when none) and the cycles taken.
std::string runTest(M68k& cpu, Memory& memory, const Test& t, std::uint32_t& cycles)
{
    loadRam(memory, t.initial);
    sc68::M68kRegisters r{};
    std::memcpy(r.d, t.initial.d, sizeof r.d);
    std::memcpy(r.a, t.initial.a, sizeof r.a);
    r.usp = t.initial.usp;
    r.ssp = t.initial.ssp;
    r.sr = std::uint16_t(t.initial.sr);
    r.pc = t.initial.pc - 4;  // the vectors count the two prefetched words
    cpu.setRegisters(r);
    const std::uint64_t start = cpu.cycles();
    cpu.step();
    cycles = std::uint32_t(cpu.cycles() - start);

    std::string diff;
    auto check = [&](const char* name, std::uint32_t expected, std::uint32_t actual) {
        if (expected != actual)
            diff += std::string(" ") + name + " " + hex(expected) + "/" + hex(actual);
    };
    const sc68::M68kRegisters after = cpu.registers();
    const State& f = t.final;
    static const char* dNames[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    static const char* aNames[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
    for (int i = 0; i < 8; ++i)
        check(dNames[i], f.d[i], after.d[i]);
    for (int i = 0; i < 7; ++i)
        check(aNames[i], f.a[i], after.a[i]);
    check("USP", f.usp, after.usp);
    check("SSP", f.ssp, after.ssp);
    check("SR", f.sr, after.sr);
    // STOP leaves the prefetch queue alone; otherwise the vectors' PC runs two
    // words ahead of the next instruction.
    check("PC", f.pc, cpu.stopped() ? after.pc : after.pc + 4);
    std::set<std::uint32_t> expected;
    for (const auto& w : f.ram) {
        const std::uint32_t a = w.address & 0xFFFFFF;
        const std::uint16_t actual = std::uint16_t(memory.bytes[a] << 8 | memory.bytes[(a + 1) & 0xFFFFFF]);
        if (actual != w.value)
            diff += " RAM[" + hex(a).substr(2) + "] " + hex(w.value).substr(4) + "/" + hex(actual).substr(4);
        expected.insert(a);
        expected.insert((a + 1) & 0xFFFFFF);
    }
    for (std::uint32_t a : memory.written)
        if (!expected.count(a))
            diff += " stray write at " + hex(a).substr(2);
    clearRam(memory, t);
    return diff;
}

enum OptionId { cyclesOption, verboseOption, busOption, filterOption };

constexpr tool::Option options[] = {
    {cyclesOption, 'c', "cycles", nullptr, "also compare each instruction's cycle count"},
    {verboseOption, 'v', "verbose", nullptr, "show the first failing tests of each file"},
    {busOption, 'b', "bus", nullptr, "memory behind a bus device; writes the vectors do not expect fail"},
    {filterOption, 'f', "filter", "TEXT", "only the tests whose name holds TEXT"},
};

constexpr tool::Tool description = {
    "m68k-singlestep",
    "[OPTIONS] FILE...",
    "Runs 68000 single-instruction test vectors (FILE.json.bin) against the library's\n"
    "processor: one line a file, then the totals. Status 1 when anything failed.",
    options,
    nullptr,
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options) {
        switch (given.option->id) {
        case cyclesOption: options.cycles = true; break;
        case verboseOption: options.verbose = true; break;
        case busOption: options.bus = true; break;
        case filterOption: options.filter = given.value; break;
        }
    }
    const std::vector<std::string> files(line.operands.begin(), line.operands.end());
    if (files.empty())
        return tool::usageError(description, "no test vector file");

    auto memory = std::make_unique<Memory>();
    auto cpu = std::make_unique<M68k>();
    if (options.bus) {
        sc68::BusDevice68 device;
        device.context = memory.get();
        device.readByte = &Memory::readByte;
        device.writeByte = &Memory::writeByte;
        cpu->bus().mapDevice(0, 0xFFFFFF, device);
    } else {
        cpu->bus().attachRam(memory->bytes.get(), memorySize);
    }

    std::uint64_t passed = 0, failed = 0, cycleMatches = 0, cycleMismatches = 0;
    bool unreadable = false;
    for (const auto& path : files) {
        std::vector<Test> tests;
        std::string error;
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (name.size() > 9 && name.compare(name.size() - 9, 9, ".json.bin") == 0)
            name.resize(name.size() - 9);
        name = tool::printable(name);
        if (!m68kvectors::readFile(path, tests, error)) {
            tool::failure(description, "%s: %s", tool::printable(path).c_str(), tool::printable(error).c_str());
            unreadable = true;
            continue;
        }
        std::uint64_t filePassed = 0, fileFailed = 0, fileCycleMismatches = 0;
        int shown = 0;
        for (const auto& t : tests) {
            if (!options.filter.empty() && t.name.find(options.filter) == std::string::npos)
                continue;
            std::uint32_t cycles = 0;
            std::string diff = runTest(*cpu, *memory, t, cycles);
            const bool cyclesWrong = options.cycles && cycles != t.cycles;
            if (diff.empty())
                ++filePassed;
            else
                ++fileFailed;
            if (cyclesWrong) {
                ++fileCycleMismatches;
                diff += " cycles " + std::to_string(t.cycles) + "/" + std::to_string(cycles);
            }
            if (options.verbose && !diff.empty() && shown < verboseLimit) {
                ++shown;
                std::printf("  %s: expected/actual%s\n", tool::printable(t.name).c_str(), diff.c_str());
            }
        }
        if (options.cycles)
            std::printf("%s: %" PRIu64 " passed, %" PRIu64 " failed, %" PRIu64 " cycle mismatches\n", name.c_str(),
                        filePassed, fileFailed, fileCycleMismatches);
        else
            std::printf("%s: %" PRIu64 " passed, %" PRIu64 " failed\n", name.c_str(), filePassed, fileFailed);
        passed += filePassed;
        failed += fileFailed;
        cycleMismatches += fileCycleMismatches;
        cycleMatches += filePassed + fileFailed - fileCycleMismatches;
    }
    if (options.cycles)
        std::printf("cycles: %" PRIu64 " matched, %" PRIu64 " mismatched\n", cycleMatches, cycleMismatches);
    std::printf("%" PRIu64 " passed, %" PRIu64 " failed\n", passed, failed);
    return (failed || cycleMismatches || unreadable) ? 1 : 0;
}
