// libFuzzer target for the 68000: arbitrary bytes become the whole of RAM
// (vectors, code, data, stack), the registers and the interrupt level, and
// the processor runs them under budgets. Whatever the bytes, it must neither
// touch memory outside its buffers nor run past a budget by more than one
// instruction's worth of cycles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpu/m68k.h"

namespace {

constexpr uint32_t ramSize = 0x10000;
constexpr uint64_t budget = 20000;
// The longest instruction with its exception (MOVEM.L of 16 registers from
// an absolute long address is 148 cycles, DIVS at most 158 + 14, an
// address error adds 58, an interrupt 44) stays well below this.
constexpr uint64_t maxOvershoot = 400;

struct FuzzDevice {
    const uint8_t* data;
    size_t size;
    uint32_t reads = 0;
    static uint16_t readWord(void* c, uint32_t a, uint64_t)
    {
        auto* d = static_cast<FuzzDevice*>(c);
        ++d->reads;
        return uint16_t(d->data[a % d->size] << 8 | d->data[(a + 1) % d->size]);
    }
    static void writeByte(void*, uint32_t, uint8_t, uint64_t) {}
};

uint32_t take32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 80)
        return 0;
    std::vector<uint8_t> ram(ramSize);
    for (uint32_t i = 0; i < ramSize; ++i)
        ram[i] = data[i % size];

    sc68::M68k cpu;
    cpu.bus().attachRam(ram.data(), ramSize);
    FuzzDevice device{data, size};
    sc68::BusDevice68 handlers;
    handlers.context = &device;
    handlers.readWord = &FuzzDevice::readWord;
    handlers.writeByte = &FuzzDevice::writeByte;
    cpu.bus().mapDevice(0xDFF000, 0xDFFFFF, handlers);
    cpu.bus().setUnmappedValue(uint16_t(data[0] << 8 | data[1]));

    sc68::M68kRegisters r{};
    for (int i = 0; i < 8; ++i)
        r.d[i] = take32(data + 4 * i);
    for (int i = 0; i < 7; ++i)
        r.a[i] = take32(data + 32 + 4 * i);
    r.usp = take32(data + 60);
    r.ssp = take32(data + 64);
    r.sr = uint16_t(data[68] << 8 | data[69]);
    r.pc = take32(data + 70);
    cpu.setRegisters(r);

    uint64_t last = cpu.cycles();
    auto run = cpu.run(budget);
    check(run.cycles < budget + maxOvershoot);
    check(cpu.cycles() == last + run.cycles);
    last = cpu.cycles();

    cpu.setInterruptLevel(data[74] & 7);
    run = cpu.run(budget, data[75] + 1);
    check(run.cycles < budget + maxOvershoot);
    check(run.instructions <= uint64_t(data[75]) + 1);
    check(cpu.cycles() >= last);
    last = cpu.cycles();

    cpu.setInterruptLevel(data[76] & 7);
    run = cpu.callSubroutine(take32(data + 76), budget);
    check(run.cycles < budget + maxOvershoot);
    check(cpu.cycles() >= last);
    return 0;
}
