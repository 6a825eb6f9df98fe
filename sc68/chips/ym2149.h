// The YM-2149, the Atari ST's sound chip (Yamaha's version of General
// Instrument's AY-3-8910), as music needs it.
//
// Clock: the board feeds the chip a clock source that it divides by 4: the
// chip's clock is sourceClock / 4, on the ST and STE 8010613 Hz / 4 =
// 2002653.25 Hz (the board says why). Its counters all step on a common
// tick of 8 YM clocks, 32 source cycles, every 32 from the chip's reset;
// every period below is a number of these ticks.
//
// Registers (16, selected through a latch, then read or written):
// - 0-5, tone A, B, C: 12-bit periods (fine byte, coarse low nibble). Each
//   channel's counter counts ticks up to its period, then toggles the
//   channel's square wave and starts again: frequency = clock / (16 x
//   period). A period of 0 plays as 1. A new period changes only what the
//   count is compared with, not the count: written below the count already
//   reached, the square wave toggles at the next tick (the counters count up
//   and compare; observed on the AY-3-8912 by the JOric emulator's authors,
//   and so described on the nesdev forums, "AY-3-8910 / YM2149 emulation").
// - 6, noise: 5-bit period (0 plays as 1). Its counter toggles a flip-flop
//   as a tone's does, and every second toggle shifts the 17-bit noise
//   register (x^17 + x^14 + 1: the new bit 16 is bit 0 XOR bit 3, the
//   output bit 0): a new random bit every 16 x period clocks, the data
//   sheet's noise frequency clock / (16 x period). The polynomial was found
//   from a recording of a YM2149 (Hatari developers' list, September 2012).
// - 7, mixer: bits 0-2 turn channel A-C's tone off, bits 3-5 its noise; a
//   channel sounds while (tone high or tone off) and (noise high or noise
//   off), so with both off it stays high and its level is heard as it is
//   (sample playback). Bits 6-7: the I/O ports' directions (1 output).
// - 8-10, levels A-C: bits 0-3 a fixed volume, or with bit 4 the envelope.
// - 11-12, envelope period (16 bits; 0 plays as 1, measured on a YM2149F,
//   nesdev forums, "AY-3-8910 / YM2149 emulation").
// - 13, envelope shape: bits continue, attack, alternate, hold. The envelope
//   walks the 32 steps of the D/A converters, one step every period ticks (a
//   ramp of 32 steps lasts 256 x period / clock seconds): up with attack,
//   down without; at a ramp's end it holds step 0 without continue, holds
//   the last step (the other end with alternate) with hold, else ramps again
//   (the other way with alternate). Of the 16 shapes 8 differ: 0-3 and 9
//   decay and stay at 0, 4-7 and 15 attack and drop to 0, 8 and 12 are saws,
//   10 and 14 triangles, 11 decays and 13 attacks to stay at the top.
//   Writing the register restarts the envelope from its first step and its
//   counter from 0, even with the same value.
// - 14-15, I/O ports A and B (on the ST outputs: floppy side and drive
//   select, printer strobe ...; port B the printer's data): kept as written.
//
// The YM-2149 keeps all 8 bits of every register and reads them back as
// written (the AY-3-8910 reads unused bits as 0; both chips tested by
// Tynemouth Software, January 2023). The register latch takes a whole byte,
// and the chip answers only while its upper 4 bits are 0 (the AY-3-8910's
// "high order address"; a YM2149 inside an MSX engine ignores a write after
// $10 is selected, and a read then returns what no register holds): after
// selecting 16-255, writes are lost and reads see an undriven bus, taken as
// $FF. What the flip-flops and the noise register hold after power-on is
// not documented: here the square waves start low and the noise register
// at 1.
//
// Output: the three channels through the logarithmic D/A converters and the
// ST's shared load (ym2149_dac.h), the same on both output sides. Full scale,
// all three channels high at step 31, is `scale` units.
//
// Time, outside, is the 68000's cycle count; inside, the source's cycles
// from the chip's reset. The one relation between the two: CPU cycle
// reset + c is source cycle ceil(c * sourceClock / cpuClock) (the first not
// before it), and source cycle y falls in CPU cycle reset +
// floor(y * cpuClock / sourceClock); both exact in integers, so the pitch
// does not drift however long a music runs (a period P plays at
// sourceClock / (4 * 16 * P) Hz exactly). With the source at the CPU's
// clock, both are the identity. The chip runs lazily: each register write
// first plays everything before its cycle, so a write takes effect at the
// cycle it happens (sample playback, timer-driven voices and sync-buzzers
// rely on that). Every change of the mixed level is a step at its exact
// cycle; changes crowding closer than half an output sample are merged
// (step_merger.h). A tone whose square wave toggles more often than once an
// output sample lies above what the output can carry: it contributes its
// mean (the average of the mix over its two states), not its edges.
// Counters whose edges cannot be heard (a tone off in the mixer or above the
// output's band, noise no channel hears, an envelope no channel uses or that
// holds) are not followed edge by edge: they are brought up to date when
// their register is written or when they are heard again.
#pragma once
#include <cstdint>

