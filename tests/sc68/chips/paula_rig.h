// Paula on its own: chip RAM and the pass loop of sc68/support/pass_rig.h,
// as the machine would run it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "chips/paula.h"
#include "sc68/support/pass_rig.h"

namespace sc68test {

struct PaulaRig : PassRig<PaulaRig, 7093790> {
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(512 * 1024);
    sc68::Paula paula;
    int interruptCalls = 0;

    PaulaRig()
    {
        gain = 2.0f;
        paula.attach(ram.data(), std::uint32_t(ram.size()), &synth, onInterrupt, this);
        synth.restart(now);
        paula.reset(now);
    }

    static void onInterrupt(void* context) { ++static_cast<PaulaRig*>(context)->interruptCalls; }
    void runChips(std::uint64_t cycle) { paula.runUntil(cycle); }

    void write(std::uint32_t offset, std::uint16_t value) { paula.write(offset, value, now); }
    void writeChannel(int n, std::uint32_t reg, std::uint16_t value) { write(0xA0 + 0x10 * n + reg, value); }
    std::uint16_t read(std::uint32_t offset)
    {
        std::uint16_t value = 0;
        paula.read(offset, now, value);
        return value;
    }

    void put(std::uint32_t address, std::initializer_list<int> bytes)
    {
        for (int byte : bytes)
            ram[address++] = std::uint8_t(byte);
    }
    void fill(std::uint32_t address, std::uint32_t count, int byte)
    {
        std::fill_n(ram.begin() + address, count, std::uint8_t(byte));
    }

    // A channel's block at `address` of `words` words, started by DMA.
    void startBlock(int n, std::uint32_t address, std::uint16_t words, std::uint16_t period, std::uint16_t volume)
    {
        using namespace sc68::amiga_register;
        writeChannel(n, audLch, std::uint16_t(address >> 16));
        writeChannel(n, audLcl, std::uint16_t(address));
        writeChannel(n, audLen, words);
        writeChannel(n, audPer, period);
        writeChannel(n, audVol, volume);
        write(dmacon, std::uint16_t(0x8200 | 1 << n));
    }

    // A square wave: two words +127 +127 -128 -128 looped.
    void startSquare(int n, std::uint16_t period, std::uint16_t volume)
    {
        std::uint32_t address = 0x1000 + 0x100 * std::uint32_t(n);
        put(address, {127, 127, -128, -128});
        startBlock(n, address, 2, period, volume);
    }
};

// Frequency of a DMA square wave at `period`.
inline double squareFrequency(int period) { return 3546895.0 / (4.0 * period); }

}  // namespace sc68test
