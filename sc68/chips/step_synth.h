// The sound chips' output stage: a band-limited step synthesiser.
//
// A chip's output is a staircase: a level that changes at exact moments of the
// processor's cycle timeline. Each change is entered here as a step of the
// change's height at its exact time (to 1/256 of an output sample); the step
// is drawn as a band-limited impulse (a windowed sinc, `taps` samples long)
// into a buffer of differences, and integrating that buffer gives the output.
// So nothing above the output's Nyquist frequency folds back into the audible
// band, whatever the chips' own rates are, and the output needs no filter of
// its own. The integrator leaks slightly (a first-order high-pass at 5 Hz:
// the AC coupling of the real machines' outputs, an estimate, see
// st_board.h), so the output carries no DC: a level held by a stopped
// channel fades out instead of staying as an offset, and a square settles
// symmetric around 0.
//
// Time: output sample s lies at cycle origin + s * clock / rate. The machine
// runs in passes; each pass completes the output samples whose time falls
// before the pass's end, and hands them out as 16-bit stereo frames. Output
// lags the timeline by taps / 2 - 1/2 samples.
//
// A board whose hardware shapes the sound after the chips (the STE's volume
// and tone chip) sets an output stage: it gets the integrated samples of
// both sides, in order, before they are mixed and clipped. Without one the
// output is the integrated samples themselves.
#pragma once
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sc68 {

// Processing between integration and mixing.
class OutputStage {
public:
    virtual ~OutputStage() = default;
    // Processes output samples `first` to `first + count - 1` (counted from
    // the output's origin) of both sides, in place. Called once for every
    // sample, in order.
    virtual void process(float* left, float* right, std::uint32_t count, std::uint64_t first) = 0;
};

class StepSynth {
public:
    static constexpr int taps = 32;      // length of one band-limited step, in output samples
    static constexpr int phaseBits = 8;  // time resolution: 1/256 of an output sample
    static constexpr int phases = 1 << phaseBits;
    static constexpr int sides = 2;   // 0 left, 1 right
    static constexpr int spare = 16;  // samples past a pass's end that steps may reach

    StepSynth() = default;
    StepSynth(const StepSynth&) = delete;
    StepSynth& operator=(const StepSynth&) = delete;
    ~StepSynth();

    // Output `rate` Hz from a timeline of `clock` cycles per second, for
    // passes of up to `passSamples` output samples. Allocates; false when the
    // memory cannot be had. Clears the output and removes the output stage.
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
        if (mono_)
            splitSides();
        Placement at = place(cycle);
        addImpulse(differences_[side & 1] + at.sample, rows_[at.phase], delta);
    }

    // The same change on both sides, as a mono chip makes it: one placement
    // for the two.
    void stepBoth(std::uint64_t cycle, float delta)
    {
        Placement at = place(cycle);
        if (mono_)
            addImpulse(differences_[0] + at.sample, rows_[at.phase], delta);
        else
            addImpulses(differences_[0] + at.sample, differences_[1] + at.sample, rows_[at.phase], delta);
    }

    // Completes the samples before cycle `end` (the pass's end), writes them
    // as frames (left, right) into `frames`, and returns their count. Each
    // side is mixed with `blend` (0 to 1) of the other; levels are scaled by
    // `gain` and clipped to 16 bits.
    int endPass(std::uint64_t end, std::int16_t* frames, float blend, float gain);

    // Sets the stage the integrated samples go through (null: none).
    void setStage(OutputStage* stage) { stage_ = stage; }

    // The output sample (counted from the origin) from which a change at
    // `cycle` is heard: the first one past the half-way point of a step
    // entered at `cycle`, so that a change of gain applied there lands with
    // the steps of the same moment.
    std::uint64_t sampleHeardAt(std::uint64_t cycle) const;

    // Output samples per pass at most, as configured.
    std::uint32_t passSamples() const { return passSamples_; }
    std::uint32_t rate() const { return rate_; }
    std::uint32_t clock() const { return clock_; }

private:
    static constexpr int fixedBits = 32;  // positions are 32.32 fixed-point output samples
    static constexpr std::int64_t oneSample = std::int64_t(1) << fixedBits;
    static constexpr std::int64_t halfPhase = std::int64_t(1) << (fixedBits - phaseBits - 1);

    // Where a step at `cycle` goes: the first difference it reaches and the
    // phase of its impulse.
    struct Placement {
        std::int64_t sample;
        int phase;
    };
    Placement place(std::uint64_t cycle) const
    {
        std::int64_t position = passPosition_ + std::int64_t(cycle - passCycle_) * positionPerCycle_;
        // A step reaches the samples after its own one: from a position in
        // [-1, 0) (a pass may start between two samples) the first is sample 0.
        if (position < -oneSample)
            position = -oneSample;
        else if (position > lastPosition_)
            position = lastPosition_;
        position += halfPhase;  // to the nearest phase
        return {(position >> fixedBits) + 1, int(position >> (fixedBits - phaseBits)) & (phases - 1)};
    }

    static void addImpulse(float* out, const float* row, float delta)
    {
#if defined(__SSE2__)
        const __m128 height = _mm_set1_ps(delta);
        for (int m = 0; m < taps; m += 4)
            _mm_storeu_ps(out + m, _mm_add_ps(_mm_loadu_ps(out + m), _mm_mul_ps(height, _mm_load_ps(row + m))));
#else
        for (int m = 0; m < taps; ++m)
            out[m] += delta * row[m];
#endif
    }

    static void addImpulses(float* left, float* right, const float* row, float delta)
    {
#if defined(__SSE2__)
        const __m128 height = _mm_set1_ps(delta);
        for (int m = 0; m < taps; m += 4) {
            const __m128 share = _mm_mul_ps(height, _mm_load_ps(row + m));
            _mm_storeu_ps(left + m, _mm_add_ps(_mm_loadu_ps(left + m), share));
            _mm_storeu_ps(right + m, _mm_add_ps(_mm_loadu_ps(right + m), share));
        }
#else
        for (int m = 0; m < taps; ++m) {
            left[m] += delta * row[m];
            right[m] += delta * row[m];
        }
#endif
    }

    // The right side becomes what the left one is, and is drawn from now on.
    void splitSides();

    const float (*rows_)[taps] = nullptr;                    // the band-limited impulse at each phase
    std::uint64_t samplesBefore(std::uint64_t cycle) const;  // output samples whose time is before `cycle`

    std::uint32_t rate_ = 0;
    std::uint32_t clock_ = 0;
    std::uint32_t passSamples_ = 0;
    std::uint32_t length_ = 0;        // samples in each difference buffer
    float* differences_[sides] = {};  // one block, both sides
    float level_[sides] = {};         // integrator state
    // While every step since the restart has been on both sides (a mono
    // chip's), the right side is the left one: only the left is drawn and
    // integrated (the same floats, half the work).
    bool mono_ = true;
    float leak_ = 1.0f;
    OutputStage* stage_ = nullptr;

    std::uint64_t origin_ = 0;       // cycle of output sample 0
    std::uint64_t samplesDone_ = 0;  // output samples completed since origin
    std::uint64_t passCycle_ = 0;
    std::int64_t passPosition_ = 0;      // position of passCycle_ (32.32 fixed, samples from the buffer's start)
    std::int64_t positionPerCycle_ = 0;  // rate / clock, 32.32 fixed
    std::int64_t lastPosition_ = 0;      // latest position a step may take
};

}  // namespace sc68