#include "chips/step_merger.h"
#include "chips/ym2149_dac.h"
#include "core/ratio68.h"

namespace sc68 {

class StepSynth;

namespace ym_register {
constexpr int toneFineA = 0, toneCoarseA = 1, toneFineB = 2, toneCoarseB = 3, toneFineC = 4, toneCoarseC = 5;
constexpr int noisePeriod = 6;
constexpr int mixer = 7;
constexpr int levelA = 8, levelB = 9, levelC = 10;
constexpr int envelopeFine = 11, envelopeCoarse = 12, envelopeShape = 13;
constexpr int portA = 14, portB = 15;
}  // namespace ym_register

class Ym2149 {
public:
    static constexpr int sourceCyclesPerClock = 4;
    static constexpr int registerCount = 16;
    static constexpr int channelCount = 3;
    static constexpr int clocksPerTick = 8;                                     // the counters' common prescaler
    static constexpr int cyclesPerTick = clocksPerTick * sourceCyclesPerClock;  // source cycles
    static constexpr int noiseTogglesPerBit = 2;
    static constexpr int envelopeSteps = 32;
    static constexpr std::uint8_t undrivenBus = 0xFF;  // what a read sees with no register selected
    static constexpr std::uint64_t never = ~std::uint64_t{0};

    // Called on every register write, for register logs.
    using WriteObserver = void (*)(void* context, int reg, std::uint8_t value, std::uint64_t cycle);

    // Where the output goes (null: nowhere; already configured, as its rate
    // decides what is merged and which tones are ultrasonic, and its clock
    // is the CPU's), the level of full scale and the clock source in Hz (0:
    // the CPU's clock). Resets the chip.
    void attach(StepSynth* output, float scale, std::uint32_t sourceClock = 0);

    // The level of full scale from `cycle` on (the STE's mixer switching the
    // chip off and on): the present level steps to its new height there.
    void setScale(float scale, std::uint64_t cycle);

    // The state after power-on, from `cycle` on: registers 0, outputs low
    // (what was before `cycle` is played first).
    void reset(std::uint64_t cycle);

    // Enters the present level as a step at `cycle` (for an output that has
    // just been cleared).
    void enterLevels(std::uint64_t cycle);

    // The register-select latch ($FF8800 written).
    void select(std::uint8_t value) { selected_ = value; }

    // The selected register ($FF8800 read).
    std::uint8_t read(std::uint64_t cycle);

    // Writes the selected register ($FF8802 written) at `cycle`.
    void write(std::uint8_t value, std::uint64_t cycle)
    {
        if (selected_ < registerCount)
            writeRegister(selected_, value, cycle);
    }

    // Writes register `reg` (0-15; others are ignored) at `cycle`.
    void writeRegister(int reg, std::uint8_t value, std::uint64_t cycle);

    // A register's value as written (0 outside 0-15).
    std::uint8_t registerValue(int reg) const;

    // Plays everything that happens before `cycle`.
    void runUntil(std::uint64_t cycle);

    // Every register write goes to `observer` (null: none).
    void setWriteObserver(WriteObserver observer, void* context);

private:
    // A counter on the common tick: it counts ticks up to its period, then
    // fires and counts again from 0.
    struct Counter {
        std::uint64_t last = 0;    // cycle of the last firing, or of the tick before counting restarted
        std::uint64_t next = 0;    // cycle of the next one
        std::uint32_t period = 1;  // ticks, at least 1
    };

    std::uint64_t sourceTime(std::uint64_t cycle) const;  // CPU cycle -> source cycle, rounded up
    std::uint64_t cpuTime(std::uint64_t at) const;        // source cycle -> CPU cycle, rounded down
    void setPeriod(Counter& counter, std::uint32_t period, std::uint64_t at);
    void restart(Counter& counter, std::uint64_t at);
    static std::uint64_t firingsBefore(Counter& counter, std::uint64_t cycle);
    static void fire(Counter& counter);

