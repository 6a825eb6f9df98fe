// The Amiga as music needs it: chip RAM from address 0 (512 KiB, more when a
// music needs it, up to 2 MiB) and the custom chip area at 0xDFF000 with
// Paula's audio and interrupt registers and the beam counters. Paula's
// interrupts reach the processor autovectored, audio at level 4. The CIAs,
// the blitter, the copper and the display are not part of it: reads there
// give 0, writes are ignored.
#pragma once
#include <cstdint>

#include "machine/board68.h"
#include "chips/paula.h"

namespace sc68 {

class AmigaBoard final : public Board68 {
public:
    static constexpr std::uint32_t clock = 7093790;  // PAL 68000, Hz
    static constexpr std::uint32_t customFirst = 0xDFF000;
    static constexpr std::uint32_t customLast = 0xDFF1FF;
    static constexpr std::uint32_t smallestChipRam = 512 * 1024;
    static constexpr std::uint32_t largestChipRam = 2 * 1024 * 1024;
    static constexpr float outputGain = 2.0f;  // two channels at full swing fill 16 bits

    std::uint32_t cpuClock() const override { return clock; }
    std::uint32_t ramSizeFor(std::uint32_t needed) const override;
    bool plug(M68k& cpu, StepSynth& output, const MachineSettings& settings) override;
    void reset(std::uint64_t cycle) override;
    void runUntil(std::uint64_t cycle) override { paula_.runUntil(cycle); }
    std::uint64_t nextInterruptCycle() const override { return paula_.nextInterruptCycle(); }
    void enterLevels(std::uint64_t cycle) override { paula_.enterLevels(cycle); }
    float blend() const override { return blend_; }
    float gain() const override { return outputGain; }

    Paula& paula() { return paula_; }

private:
    static std::uint16_t readCustom(void* context, std::uint32_t address, std::uint64_t cycle);
    static void writeCustom(void* context, std::uint32_t address, std::uint16_t value, std::uint64_t cycle);
    static void interruptChanged(void* context);

    Paula paula_;
    M68k* cpu_ = nullptr;
    float blend_ = 0.0f;
};

}  // namespace sc68
