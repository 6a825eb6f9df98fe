#include "chips/step_synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/alloc68.h"
#include "core/math68.h"
#include "core/muldiv68.h"

namespace sc68 {
namespace {

// The band-limited impulse: a sinc cut at 0.45 of the output rate under a
// Kaiser window (beta 8, about 80 dB of stop band). With 32 taps the stop
// band starts near 0.53 of the rate, so what would fold back lands above
// 0.47 of the rate (20.7 kHz at 44.1 kHz) and 80 dB down.
constexpr double cutoff = 0.45;
constexpr double kaiserBeta = 8.0;

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// kernel[phase][m]: the share of a step at fractional position phase / phases
// that falls into the m-th sample after the step's own sample. Each row sums
// to exactly 1 in floating point as far as it can, so integrating a step
// gives the step's full height.
struct Kernel {
    alignas(64) float rows[StepSynth::phases][StepSynth::taps];

    Kernel()
    {
        constexpr int taps = StepSynth::taps;
        constexpr double half = taps / 2.0;
        const double norm = besselI0(kaiserBeta);
        for (int phase = 0; phase < StepSynth::phases; ++phase) {
            double fraction = double(phase) / StepSynth::phases;
            double row[taps];
            double sum = 0.0;
            for (int m = 0; m < taps; ++m) {
                double t = m + 1 - fraction - half;  // time from the impulse's centre
                double x = t / half;
                double window = x * x < 1.0 ? besselI0(kaiserBeta * std::sqrt(1.0 - x * x)) / norm : 0.0;
                double arg = 2.0 * cutoff * t;
                double sinc = arg == 0.0 ? 1.0 : sinPi(arg) / (pi68 * arg);
                row[m] = 2.0 * cutoff * sinc * window;
                sum += row[m];
            }
            for (int m = 0; m < taps; ++m)
                rows[phase][m] = float(row[m] / sum);
        }
    }
};

const Kernel& kernel()
{
    static const Kernel table;
    return table;
}

// Frames from the two integrated sides: each side with `other` of the other
// one, rounded to the nearest integer and clipped to 16 bits.
void mixFrames(const float* left, const float* right, std::uint32_t count, float own, float other, std::int16_t* frames)
{
    std::uint32_t j = 0;
#if defined(__SSE2__)
    const __m128 ownShare = _mm_set1_ps(own), otherShare = _mm_set1_ps(other);
    const __m128 highest = _mm_set1_ps(32767.0f), lowest = _mm_set1_ps(-32768.0f);
    for (; j + 4 <= count; j += 4) {
        __m128 l = _mm_loadu_ps(left + j), r = _mm_loadu_ps(right + j);
        __m128 outLeft = _mm_add_ps(_mm_mul_ps(l, ownShare), _mm_mul_ps(r, otherShare));
        __m128 outRight = _mm_add_ps(_mm_mul_ps(r, ownShare), _mm_mul_ps(l, otherShare));
        __m128i wholeLeft = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(outLeft, highest), lowest));
        __m128i wholeRight = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(outRight, highest), lowest));
        __m128i pairs = _mm_packs_epi32(_mm_unpacklo_epi32(wholeLeft, wholeRight),
                                        _mm_unpackhi_epi32(wholeLeft, wholeRight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frames + 2 * j), pairs);
    }
#endif
    for (; j < count; ++j) {
        float outLeft = std::clamp(left[j] * own + right[j] * other, -32768.0f, 32767.0f);
        float outRight = std::clamp(right[j] * own + left[j] * other, -32768.0f, 32767.0f);
        frames[2 * j] = std::int16_t(std::nearbyint(outLeft));
        frames[2 * j + 1] = std::int16_t(std::nearbyint(outRight));
    }
}

}  // namespace

StepSynth::~StepSynth() { free68(differences_[0]); }

