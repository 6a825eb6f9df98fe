// The STE's DMA sound with the LMC1992 behind it, on their own: RAM and the
// pass loop of sc68/support/pass_rig.h, as the machine would run them.
#pragma once
#include <cstdint>
#include <vector>

#include "chips/lmc1992.h"
#include "chips/ste_dma.h"
#include "sc68/support/pass_rig.h"

namespace sc68test {

struct SteRig : PassRig<SteRig, sc68::SteDma::clock> {
    static constexpr float scale = 100.0f;  // a sample of 100 gives 10000

    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(512 * 1024);
    sc68::Lmc1992 lmc;
    sc68::SteDma dma;
    std::vector<std::uint64_t> frameEnds;  // falls of the active line
    int rises = 0;

    // Without output the chip only keeps time (for long runs).
    bool withOutput;

    explicit SteRig(bool output = true) : withOutput(output)
    {
        lmc.attach(withOutput ? &synth : nullptr, nullptr, nullptr);
        dma.attach(ram.data(), std::uint32_t(ram.size()), withOutput ? &synth : nullptr, scale, onActive, this, &lmc);
        synth.restart(now);
        dma.reset(now);
    }

    static void onActive(void* context, bool active, std::uint64_t cycle)
    {
        auto* rig = static_cast<SteRig*>(context);
        if (active)
            ++rig->rises;
        else
            rig->frameEnds.push_back(cycle);
    }
    void runChips(std::uint64_t cycle) { dma.runUntil(cycle); }

    void write(std::uint32_t offset, std::uint8_t value) { dma.writeByte(offset, value, now); }
    void writeWord(std::uint32_t offset, std::uint16_t value) { dma.writeWord(offset, value, now); }
    std::uint8_t read(std::uint32_t offset) { return dma.readByte(offset, now); }
    std::uint16_t readWord(std::uint32_t offset) { return dma.readWord(offset, now); }

    void writeAddress(std::uint32_t highOffset, std::uint32_t address)
    {
        write(highOffset, std::uint8_t(address >> 16));
        write(highOffset + 2, std::uint8_t(address >> 8));
        write(highOffset + 4, std::uint8_t(address));
    }
    std::uint32_t readAddress(std::uint32_t highOffset)
    {
        return std::uint32_t(read(highOffset)) << 16 | std::uint32_t(read(highOffset + 2)) << 8 | read(highOffset + 4);
    }

    // Sets the frame and the mode, then plays it (looped or not).
    void startFrame(std::uint32_t start, std::uint32_t end, std::uint8_t mode, bool loop)
    {
        namespace reg = sc68::ste_sound_register;
        writeAddress(reg::startHigh, start);
        writeAddress(reg::endHigh, end);
        write(reg::mode, mode);
        write(reg::control, std::uint8_t(reg::play | (loop ? reg::loop : 0)));
    }

    void put(std::uint32_t address, const std::vector<int>& bytes)
    {
        for (int byte : bytes)
            ram[address++] = std::uint8_t(byte);
    }

    // Plays until `cycles` from now; without output the chip runs there at once.
    void play(std::uint64_t cycles)
    {
        if (withOutput) {
            PassRig::play(cycles);
            return;
        }
        dma.runUntil(now + cycles);
        now += cycles;
    }
};

// The cycle of the first sample after a start at `cycle`, at a period.
inline std::uint64_t firstSample(std::uint64_t cycle, std::uint64_t period)
{
    return (cycle + period - 1) / period * period;
}

}  // namespace sc68test
