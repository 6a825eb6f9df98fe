#include "chips/lmc1992.h"

#include <algorithm>
#include <cmath>

#include "core/math68.h"

namespace sc68 {
namespace {

constexpr std::uint16_t sideMask = 0x1F;  // left and right: five data bits
constexpr std::uint16_t toneMask = 0x0F;  // treble and bass: four
constexpr std::uint16_t mixMask = 0x03;   // mix: two
constexpr double highestCorner = 0.45;    // of the output rate: a corner above it is moved down to it
constexpr double ln10 = 2.30258509299404568402;

// 10^(dB / 20), in math68's arithmetic: the same on every build.
double fromDecibels(double decibels) { return exp68(decibels * ln10 / 20.0); }

// The bilinear transform of H(s) = (b1 s + b0) / (s + a0), with s in units
// of the corner's angular frequency and the transform warped to keep the
// corner where it is.
void setSection(float& c0, float& c1, float& d1, double b1, double b0, double a0, double corner, double rate)
{
    corner = std::min(corner, highestCorner * rate);
    // k = 1 / tan(pi f / rate), with f / rate at most 0.45.
    const double turn = corner / rate;
    const double k = sinPi(0.5 - turn) / sinPi(turn);
    const double norm = k + a0;
    c0 = float((b1 * k + b0) / norm);
    c1 = float((b0 - b1 * k) / norm);
    d1 = float((a0 - k) / norm);
}

}  // namespace

void Lmc1992::attach(StepSynth* output, MixChanged mixChanged, void* context)
{
    output_ = output;
    mixChanged_ = mixChanged;
    context_ = context;
    if (output_)
        output_->setStage(this);
    reset();
}

void Lmc1992::reset()
{
    latest_ = Settings{};
    pendingFirst_ = pendingCount_ = 0;
    bass_ = Shelf{};
    treble_ = Shelf{};
    apply(latest_);
}

double Lmc1992::volumeDecibels(const Settings& settings, int side)
{
    int master = std::min(settings.master, loudestMaster) - loudestMaster;
    int own = std::min(side == 0 ? settings.left : settings.right, loudestSide) - loudestSide;
    return decibelsPerStep * (master + own);
}

double Lmc1992::toneDecibels(int setting) { return decibelsPerStep * (std::min(setting, strongestTone) - flatTone); }

bool Lmc1992::command(std::uint16_t bits, std::uint64_t cycle)
{
    using namespace lmc1992_command;
    if ((bits >> addressShift & 3) != address)
        return false;
    const std::uint16_t data = bits & dataMask;
    Settings next = latest_;
    switch (bits >> functionShift & 7) {
    case mix: next.mix = data & mixMask; break;
    case bass: next.bass = data & toneMask; break;
    case treble: next.treble = data & toneMask; break;
    case master: next.master = data; break;
    case right: next.right = data & sideMask; break;
    case left: next.left = data & sideMask; break;
    default: break;  // the rear faders: not wired on the STE
    }
    const float ymBefore = ymLevel();
    latest_ = next;

    if (!output_) {
        apply(next);
    } else if (pendingCount_ == pendingLimit) {
        // More commands than output samples in flight: the newest settings
        // take the last place in the queue.
        pending_[(pendingFirst_ + pendingCount_ - 1) % pendingLimit].settings = next;
    } else {
        pending_[(pendingFirst_ + pendingCount_) % pendingLimit] = Change{cycle, next};
        ++pendingCount_;
    }
    if (ymLevel() != ymBefore && mixChanged_)
        mixChanged_(context_, cycle);
    return true;
}

void Lmc1992::apply(const Settings& settings)
{
    const double rate = output_ && output_->rate() ? output_->rate() : 44100.0;

    // Bass: a low shelf, gain g below the corner, 1 above.
    const double bass = std::sqrt(fromDecibels(toneDecibels(settings.bass)));
    setSection(bass_.c0, bass_.c1, bass_.d1, 1.0, bass, 1.0 / bass, bassCorner, rate);
    bass_.flat = settings.bass == flatTone;

    // Treble: a high shelf, gain 1 below the corner, g above.
    const double treble = std::sqrt(fromDecibels(toneDecibels(settings.treble)));
    setSection(treble_.c0, treble_.c1, treble_.d1, treble * treble, treble, treble, trebleCorner, rate);
    treble_.flat = settings.treble == flatTone;

    for (int side = 0; side < 2; ++side)
        gain_[side] = float(fromDecibels(volumeDecibels(settings, side)));
    unity_ = bass_.flat && treble_.flat && gain_[0] == 1.0f && gain_[1] == 1.0f;
}

void Lmc1992::run(float* samples[2], std::uint32_t from, std::uint32_t to)
{
    if (from >= to)
        return;
    for (int side = 0; side < 2; ++side) {
        float* out = samples[side];
        if (unity_) {
            // Nothing to do; the filters' memory follows the signal.
            bass_.x[side] = bass_.y[side] = treble_.x[side] = treble_.y[side] = out[to - 1];
            continue;
        }
        float bx = bass_.x[side], by = bass_.y[side], tx = treble_.x[side], ty = treble_.y[side];
        const float gain = gain_[side];
        for (std::uint32_t j = from; j < to; ++j) {
            float x = out[j];
            float b = bass_.flat ? x : bass_.c0 * x + bass_.c1 * bx - bass_.d1 * by;
            bx = x;
            by = b;
            float t = treble_.flat ? b : treble_.c0 * b + treble_.c1 * tx - treble_.d1 * ty;
            tx = b;
            ty = t;
            out[j] = t * gain;
        }
        bass_.x[side] = bx;
        bass_.y[side] = by;
        treble_.x[side] = tx;
        treble_.y[side] = ty;
    }
}

void Lmc1992::process(float* left, float* right, std::uint32_t count, std::uint64_t first)
{
    float* samples[2] = {left, right};
    std::uint32_t done = 0;
    while (done < count) {
        std::uint32_t until = count;
        while (pendingCount_) {
            const Change& next = pending_[pendingFirst_];
            std::uint64_t at = output_->sampleHeardAt(next.cycle);
            if (at > first + done) {
                if (at < first + count)
                    until = std::uint32_t(at - first);
                break;
            }
            apply(next.settings);
            pendingFirst_ = (pendingFirst_ + 1) % pendingLimit;
            --pendingCount_;
        }
        run(samples, done, until);
        done = until;
    }
}

}  // namespace sc68
