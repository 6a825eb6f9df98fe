// The STE's DMA sound, as music needs it.
//
// Signed 8-bit samples played from RAM, in stereo (byte pairs, left then
// right) or mono (each byte on both sides). A frame is the bytes from the
// frame start address up to, not including, the frame end address. The
// program sets both, the mode (rate, mono) and then the control register:
// bit 0 plays, bit 1 loops. Playing starts a frame: the frame counter takes
// the start address and the chip reads the frame word by word, through a
// FIFO of 8 bytes, as fast as the FIFO empties. The start and end addresses
// are taken when the frame starts; when the counter reaches that end
// address the frame has been read: the chip's "sound active" line
// drops for an instant (it clocks MFP timer A in event count mode and
// reaches GPIP 7) and, with loop on, the next frame starts at once from the
// start and end registers as they stand then, so a program that writes
// them after each frame end chains frames seamlessly; without loop the
// chip stops reading, plays out what the FIFO holds and clears bit 0.
// Writing bit 0 clear stops the sound at once (the FIFO is emptied). When
// the sound stops the output falls to 0.
//
// The control register as Atari's "STE Developer Information Addendum"
// gives it: 00 "sound disabled (reset state)", 01 "sound enabled, disable at
// end of frame", 11 "sound enabled, repeat forever". So clearing only the
// loop bit while a frame plays (3 -> 1) lets that frame, and no other, play
// to its end. What the addendum's register list does not say, and is taken
// here as replays that chain frames rely on it: that a new start and end
// address wait for the next frame (they are read when a frame starts); that
// "the end of frame" is the end of its sound (the FIFO's last bytes are
// played, not dropped); that 0 stops the sound at once rather than at the
// frame's end; and that writing 10 (loop without play) starts nothing.
//
// Rates: the sound clock is an oscillator of its own, 8010613 Hz on the PAL
// STE (not the 68000's clock, which is the 32.084988 MHz master clock / 4 =
// 8021247 Hz), divided by 160, 320, 640 or 1280: 50066, 25033, 12517 or
// 6258 Hz, the rates of the mode register in Atari's "STE Developer
// Information Addendum" (8010613 / 160 = 50066.3; the oscillator's figure
// is the one that gives these rates, not documented here on its own). The
// divider runs freely from the chip's reset: samples change
// at the multiples of the period, so a rate written mid-frame takes over at
// the next one. Clock relation, the only one: sound clock k (from the reset)
// falls in CPU cycle reset + floor(k * cpuClock / 8010613), exact in
// integers (no drift); with the CPU at the sound clock, k falls in cycle k.
//
// Addresses have 22 bits (4 MiB, the most RAM an STE takes) and are even:
// the high bytes have six bits, the low bytes no bit 0. Each byte keeps what
// is written to it, so the high and middle bytes may come in either order
// (the documented rule is only that the low byte goes last). The counter counts through the whole address space: a frame
// whose end lies below its start plays to the top of the space, wraps to 0
// and plays on until it reaches the end; one whose end equals its start
// plays the whole 4 MiB round (every frame is at least one word long, so
// nothing a program writes can make the chip spin in place). Bytes beyond
// RAM read as 0.
//
// The MicroWire registers (0x22 data, 0x24 mask) belong to the same
// register block; ste_microwire.h has them, and through them the LMC1992.
//
// Time is the 68000's cycle count. The chip runs lazily: each register
// access first brings it up to the access's cycle, and the machine brings it
// up to the end of each pass. Every change of a side's level is entered into
// the step synthesiser at its exact cycle. (The real chip reads its words in
// the horizontal blanking of each display line, so its counter moves in
// bursts and a frame's end may come up to a line, 64 us, later than here.)
#pragma once
#include <cstdint>

#include "chips/ste_microwire.h"

namespace sc68 {

class StepSynth;
class Lmc1992;

// Registers, as offsets from 0xFF8900 (the board maps 0xFF8900-0xFF893F).
namespace ste_sound_register {
constexpr std::uint32_t control = 0x01;
constexpr std::uint32_t startHigh = 0x03, startMiddle = 0x05, startLow = 0x07;
constexpr std::uint32_t counterHigh = 0x09, counterMiddle = 0x0B, counterLow = 0x0D;
constexpr std::uint32_t endHigh = 0x0F, endMiddle = 0x11, endLow = 0x13;
constexpr std::uint32_t mode = 0x21;
constexpr std::uint32_t microWireData = 0x22;  // a word
constexpr std::uint32_t microWireMask = 0x24;  // a word
constexpr std::uint32_t last = 0x3F;
// Bits.
constexpr std::uint8_t play = 0x01, loop = 0x02;      // control
constexpr std::uint8_t rateBits = 0x03, mono = 0x80;  // mode
}  // namespace ste_sound_register

class SteDma {
public:
    static constexpr std::uint32_t clock = 8010613;         // the sound clock, Hz (PAL STE)
    static constexpr std::uint32_t fastestPeriod = 160;     // sound clocks a sample lasts at 50066 Hz
    static constexpr std::uint32_t addressMask = 0x3FFFFE;  // 22 bits, even
    static constexpr std::uint32_t addressSpace = 0x400000;
    static constexpr int fifoBytes = 8;
    static constexpr std::uint64_t never = ~std::uint64_t{0};
    // The DMA sound's full swing against the YM-2149's full output, as they
    // reach the LMC1992 on a real STE: on an unmodified machine the YM is
    // "about 6x louder than DMA audio level", a fault of the STE's mixing
    // resistors (R530, R531 51 kOhm; atari.8bitchip.info, "Atari STE audio
    // mixer fixing", 2015; also AtariForumWiki, "Atari STE and Mega STE
    // sound fixes"). The board scales the two with this ratio.
    static constexpr float levelAgainstYm = 1.0f / 6.0f;

