// The National LMC1992, the STE's volume and tone chip, as the STE wires it.
//
// It sits behind the DMA sound: the DMA sound and the YM-2149 (in mono, on
// both sides) are summed, and the LMC1992 shapes the sum before the output
// jacks. It takes 11-bit commands over MicroWire (ste_microwire.h): two bits
// of device address (%10 for the LMC1992), three of function, six of data:
//
//   10 011 DDDDDD  master volume  0-40: -80 to 0 dB in 2 dB steps (above 40: 0 dB)
//   10 101 -DDDDD  left volume    0-20: -40 to 0 dB in 2 dB steps (above 20: 0 dB)
//   10 100 -DDDDD  right volume   0-20, as left
//   10 010 --DDDD  treble         0-12: -12 to +12 dB in 2 dB steps, 6 flat (above 12: +12 dB)
//   10 001 --DDDD  bass           0-12, as treble
//   10 000 ----DD  mix            input select: 1 DMA sound and YM, 2 DMA sound only
//
// The mix: Atari documents 0 as "DMA sound and the YM at -12 dB" and 3 as
// reserved, but on the STE's board only input 1 carries the YM: with 0, 2 or
// 3 the YM is not heard at all (as measured on real machines); the DMA sound
// is heard whatever the mix. Since the YM is summed with the DMA sound before
// this chip, the board switches the YM's share itself: the chip says when the
// mix changes (MixChanged) and what it is (ymLevel()).
//
// Treble and bass are first-order shelving filters: bass acts below its
// corner, treble above its own, each reaching half its boost or cut (in dB)
// at the corner: 50 Hz and 15 kHz on the STE. Volumes are the master's
// attenuation plus the side's.
//
// The chip's own power-on state (volumes at minimum) never reaches a program:
// TOS sets every STE to the loudest, flat, YM mixed in, at start-up, and
// that is the state reset() gives.
//
// Time: the chip acts on the output after the step synthesiser has
// integrated it (it is the synthesiser's output stage); a command given at a
// cycle takes effect from the output sample where the steps entered at that
// cycle are heard.
#pragma once
#include <cstdint>

#include "chips/step_synth.h"

namespace sc68 {

// Command fields, as bits of the 11-bit command.
namespace lmc1992_command {
constexpr int addressShift = 9;       // bits 10-9: device address
constexpr std::uint16_t address = 2;  // %10: the LMC1992
constexpr int functionShift = 6;      // bits 8-6: function
constexpr std::uint16_t dataMask = 0x3F;
constexpr std::uint16_t mix = 0, bass = 1, treble = 2, master = 3, right = 4, left = 5;
// A whole command: function and data under the device's address.
constexpr std::uint16_t make(std::uint16_t function, std::uint16_t data)
{
    return std::uint16_t(address << addressShift | function << functionShift | (data & dataMask));
}
}  // namespace lmc1992_command

class Lmc1992 final : public OutputStage {
public:
    static constexpr int loudestMaster = 40;  // 0 dB
    static constexpr int loudestSide = 20;    // 0 dB
    static constexpr int flatTone = 6;        // 0 dB
    static constexpr int strongestTone = 12;  // +12 dB
    static constexpr int mixWithYm = 1;
    static constexpr int mixDmaOnly = 2;
    static constexpr double decibelsPerStep = 2.0;
    static constexpr double bassCorner = 50.0;       // Hz
    static constexpr double trebleCorner = 15000.0;  // Hz
    static constexpr int pendingLimit = 64;          // commands waiting for their output sample

    struct Settings {
        int master = loudestMaster;
        int left = loudestSide;
        int right = loudestSide;
        int treble = flatTone;
        int bass = flatTone;
        int mix = mixWithYm;
    };

    // Called when the YM's share of the mix changes, at the command's cycle.
    using MixChanged = void (*)(void* context, std::uint64_t cycle);

    // Becomes `output`'s output stage (the output must be configured: the
    // filters follow its rate). Resets the chip.
    void attach(StepSynth* output, MixChanged mixChanged, void* context);

    // The settings TOS leaves (see above); forgets commands not yet heard.
    void reset();

    // An 11-bit command received over MicroWire at `cycle`. Commands for
    // another device address are ignored (false).
    bool command(std::uint16_t bits, std::uint64_t cycle);

    // The settings as last commanded (some may not be heard yet).
    const Settings& settings() const { return latest_; }

    // The YM's share of the mix as last commanded: 1 (heard at its own
    // level) or 0.
    float ymLevel() const { return latest_.mix == mixWithYm ? 1.0f : 0.0f; }

    // Gain in dB of the volume settings on a side (0 left, 1 right).
    static double volumeDecibels(const Settings& settings, int side);
    // Boost (+) or cut (-) in dB of a tone setting at full effect.
    static double toneDecibels(int setting);

    void process(float* left, float* right, std::uint32_t count, std::uint64_t first) override;

private:
    // A first-order section y = c0 x + c1 x' - d1 y' (primes: the previous sample).
    struct Shelf {
        float c0 = 1.0f, c1 = 0.0f, d1 = 0.0f;
        bool flat = true;
        float x[2] = {}, y[2] = {};  // per side
    };
    struct Change {
        std::uint64_t cycle;
        Settings settings;
    };

    void apply(const Settings& settings);
    void run(float* samples[2], std::uint32_t from, std::uint32_t to);

    Settings latest_;  // as commanded
    Change pending_[pendingLimit];
    int pendingFirst_ = 0;
    int pendingCount_ = 0;

    Shelf bass_, treble_;
    float gain_[2] = {1.0f, 1.0f};
    bool unity_ = true;  // flat and at 0 dB: samples pass unchanged

    StepSynth* output_ = nullptr;
    MixChanged mixChanged_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace sc68
