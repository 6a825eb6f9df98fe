// A mono chip's level, entered into the step synthesiser with no more steps
// than the output can tell apart.
//
// The chip reports each change of its level at its exact cycle. A change
// that lies a slot's length (`spacing` cycles) or more from its neighbours
// is entered as it is, at its cycle. Where changes crowd closer, the level
// is entered as its mean over consecutive slots of `spacing` cycles, one
// step per slot, the slots following each other for as long as the changes
// keep coming.
//
// Error bound: the running integral of the entered level equals the chip's
// at every slot's end, so the two differ only by zero-mean wiggles inside
// slots. Where slots are in use, the band-limited output is the chip's level
// through a box filter of one slot, held for a slot: with slots of half an
// output sample (at 44.1 kHz), a droop of 1.5 dB at 20 kHz, 0.4 dB at 10 kHz
// and 0.02 dB at 2 kHz, and the chip's own content near multiples of twice
// the output rate folding into the audible band at least 12 dB down at
// 20 kHz, 24 dB at 5 kHz and 33 dB at 2 kHz. Only what changes faster than
// twice an output sample is touched: fast envelopes, fast noise, and edges
// of different sources that happen to fall close together.
//
// Everything before the cycle given to flush() is entered then, so no slot
// outlives the machine's pass.
#pragma once
#include <cstdint>

namespace sc68 {

class StepSynth;

class StepMerger {
public:
    // Where the steps go (null: nowhere) and the slot length in cycles (0:
    // every change entered as it is). Starts at level 0.
    void attach(StepSynth* output, std::uint32_t spacing);

    // The level from `cycle` on; cycles never decrease.
    void change(std::uint64_t cycle, float level);

    // Enters everything that happens before `cycle`.
    void flush(std::uint64_t cycle);

    // For an output that has just been cleared: drops what is pending and
    // enters the present level as one step at `cycle`.
    void enterPresent(std::uint64_t cycle);

    float level() const { return level_; }

    // Nothing to enter: flush() would do nothing, whatever its cycle.
    bool settled() const { return !slotOpen_ && entered_ == level_; }

private:
    void open(std::uint64_t start);
    void close(std::uint64_t end);
    void enter(std::uint64_t cycle, float level);

    StepSynth* output_ = nullptr;
    std::uint32_t spacing_ = 0;
    float level_ = 0.0f;    // the chip's level now
    float entered_ = 0.0f;  // the level the output has been given
    // The open slot, from slotStart_ to at most slotStart_ + spacing_.
    bool slotOpen_ = false;
    std::uint64_t slotStart_ = 0;
    float startLevel_ = 0.0f;  // the chip's level at the slot's start
    double area_ = 0.0;        // integral of the level from slotStart_ to lastChange_
    std::uint64_t lastChange_ = 0;
    std::uint64_t firstChange_ = 0;
    int changes_ = 0;             // changes in the slot, at distinct cycles
    std::uint64_t closedAt_ = 0;  // end of the last slot closed
};

}  // namespace sc68