    void play(std::uint64_t cycle);
    void catchUpTone(int n, std::uint64_t at);
    void catchUpNoise(std::uint64_t at);
    void catchUpEnvelope(std::uint64_t at);
    void shiftNoise(std::uint64_t shifts);
    std::uint64_t nextNoiseBit() const;
    void stepEnvelope(std::uint64_t steps);
    bool envelopeHolding() const;
    int envelopeStep() const;
    bool isFixedVolume(int reg, std::uint8_t value) const;
    void setFixedVolume(int n, std::uint8_t value, std::uint64_t at);
    void tonePeriodChanged(int n, std::uint64_t at);
    void follow(std::uint64_t at);
    void followTone(int n, std::uint64_t at);
    void followNoise(std::uint64_t at);
    void enterEnvelopeStep(int before, int step);
    void applyWrite(int reg, std::uint8_t value, std::uint64_t at);
    void refresh(std::uint64_t at);
    bool ultrasonic(int channel) const;
    float presentLevel();
    void enterLevel(std::uint64_t at);
    float mixOf(int sounding);

    std::uint8_t registers_[registerCount] = {};
    int selected_ = 0;
    std::uint64_t now_ = 0;          // everything before this source cycle has been played
    std::uint64_t tickOrigin_ = 0;   // a tick falls on every cyclesPerTick from here
    std::uint64_t cpuOrigin_ = 0;    // the CPU cycle of source cycle 0 (the reset)
    std::uint32_t sourceClock_ = 1;  // Hz
    std::uint32_t cpuClock_ = 1;     // Hz
    Ratio toSource_;                 // sourceClock_ / cpuClock_
    Ratio toCpu_;                    // cpuClock_ / sourceClock_

    Counter tone_[channelCount];
    std::uint8_t toneHigh_ = 0;  // bit n: channel n's square wave is high
    Counter noise_;
    bool noiseSecondToggle_ = false;  // the next toggle shifts the register
    std::uint32_t noiseRegister_ = 1;
    Counter envelope_;
    std::uint32_t envelopePosition_ = 0;  // steps since the restart (kept below 96)

    // The sources followed edge by edge, and the cycle of each one's next
    // event (never for those not followed).
    enum Source { toneSourceA, toneSourceB, toneSourceC, noiseSource, envelopeSource, sourceCount };
    std::uint64_t nextEvent_[sourceCount] = {never, never, never, never, never};

    // The mix, from the registers: each channel's conductance while it
    // sounds, which channels ignore their tone (off, or heard as its mean)
    // or their noise, and the level of each set of sounding channels as far
    // as it is known.
    float open_[channelCount] = {};
    std::uint8_t step_[channelCount] = {};  // the D/A step each channel sounds at (open_ is its conductance)
    std::uint8_t enveloped_ = 0;
    std::uint8_t toneIgnored_ = 0;
    std::uint8_t halfTime_ = 0;  // channels whose tone is above the band: heard as their mean
    std::uint8_t noiseIgnored_ = 0;
    std::uint8_t heard_ = 0;  // channels not silent for good (a fixed volume above 0, or a moving envelope)
    struct Mixes {
        float level[1 << channelCount];
    };
    Mixes mix_ = {};
    std::uint8_t mixKnown_ = 0;
    // The mixes known at each envelope step, valid while nothing but the
    // envelope has moved since (mixGeneration_ counts the other changes).
    struct EnvelopeMixes {
        Mixes mix;
        std::uint8_t known;
        std::uint64_t generation = ~std::uint64_t{0};
    };
    EnvelopeMixes envelopeMixes_[envelopeSteps] = {};
    std::uint64_t mixGeneration_ = 0;

    // Output.
    StepSynth* output_ = nullptr;
    StepMerger merger_;
    const float* conductance_ = ym_dac::conductances();  // of a pin at each step
    const float* shares_ = ym_dac::loadShares();         // of three pins at each three steps
    float levelScale_ = 0.0f;                            // units per share of the supply
    std::uint32_t ultrasonicBelow_ = 0;                  // tone periods below this toggle more often than once a sample
    WriteObserver observer_ = nullptr;
    void* observerContext_ = nullptr;
};

}  // namespace sc68
