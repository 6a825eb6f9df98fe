// The sound chips' output stage: a band-limited step synthesiser.
//
// A chip's output is a staircase: a level that changes at exact moments of the
// processor's cycle timeline. Each change is entered here as a step of the
// change's height at its exact time (to 1/256 of an output sample); the step
// is drawn as a band-limited impulse (a windowed sinc, `taps` samples long)
// into a buffer of differences, and integrating that buffer gives the output.
// So nothing above the output's Nyquist frequency folds back into the audible
// band, whatever the chips' own rates are, and the output needs no filter of
// its own. The integrator leaks slightly (a high-pass near 5 Hz, as the output
// stage of the real machines), so a level held by a stopped channel fades out
// instead of staying as an offset.
//
// Time: output sample s lies at cycle origin + s * clock / rate. The machine
// runs in passes; each pass completes the output samples whose time falls
// before the pass's end, and hands them out as 16-bit stereo frames. Output
// lags the timeline by taps / 2 - 1/2 samples.
#pragma once
#include <cstdint>

namespace sc68 {

class StepSynth {
  public:
    static constexpr int taps = 32;       // length of one band-limited step, in output samples
    static constexpr int phaseBits = 8;   // time resolution: 1/256 of an output sample
    static constexpr int phases = 1 << phaseBits;
    static constexpr int sides = 2;       // 0 left, 1 right
    static constexpr int spare = 16;      // samples past a pass's end that steps may reach

    StepSynth() = default;
    StepSynth(const StepSynth&) = delete;
    StepSynth& operator=(const StepSynth&) = delete;
    ~StepSynth();

    // Output `rate` Hz from a timeline of `clock` cycles per second, for
    // passes of up to `passSamples` output samples. Allocates; false when the
    // memory cannot be had. Clears the output.
    bool configure(std::uint32_t rate, std::uint32_t clock, std::uint32_t passSamples);

    // Silence, and output sample 0 at cycle `origin`.
    void restart(std::uint64_t origin);

    // Opens the pass starting at `cycle`: steps are placed relative to it.
    void beginPass(std::uint64_t cycle);

    // A change of `delta` in the level of `side` at `cycle`. Steps before the
    // pass's start are placed at its start; the pass's own steps may lie up to
    // `spare` samples past its end (they are kept for the next pass).
    void step(int side, std::uint64_t cycle, float delta)
    {
        std::int64_t position = passPosition_ + std::int64_t(cycle - passCycle_) * positionPerCycle_;
        addStep(side, position, delta);
    }

    // Completes the samples before cycle `end` (the pass's end), writes them
    // as frames (left, right) into `frames`, and returns their count. Each
    // side is mixed with `blend` (0 to 1) of the other; levels are scaled by
    // `gain` and clipped to 16 bits.
    int endPass(std::uint64_t end, std::int16_t* frames, float blend, float gain);

    // Output samples per pass at most, as configured.
    std::uint32_t passSamples() const { return passSamples_; }
    std::uint32_t rate() const { return rate_; }

  private:
    void addStep(int side, std::int64_t position, float delta);
    std::uint64_t samplesBefore(std::uint64_t cycle) const;  // output samples whose time is before `cycle`

    std::uint32_t rate_ = 0;
    std::uint32_t clock_ = 0;
    std::uint32_t passSamples_ = 0;
    std::uint32_t length_ = 0;          // samples in each difference buffer
    float* differences_[sides] = {};    // one block, both sides
    float level_[sides] = {};           // integrator state
    float leak_ = 1.0f;

    std::uint64_t origin_ = 0;          // cycle of output sample 0
    std::uint64_t samplesDone_ = 0;     // output samples completed since origin
    std::uint64_t passCycle_ = 0;
    std::int64_t passPosition_ = 0;     // position of passCycle_ (32.32 fixed, samples from the buffer's start)
    std::int64_t positionPerCycle_ = 0; // rate / clock, 32.32 fixed
    std::int64_t lastPosition_ = 0;     // latest position a step may take
};

}  // namespace sc68