bool StepSynth::configure(std::uint32_t rate, std::uint32_t clock, std::uint32_t passSamples)
{
    rows_ = kernel().rows;
    std::uint32_t length = passSamples + spare + taps + 2;
    if (length != length_) {
        free68(differences_[0]);
        differences_[0] = differences_[1] = nullptr;
        length_ = 0;
        auto* block = static_cast<float*>(alloc68(std::size_t(length) * sides * sizeof(float)));
        if (!block)
            return false;
        differences_[0] = block;
        differences_[1] = block + length;
        length_ = length;
    }
    stage_ = nullptr;
    rate_ = rate;
    clock_ = clock;
    passSamples_ = passSamples;
    positionPerCycle_ = std::int64_t(mulDivFloor(std::uint64_t(1) << fixedBits, rate, clock));
    lastPosition_ = (std::int64_t(passSamples) + spare) << fixedBits;
    // One-pole high-pass near 5 Hz, folded into the integrator.
    leak_ = float(exp68(-2.0 * pi68 * 5.0 / rate));
    restart(0);
    return true;
}

void StepSynth::restart(std::uint64_t origin)
{
    if (length_)
        std::memset(differences_[0], 0, std::size_t(length_) * sides * sizeof(float));
    level_[0] = level_[1] = 0.0f;
    mono_ = true;
    origin_ = origin;
    samplesDone_ = 0;
    beginPass(origin);
}

void StepSynth::beginPass(std::uint64_t cycle)
{
    passCycle_ = cycle;
    std::uint64_t elapsed = cycle > origin_ ? cycle - origin_ : 0;
    const MulDiv scaled = mulDiv(elapsed, rate_, clock_);
    passPosition_ = std::int64_t(scaled.quotient - samplesDone_) * (std::int64_t(1) << fixedBits) +
                    std::int64_t((std::uint64_t(scaled.remainder) << fixedBits) / clock_);
}

std::uint64_t StepSynth::samplesBefore(std::uint64_t cycle) const
{
    std::uint64_t elapsed = cycle > origin_ ? cycle - origin_ : 0;
    return mulDivCeil(elapsed, rate_, clock_);
}

std::uint64_t StepSynth::sampleHeardAt(std::uint64_t cycle) const
{
    // The first sample at or after position + taps / 2 - 1/2:
    // ceil((2 * elapsed * rate + (taps - 1) * clock) / (2 * clock)), taken as
    // elapsed * rate / clock in whole samples and a remainder.
    std::uint64_t elapsed = cycle > origin_ ? cycle - origin_ : 0;
    const MulDiv position = mulDiv(elapsed, rate_, clock_);
    const std::uint64_t halves = 2ull * position.remainder + std::uint64_t(taps - 1) * clock_;
    const std::uint64_t whole = 2ull * clock_;
    return position.quotient + (halves + whole - 1) / whole;
}

void StepSynth::splitSides()
{
    if (length_)
        std::memcpy(differences_[1], differences_[0], std::size_t(length_) * sizeof(float));
    level_[1] = level_[0];
    mono_ = false;
}

int StepSynth::endPass(std::uint64_t end, std::int16_t* frames, float blend, float gain)
{
    std::uint64_t due = samplesBefore(end);
    std::uint32_t count = due > samplesDone_ ? std::uint32_t(std::min<std::uint64_t>(due - samplesDone_, passSamples_))
                                             : 0;
    // Integrate in place (the leak makes it a high-pass), then mix the sides.
    float* left = differences_[0];
    float* right = differences_[1];
    float levelLeft = level_[0], levelRight = level_[1];
    if (mono_) {
        for (std::uint32_t j = 0; j < count; ++j) {
            levelLeft = levelLeft * leak_ + left[j];
            left[j] = levelLeft;
        }
        levelRight = levelLeft;
        // A stage works on the two sides in place: it is given a copy.
        if (stage_)
            std::memcpy(right, left, count * sizeof(float));
        else
            right = left;
    } else {
        for (std::uint32_t j = 0; j < count; ++j) {
            levelLeft = levelLeft * leak_ + left[j];
            levelRight = levelRight * leak_ + right[j];
            left[j] = levelLeft;
            right[j] = levelRight;
        }
    }
    level_[0] = levelLeft;
    level_[1] = levelRight;
    if (stage_ && count)
        stage_->process(left, right, count, samplesDone_);
    mixFrames(left, right, count, (1.0f - blend) * gain, blend * gain, frames);
    // What lies past the completed samples belongs to the next pass.
    for (int side = 0; side < (mono_ ? 1 : sides); ++side) {
        float* buffer = differences_[side];
        std::memmove(buffer, buffer + count, (length_ - count) * sizeof(float));
        std::memset(buffer + length_ - count, 0, count * sizeof(float));
    }
    samplesDone_ += count;
    beginPass(end);
    return int(count);
}

}  // namespace sc68
