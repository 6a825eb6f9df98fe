// Paula on its own: chip RAM, the step synthesiser and a clock the test
// moves, in passes of 1/50 s, as the machine would.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "chips/paula.h"
#include "chips/step_synth.h"
#include "sc68/support/signal.h"

namespace sc68test {

struct PaulaRig {
    static constexpr std::uint32_t rate = 44100;
    static constexpr std::uint32_t clock = 7093790;
    static constexpr std::uint64_t passCycles = clock / 50;

    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(512 * 1024);
    sc68::StepSynth synth;
    sc68::Paula paula;
    std::uint64_t now = 1000;  // the cycle the test is at
    int interruptCalls = 0;
    float blend = 0.0f;
    Frames out;

    PaulaRig()
    {
        synth.configure(rate, clock, rate / 50 + 2);
        paula.attach(ram.data(), std::uint32_t(ram.size()), &synth, onInterrupt, this);
        synth.restart(now);
        paula.reset(now);
    }

    static void onInterrupt(void* context) { ++static_cast<PaulaRig*>(context)->interruptCalls; }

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
    void fill(std::uint32_t address, std::uint32_t count, int byte) { std::fill_n(ram.begin() + address, count, std::uint8_t(byte)); }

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

    // Plays until `cycles` from now, appending the frames to `out`.
    void play(std::uint64_t cycles)
    {
        std::uint64_t end = now + cycles;
        std::int16_t frames[2 * (rate / 50 + 2)];
        while (now < end) {
            std::uint64_t next = std::min(end, now + passCycles);
            synth.beginPass(now);
            paula.runUntil(next);
            int count = synth.endPass(next, frames, blend, 2.0f);
            out.insert(out.end(), frames, frames + 2 * count);
            now = next;
        }
    }
    void playSeconds(double seconds) { play(std::uint64_t(seconds * clock)); }
};

// Frequency of a DMA square wave at `period`.
inline double squareFrequency(int period) { return 3546895.0 / (4.0 * period); }

}  // namespace sc68test
