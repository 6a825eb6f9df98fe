// The Atari ST's video timing, as music needs it: the frames and lines of a
// PAL colour display (the GLUE's sync) and the video address counter (the
// MMU's), with the interrupts and events they give.
//
// - A frame is 313 lines of 512 cycles of the 68000 (160256 cycles, 50.053
//   frames a second at the PAL 8021247 Hz, the 32.084988 MHz master clock
//   / 4 that the GLUE counts too); lines 63 to 262 are the 200 displayed
//   ones. Each frame starts with the vertical blank: an interrupt of 68000
//   level 4, autovectored (vector $70), pending until the processor
//   acknowledges it.
// - The display-enable signal rises 56 cycles into a displayed line and
//   falls 320 cycles later, at cycle 376: the fall is the line end timer B
//   of the MFP counts in its event mode (lineEnds()).
// - The video address counter ($FF8205/07/09) reads the screen base at the
//   start of the displayed lines and moves with the beam: 2 bytes every 4
//   cycles of the display-enable signal, 160 bytes a displayed line; after
//   the last one it stays at base + 32000 until the next frame.
// - Registers: the bytes at $FF8000-$FF87FF keep what is written and read it
//   back (the memory configuration, the base, the palette, the resolution);
//   the counter reads the beam; the sync mode reads 50 Hz whatever was
//   written. On the STE the base has its low byte at $FF820D (even; it moves
//   the counter), on the ST that address reads 0.
//
// Time is the 68000's cycle count from the frame that reset() starts. The
// chip runs lazily: runUntil(c) raises the vertical blanks of the frames after
// that one which start before c (one pending interrupt, however many frames
// passed), and nextInterruptCycle() tells the next one in advance.
#pragma once
#include <cstdint>

#include "chips/mfp68901.h"

namespace sc68 {

// Registers, as offsets from $FF8000.
namespace st_video_register {
constexpr std::uint32_t memoryConfiguration = 0x001;
constexpr std::uint32_t baseHigh = 0x201, baseMiddle = 0x203, baseLow = 0x20D;  // low: STE only
constexpr std::uint32_t counterHigh = 0x205, counterMiddle = 0x207, counterLow = 0x209;
constexpr std::uint32_t syncMode = 0x20A;
constexpr std::uint32_t count = 0x800;
}  // namespace st_video_register

// Values of the memory configuration register: the size of each of the two
// banks in two bits (bank 0 bits 3-2, bank 1 bits 1-0; %10 is 2 MiB).
namespace st_memory_configuration {
constexpr std::uint8_t fourMegabytes = 0x0A;  // two banks of 2 MiB
}  // namespace st_memory_configuration

class StVideo {
public:
    enum class Model : std::uint8_t { st, ste };

    static constexpr std::uint32_t cyclesPerLine = 512;
    static constexpr std::uint32_t linesPerFrame = 313;
    static constexpr std::uint32_t cyclesPerFrame = cyclesPerLine * linesPerFrame;
    static constexpr std::uint32_t firstDisplayedLine = 63;
    static constexpr std::uint32_t displayedLines = 200;
    static constexpr std::uint32_t displayStart =
        56;                                           // cycle of a displayed line where its 320 cycles of picture begin
    static constexpr std::uint32_t displayEnd = 376;  // ... and end: the display-enable signal falls
    static constexpr std::uint32_t bytesPerLine = 160;
    static constexpr int interruptLevel68k = 4;       // the vertical blank's
    static constexpr std::uint8_t fiftyHertz = 0x02;  // sync mode bit 1

    // Called whenever interruptRequested() may have changed.
    using InterruptChanged = void (*)(void* context);

    void attach(Model model, InterruptChanged interruptChanged, void* context);

    // From `cycle` on: every register 0 but the sync mode (50 Hz), a frame
    // starting, no vertical blank pending. Tells no one: the board that
    // resets the chip looks at interruptRequested() itself.
    void reset(std::uint64_t cycle);

    // Register access at `cycle` (offset from $FF8000, below
    // st_video_register::count).
    std::uint8_t read(std::uint32_t offset, std::uint64_t cycle) const;
    void write(std::uint32_t offset, std::uint8_t value, std::uint64_t cycle);

    // Raises the vertical blanks of the frames that start before `cycle`.
    void runUntil(std::uint64_t cycle);

    // The next vertical blank's cycle.
    std::uint64_t nextInterruptCycle() const { return nextBlank_; }

    // A vertical blank waits for its acknowledge.
    bool interruptRequested() const { return blankPending_; }

    // The processor takes the vertical blank's interrupt.
    void acknowledge(std::uint64_t cycle);

    // The video address counter at `cycle`.
    std::uint32_t counter(std::uint64_t cycle) const;

    // The display-enable signal's falls, for timer B's event input.
    Mfp68901::EventSource lineEnds() { return {this, lineEndsBefore, cycleOfLineEnd}; }

private:
    static std::uint64_t lineEndsBefore(void* context, std::uint64_t cycle);
    static std::uint64_t cycleOfLineEnd(void* context, std::uint64_t index);

    Model model_ = Model::st;
    InterruptChanged interruptChanged_ = nullptr;
    void* context_ = nullptr;
    std::uint8_t registers_[st_video_register::count] = {};  // what was written
    std::uint64_t origin_ = 0;                               // the first frame's start
    std::uint64_t nextBlank_ = 0;                            // the next vertical blank's cycle
    bool blankPending_ = false;                              // a vertical blank waits for its acknowledge
};

}  // namespace sc68
