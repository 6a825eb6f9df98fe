#include "chips/step_synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/alloc68.h"

namespace sc68 {
namespace {

// The band-limited impulse: a sinc cut at 0.45 of the output rate under a
// Kaiser window (beta 8, about 80 dB of stop band). With 32 taps the stop
// band starts near 0.53 of the rate, so what would fold back lands above
// 0.47 of the rate (20.7 kHz at 44.1 kHz) and 80 dB down.
constexpr double cutoff = 0.45;
constexpr double kaiserBeta = 8.0;
constexpr int fixedBits = 32;  // positions are 32.32 fixed-point output samples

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
                double sinc = arg == 0.0 ? 1.0 : std::sin(M_PI * arg) / (M_PI * arg);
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

}  // namespace

StepSynth::~StepSynth()
{
    free68(differences_[0]);
}

bool StepSynth::configure(std::uint32_t rate, std::uint32_t clock, std::uint32_t passSamples)
{
    kernel();  // build the table now rather than in the middle of a pass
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
    rate_ = rate;
    clock_ = clock;
    passSamples_ = passSamples;
    positionPerCycle_ = std::int64_t((static_cast<unsigned __int128>(rate) << fixedBits) / clock);
    lastPosition_ = (std::int64_t(passSamples) + spare) << fixedBits;
    // One-pole high-pass near 5 Hz, folded into the integrator.
    leak_ = float(std::exp(-2.0 * M_PI * 5.0 / rate));
    restart(0);
    return true;
}

void StepSynth::restart(std::uint64_t origin)
{
    if (length_)
        std::memset(differences_[0], 0, std::size_t(length_) * sides * sizeof(float));
    level_[0] = level_[1] = 0.0f;
    origin_ = origin;
    samplesDone_ = 0;
    beginPass(origin);
}

void StepSynth::beginPass(std::uint64_t cycle)
{
    passCycle_ = cycle;
    std::uint64_t elapsed = cycle > origin_ ? cycle - origin_ : 0;
    unsigned __int128 scaled = static_cast<unsigned __int128>(elapsed) * rate_;
    std::uint64_t whole = std::uint64_t(scaled / clock_);
    std::uint64_t rest = std::uint64_t(scaled % clock_);
    passPosition_ = std::int64_t(whole - samplesDone_) * (std::int64_t(1) << fixedBits) +
                    std::int64_t((static_cast<unsigned __int128>(rest) << fixedBits) / clock_);
}

void StepSynth::addStep(int side, std::int64_t position, float delta)
{
    // A step reaches the samples after its own one: from a position in
    // [-1, 0) (a pass may start between two samples) the first is sample 0.
    position = std::clamp<std::int64_t>(position, -(std::int64_t(1) << fixedBits), lastPosition_);
    position += std::int64_t(1) << (fixedBits - phaseBits - 1);  // to the nearest phase
    std::int64_t index = position >> fixedBits;
    int phase = int(position >> (fixedBits - phaseBits)) & (phases - 1);
    const float* row = kernel().rows[phase];
    float* out = differences_[side & 1] + (index + 1);
    for (int m = 0; m < taps; ++m)
        out[m] += delta * row[m];
}

std::uint64_t StepSynth::samplesBefore(std::uint64_t cycle) const
{
    std::uint64_t elapsed = cycle > origin_ ? cycle - origin_ : 0;
    unsigned __int128 scaled = static_cast<unsigned __int128>(elapsed) * rate_;
    return std::uint64_t((scaled + clock_ - 1) / clock_);
}

int StepSynth::endPass(std::uint64_t end, std::int16_t* frames, float blend, float gain)
{
    std::uint64_t due = samplesBefore(end);
    std::uint32_t count = due > samplesDone_ ? std::uint32_t(std::min<std::uint64_t>(due - samplesDone_, passSamples_)) : 0;

    const float own = (1.0f - blend) * gain;
    const float other = blend * gain;
    float left = level_[0], right = level_[1];
    const float* inLeft = differences_[0];
    const float* inRight = differences_[1];
    for (std::uint32_t j = 0; j < count; ++j) {
        left = left * leak_ + inLeft[j];
        right = right * leak_ + inRight[j];
        float outLeft = std::clamp(left * own + right * other, -32768.0f, 32767.0f);
        float outRight = std::clamp(right * own + left * other, -32768.0f, 32767.0f);
        frames[2 * j] = std::int16_t(std::lrint(outLeft));
        frames[2 * j + 1] = std::int16_t(std::lrint(outRight));
    }
    level_[0] = left;
    level_[1] = right;

    // What lies past the completed samples belongs to the next pass.
    for (float* buffer : differences_) {
        std::memmove(buffer, buffer + count, (length_ - count) * sizeof(float));
        std::memset(buffer + length_ - count, 0, count * sizeof(float));
    }
    samplesDone_ += count;
    beginPass(end);
    return int(count);
}

}  // namespace sc68