    // The period in sound clocks at rate setting 0-3 (6258 to 50066 Hz).
    static constexpr std::uint32_t period(int rate) { return fastestPeriod << (3 - (rate & 3)); }

    // Called at each change of the "sound active" line: high from the start
    // of a frame, low at its end (and, when the next frame follows, high
    // again at the same cycle), low when the program stops the sound.
    using ActiveChanged = void (*)(void* context, bool active, std::uint64_t cycle);

    // RAM the DMA reads, where the output goes (sample value v enters as
    // v * scale on its side; null output: timing only), who hears of the
    // active line and the LMC1992 on MicroWire (null: none), and the CPU's
    // clock that time is counted in (Hz). Resets.
    void attach(const std::uint8_t* ram, std::uint32_t ramSize, StepSynth* output, float scale,
                ActiveChanged activeChanged, void* context, Lmc1992* mixer, std::uint32_t cpuClock = clock);

    // The state after power-on, from `cycle` on: stopped, registers at 0,
    // output at 0 (what was before `cycle` is played first). The active line
    // is low after it; a reset does not report it.
    void reset(std::uint64_t cycle);

    // Enters the sides' present levels as steps at `cycle` (for an output
    // that has just been cleared).
    void enterLevels(std::uint64_t cycle);

    // Register access at `cycle` (offset from 0xFF8900, 0 to 0x3F). Bytes
    // that are no register read 0 and ignore writes.
    std::uint8_t readByte(std::uint32_t offset, std::uint64_t cycle);
    std::uint16_t readWord(std::uint32_t offset, std::uint64_t cycle);
    void writeByte(std::uint32_t offset, std::uint8_t value, std::uint64_t cycle);
    void writeWord(std::uint32_t offset, std::uint16_t value, std::uint64_t cycle);

    // Plays everything that happens before `cycle`.
    void runUntil(std::uint64_t cycle);

    // The cycle of the next frame end (the active line's next fall) if no
    // register is written before; `never` when none will come.
    std::uint64_t nextFrameEndCycle() const;

    // The active line's level.
    bool active() const { return fetching_; }

private:
    void start(std::uint64_t at);
    void stop(std::uint64_t at);
    void tick(std::uint64_t at);
    void fill(std::uint64_t at);
    void frameEnd(std::uint64_t at);
    void setLevels(int left, int right, std::uint64_t at);
    void setActive(bool active, std::uint64_t at);
    void writeAddressByte(std::uint32_t& reg, int shift, std::uint8_t value);
    std::uint32_t currentPeriod() const { return period(mode_ & ste_sound_register::rateBits); }
    std::uint64_t
    nextSampleClock(std::uint64_t after) const;  // the sound clock of the first sample at or after cycle `after`
    std::uint64_t cycleOfClock(std::uint64_t soundClock) const;  // the CPU cycle a sound clock falls in
    std::uint8_t ramByte(std::uint32_t address) const;

    // Registers.
    std::uint8_t control_ = 0;
    std::uint8_t mode_ = 0;
    std::uint32_t start_ = 0;
    std::uint32_t end_ = 0;
    std::uint32_t counter_ = 0;
    // Playing state.
    std::uint32_t frameEnd_ = 0;  // the end address the frame under way took
    bool fetching_ = false;       // a frame is being read (the active line)
    bool sounding_ = false;       // samples are being played (fetching, or the FIFO playing out)
    std::uint8_t fifo_[fifoBytes] = {};
    int fifoFirst_ = 0;
    int fifoCount_ = 0;
    int level_[2] = {};              // sample values on the output, left and right
    std::uint64_t next_ = never;     // cycle of the next sample
    std::uint64_t nextClock_ = 0;    // its sound clock (while next_ is not never)
    std::uint64_t clockOrigin_ = 0;  // the reset's cycle: sound clock 0
    std::uint32_t cpuClock_ = clock;

    SteMicroWire microWire_;

    const std::uint8_t* ram_ = nullptr;
    std::uint32_t ramSize_ = 0;
    StepSynth* output_ = nullptr;
    float scale_ = 1.0f;
    ActiveChanged activeChanged_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace sc68
