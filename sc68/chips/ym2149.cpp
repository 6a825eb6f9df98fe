#include "chips/ym2149.h"

#include <algorithm>
#include <iterator>

#include "chips/step_synth.h"

namespace sc68 {
namespace {

// Register fields.
constexpr std::uint8_t envelopeMode = 0x10;
constexpr std::uint8_t volumeMask = 0x0F;
constexpr std::uint8_t toneCoarseMask = 0x0F;
constexpr std::uint8_t noisePeriodMask = 0x1F;
constexpr std::uint8_t shapeMask = 0x0F;
namespace shape_bit {
constexpr std::uint8_t hold = 0x1, alternate = 0x2, attack = 0x4, continues = 0x8;
}

// The noise's shift register: 17 bits, x^17 + x^14 + 1; its sequence is
// 2^17 - 1 bits long.
constexpr int noiseRegisterBits = 17;
constexpr std::uint64_t noiseSequenceLength = (1u << noiseRegisterBits) - 1;
constexpr int noiseTap = 3;

constexpr std::uint32_t shiftedOnce(std::uint32_t bits)
{
    return bits >> 1 | ((bits ^ (bits >> noiseTap)) & 1) << (noiseRegisterBits - 1);
}

// Many shifts at once: the register after 2^k shifts is a linear map of the
// register before (over bits, XOR for addition); column j of map k is what
// bit j becomes.
struct NoiseJumps {
    std::uint32_t maps[noiseRegisterBits][noiseRegisterBits];

    static std::uint32_t apply(const std::uint32_t* map, std::uint32_t bits)
    {
        std::uint32_t result = 0;
        for (int j = 0; bits; ++j, bits >>= 1)
            result ^= (bits & 1) ? map[j] : 0;
        return result;
    }

    NoiseJumps()
    {
        for (int j = 0; j < noiseRegisterBits; ++j)
            maps[0][j] = shiftedOnce(1u << j);
        for (int k = 1; k < noiseRegisterBits; ++k)
            for (int j = 0; j < noiseRegisterBits; ++j)
                maps[k][j] = apply(maps[k - 1], maps[k - 1][j]);
    }
};

const NoiseJumps& noiseJumps()
{
    static const NoiseJumps jumps;
    return jumps;
}

// Envelope positions: the first ramp, then ramps that repeat every two.
constexpr std::uint32_t firstRampEnd = Ym2149::envelopeSteps;
constexpr std::uint32_t repeatLength = 2 * Ym2149::envelopeSteps;

// The D/A step each envelope shape sounds at, at each position: the first
// ramp, up with attack, down without; then step 0 without continue, the last
// step (the other end with alternate) with hold, else ramps again (the other
// way with alternate).
struct EnvelopeShapes {
    std::uint8_t step[shapeMask + 1][firstRampEnd + repeatLength] = {};

    constexpr EnvelopeShapes()
    {
        constexpr int top = Ym2149::envelopeSteps - 1;
        for (int shape = 0; shape <= shapeMask; ++shape) {
            const bool attack = shape & shape_bit::attack;
            const bool alternate = shape & shape_bit::alternate;
            for (std::uint32_t position = 0; position < firstRampEnd + repeatLength; ++position) {
                const int rampStep = int(position % Ym2149::envelopeSteps);
                const bool oddRamp = (position / Ym2149::envelopeSteps) & 1;
                int value;
                if (position < firstRampEnd)
                    value = attack ? rampStep : top - rampStep;
                else if (!(shape & shape_bit::continues))
                    value = 0;
                else if (shape & shape_bit::hold)
                    value = attack != alternate ? top : 0;
                else
                    value = attack != (alternate && oddRamp) ? rampStep : top - rampStep;
                step[shape][position] = std::uint8_t(value);
            }
        }
    }
};

constexpr EnvelopeShapes envelopeShapes;

// Level changes closer than 1 / mergesPerSample of an output sample are merged.
constexpr std::uint32_t mergesPerSample = 2;

constexpr std::uint64_t ticks(std::uint64_t count) { return count * Ym2149::cyclesPerTick; }

// The sets of sounding channels (bit n: channel n) that hold channel n.
constexpr std::uint8_t setsWithChannel[Ym2149::channelCount] = {0xAA, 0xCC, 0xF0};

// The load's share at full scale: all three channels at the top step.
float fullShare()
{
    return ym_dac::loadShare(Ym2149::channelCount * ym_dac::conductances()[Ym2149::envelopeSteps - 1]);
}

}  // namespace

void Ym2149::attach(StepSynth* output, float scale, std::uint32_t sourceClock)
{
    output_ = output;
    const std::uint32_t rate = output ? output->rate() : 0;
    const std::uint32_t clock = output ? output->clock() : 0;
    cpuClock_ = clock ? clock : sourceClock ? sourceClock : 1;
    sourceClock_ = sourceClock ? sourceClock : cpuClock_;
    toSource_ = Ratio(sourceClock_, cpuClock_);
    toCpu_ = Ratio(cpuClock_, sourceClock_);
    merger_.attach(output, rate ? clock / (mergesPerSample * rate) : 0);
    // A tone toggles every cyclesPerTick * period source cycles.
    ultrasonicBelow_ = rate ? std::uint32_t((std::uint64_t(sourceClock_) + ticks(rate) - 1) / ticks(rate)) : 0;
    levelScale_ = scale / fullShare();
    now_ = 0;
    cpuOrigin_ = 0;
    reset(0);
}

std::uint64_t Ym2149::sourceTime(std::uint64_t cycle) const
{
    return cycle > cpuOrigin_ ? toSource_.ceil(cycle - cpuOrigin_) : 0;
}

std::uint64_t Ym2149::cpuTime(std::uint64_t at) const { return cpuOrigin_ + toCpu_.floor(at); }

void Ym2149::setScale(float scale, std::uint64_t cycle)
{
    const std::uint64_t at = std::max(sourceTime(cycle), now_);
    play(at);
    levelScale_ = scale / fullShare();
    mixKnown_ = 0;
    ++mixGeneration_;
    merger_.change(cpuTime(at), presentLevel());
}

void Ym2149::setWriteObserver(WriteObserver observer, void* context)
{
    observer_ = observer;
    observerContext_ = context;
}

void Ym2149::reset(std::uint64_t cycle)
{
    // What was before is played; the source's cycles then count from here.
    play(sourceTime(cycle));
    cpuOrigin_ = std::max(cycle, cpuTime(now_));
    now_ = 0;
    const std::uint64_t at = 0;
    std::fill(std::begin(registers_), std::end(registers_), std::uint8_t(0));
    selected_ = 0;
    tickOrigin_ = at;
    for (Counter& tone : tone_) {
        tone.period = 1;
        restart(tone, at);
    }
    toneHigh_ = 0;
    noise_.period = 1;
    restart(noise_, at);
    noiseSecondToggle_ = false;
    noiseRegister_ = 1;
    envelope_.period = 1;
    restart(envelope_, at);
    envelopePosition_ = 0;
    refresh(at);
    merger_.change(cpuTime(at), presentLevel());
}

void Ym2149::enterLevels(std::uint64_t cycle) { merger_.enterPresent(cycle); }

std::uint8_t Ym2149::read(std::uint64_t) { return selected_ < registerCount ? registers_[selected_] : undrivenBus; }

std::uint8_t Ym2149::registerValue(int reg) const { return reg >= 0 && reg < registerCount ? registers_[reg] : 0; }

void Ym2149::writeRegister(int reg, std::uint8_t value, std::uint64_t cycle)
{
    if (reg < 0 || reg >= registerCount)
        return;
    const std::uint64_t at = std::max(sourceTime(cycle), now_);
    play(at);
    if (observer_)
        observer_(observerContext_, reg, value, at == sourceTime(cycle) ? cycle : cpuTime(at));
    if (value == registers_[reg] && reg != ym_register::envelopeShape)
        return;  // nothing moves (replays rewrite every register each frame); only a shape restarts
    if (isFixedVolume(reg, value)) {
        setFixedVolume(reg - ym_register::levelA, value, at);
    } else if (output_ && reg <= ym_register::toneCoarseC) {
        applyWrite(reg, value, at);
        tonePeriodChanged(reg / 2, at);
    } else if (output_ && (reg == ym_register::noisePeriod || reg == ym_register::envelopeFine ||
                           reg == ym_register::envelopeCoarse)) {
        // A period: the mix stays as it is, only the counter's next event moves.
        applyWrite(reg, value, at);
        follow(at);
    } else {
        applyWrite(reg, value, at);
        refresh(at);
    }
    enterLevel(at);
}

bool Ym2149::isFixedVolume(int reg, std::uint8_t value) const
{
    return reg >= ym_register::levelA && reg <= ym_register::levelC && !((registers_[reg] | value) & envelopeMode);
}

// A fixed volume for another (sample playback's and timer voices' many
// writes): only that channel's share of the mix moves, and what is followed
// only if it falls silent or is heard again.
void Ym2149::setFixedVolume(int n, std::uint8_t value, std::uint64_t at)
{
    const unsigned bit = 1u << n;
    registers_[ym_register::levelA + n] = value;
    const int step = ym_dac::stepOfVolume(value & volumeMask);
    const float open = conductance_[step];
    open_[n] = open;
    step_[n] = std::uint8_t(step);
    mixKnown_ &= std::uint8_t(~setsWithChannel[n]);
    ++mixGeneration_;
    const unsigned heard = output_ && open > 0.0f ? heard_ | bit : heard_ & ~bit;
    if (heard != heard_) {
        // Only this channel's tone and the noise may start or stop being
        // followed; the envelope's following does not depend on the level.
        heard_ = std::uint8_t(heard);
        if (enveloped_)
            catchUpEnvelope(at);
        followTone(n, at);
        followNoise(at);
    }
}

// A tone's new period: whether it lies above the band may change, and its
// next edge has moved.
void Ym2149::tonePeriodChanged(int n, std::uint64_t at)
{
    const unsigned bit = 1u << n;
    const unsigned toneOff = registers_[ym_register::mixer] & 0x07;
    const unsigned halfTime = !(toneOff & bit) && ultrasonic(n) ? halfTime_ | bit : halfTime_ & ~bit;
    if (halfTime != halfTime_) {
        halfTime_ = std::uint8_t(halfTime);
        toneIgnored_ = std::uint8_t(toneOff | halfTime);
        mixKnown_ &= std::uint8_t(~setsWithChannel[n]);
        ++mixGeneration_;
    }
    if (enveloped_)
        catchUpEnvelope(at);
    follow(at);
}

void Ym2149::applyWrite(int reg, std::uint8_t value, std::uint64_t at)
{
    using namespace ym_register;
    registers_[reg] = value;
    switch (reg) {
    case toneFineA:
    case toneCoarseA:
    case toneFineB:
    case toneCoarseB:
    case toneFineC:
    case toneCoarseC: {
        const int n = reg / 2;
        const int period = (registers_[2 * n + 1] & toneCoarseMask) << 8 | registers_[2 * n];
        catchUpTone(n, at);
        setPeriod(tone_[n], std::uint32_t(std::max(period, 1)), at);
        break;
    }
    case noisePeriod:
        catchUpNoise(at);
        setPeriod(noise_, std::uint32_t(std::max(value & noisePeriodMask, 1)), at);
        break;
    case envelopeFine:
    case envelopeCoarse: {
        const int period = registers_[envelopeCoarse] << 8 | registers_[envelopeFine];
        catchUpEnvelope(at);
        setPeriod(envelope_, std::uint32_t(std::max(period, 1)), at);
        break;
    }
    case envelopeShape:
        envelopePosition_ = 0;
        restart(envelope_, at);
        break;
    default: break;  // mixer, levels and ports act through the registers themselves
    }
}

// Counters -------------------------------------------------------------

// The count so far is the ticks since the last firing; the counter fires
// once it reaches the period, at the next tick if it is there already.
void Ym2149::setPeriod(Counter& counter, std::uint32_t period, std::uint64_t at)
{
    const std::uint64_t from = counter.last + cyclesPerTick;  // the first tick counted
    const std::uint64_t counted = at > from ? (at - from + cyclesPerTick - 1) / cyclesPerTick : 0;
    counter.period = period;
    counter.next = counter.last + ticks(std::max<std::uint64_t>(period, counted + 1));
}

// Counting again from 0: the first tick counted is the first at or after `at`.
void Ym2149::restart(Counter& counter, std::uint64_t at)
{
    const std::uint64_t firstTick = tickOrigin_ + ticks((at - tickOrigin_ + cyclesPerTick - 1) / cyclesPerTick);
    counter.last = firstTick - cyclesPerTick;  // as if it had fired the tick before
    counter.next = counter.last + ticks(counter.period);
}

void Ym2149::fire(Counter& counter)
{
    counter.last = counter.next;
    counter.next += ticks(counter.period);
}

std::uint64_t Ym2149::firingsBefore(Counter& counter, std::uint64_t cycle)
{
    if (counter.next >= cycle)
        return 0;
    const std::uint64_t interval = ticks(counter.period);
    const std::uint64_t since = cycle - 1 - counter.next;
    const std::uint64_t count = since < interval ? 1 : since / interval + 1;  // mostly one (a short silence)
    counter.last = counter.next + (count - 1) * interval;
    counter.next = counter.last + interval;
    return count;
}

// A counter not followed edge by edge is brought up to date when its
// register is written or when it starts being followed.
void Ym2149::catchUpTone(int n, std::uint64_t at)
{
    if (firingsBefore(tone_[n], at) & 1)
        toneHigh_ ^= std::uint8_t(1 << n);
}

void Ym2149::catchUpNoise(std::uint64_t at)
{
    if (std::uint64_t toggles = firingsBefore(noise_, at)) {
        const std::uint64_t shifts = (toggles + noiseSecondToggle_) / noiseTogglesPerBit;
        noiseSecondToggle_ = noiseSecondToggle_ != bool(toggles % noiseTogglesPerBit);
        shiftNoise(shifts);
    }
}

void Ym2149::catchUpEnvelope(std::uint64_t at) { stepEnvelope(firingsBefore(envelope_, at)); }

// Noise ------------------------------------------------------------------

void Ym2149::shiftNoise(std::uint64_t shifts)
{
    shifts %= noiseSequenceLength;
    const NoiseJumps& jumps = noiseJumps();
    for (int k = 0; shifts; ++k, shifts >>= 1)
        if (shifts & 1)
            noiseRegister_ = NoiseJumps::apply(jumps.maps[k], noiseRegister_);
}

// The cycle of the next toggle that shifts the register.
std::uint64_t Ym2149::nextNoiseBit() const
{
    return noiseSecondToggle_ ? noise_.next : noise_.next + ticks(noise_.period);  // two toggles a bit
}

// Envelope ---------------------------------------------------------------

bool Ym2149::envelopeHolding() const
{
    const std::uint8_t shape = registers_[ym_register::envelopeShape] & shapeMask;
    return envelopePosition_ >= firstRampEnd && (!(shape & shape_bit::continues) || (shape & shape_bit::hold));
}

void Ym2149::stepEnvelope(std::uint64_t steps)
{
    if (!steps || envelopeHolding())
        return;
    const std::uint8_t shape = registers_[ym_register::envelopeShape] & shapeMask;
    const std::uint64_t position = envelopePosition_ + steps;
    if (!(shape & shape_bit::continues) || (shape & shape_bit::hold))
        envelopePosition_ = std::uint32_t(std::min<std::uint64_t>(position, firstRampEnd));
    else if (position >= firstRampEnd + repeatLength)
        envelopePosition_ = std::uint32_t(firstRampEnd + (position - firstRampEnd) % repeatLength);
    else
        envelopePosition_ = std::uint32_t(position);
}

int Ym2149::envelopeStep() const
{
    return envelopeShapes.step[registers_[ym_register::envelopeShape] & shapeMask][envelopePosition_];
}

// Output -----------------------------------------------------------------

bool Ym2149::ultrasonic(int channel) const { return tone_[channel].period < ultrasonicBelow_; }

// After a write at `at`: the mix and which sources are followed, from the
// registers.
void Ym2149::refresh(std::uint64_t at)
{
    // Worked out in locals and stored at the end (stores to byte-sized
    // members would make the compiler reload everything else).
    const unsigned mixer = registers_[ym_register::mixer];
    unsigned enveloped = 0;
    for (int n = 0; n < channelCount; ++n)
        enveloped |= (registers_[ym_register::levelA + n] & envelopeMode) ? 1u << n : 0u;
    if (enveloped)
        catchUpEnvelope(at);
    const bool holding = envelopeHolding();
    const int envelopeAt = enveloped ? envelopeStep() : 0;
    unsigned toneIgnored = mixer & 0x07, noiseIgnored = mixer >> 3 & 0x07, halfTime = 0, heard = 0;
    for (int n = 0; n < channelCount; ++n) {
        const unsigned bit = 1u << n;
        const int step = (enveloped & bit) ? envelopeAt
                                           : ym_dac::stepOfVolume(registers_[ym_register::levelA + n] & volumeMask);
        const float open = conductance_[step];
        open_[n] = open;
        step_[n] = std::uint8_t(step);
        // Heard: not silent for good.
        if (output_ && (open > 0.0f || ((enveloped & bit) && !holding)))
            heard |= bit;
        if (!(toneIgnored & bit) && ultrasonic(n))
            halfTime |= bit;
    }
    enveloped_ = std::uint8_t(enveloped);
    toneIgnored_ = std::uint8_t(toneIgnored | halfTime);
    halfTime_ = std::uint8_t(halfTime);
    noiseIgnored_ = std::uint8_t(noiseIgnored);
    heard_ = std::uint8_t(heard);
    mixKnown_ = 0;
    ++mixGeneration_;
    follow(at);
}

// Which counters are followed edge by edge, from what is heard; those that
// start being followed are brought up to date first.
void Ym2149::follow(std::uint64_t at)
{
    for (int n = 0; n < channelCount; ++n)
        followTone(n, at);
    followNoise(at);
    nextEvent_[envelopeSource] = output_ && enveloped_ && !envelopeHolding() ? envelope_.next : never;
}

void Ym2149::followTone(int n, std::uint64_t at)
{
    if ((heard_ & ~toneIgnored_) & (1u << n)) {
        catchUpTone(n, at);
        nextEvent_[toneSourceA + n] = tone_[n].next;
    } else {
        nextEvent_[toneSourceA + n] = never;
    }
}

void Ym2149::followNoise(std::uint64_t at)
{
    const bool noiseHeard = heard_ & ~noiseIgnored_;
    if (noiseHeard)
        catchUpNoise(at);
    nextEvent_[noiseSource] = noiseHeard ? nextNoiseBit() : never;
}

// The level of the channels in `sounding` (a bit each) through the load. A
// tone above the output's band counts as its mean: the average of the mix
// over its high and low states.
float Ym2149::mixOf(int sounding)
{
    mixKnown_ |= std::uint8_t(1 << sounding);
    if (!(sounding & halfTime_)) {
        // The channels not sounding as at step 0, whose conductance is 0.
        const int a = (sounding & 1) ? step_[0] : 0, b = (sounding & 2) ? step_[1] : 0,
                  c = (sounding & 4) ? step_[2] : 0;
        return mix_.level[sounding] = levelScale_ * shares_[ym_dac::stepsIndex(a, b, c)];
    }
    float steady = 0.0f;
    float halfTime[channelCount];
    int halves = 0;
    for (int n = 0; n < channelCount; ++n) {
        if (!(sounding & (1 << n)))
            continue;
        if (halfTime_ & (1 << n))
            halfTime[halves++] = open_[n];
        else
            steady += open_[n];
    }
    float sum = 0.0f;
    const int states = 1 << halves;
    for (int state = 0; state < states; ++state) {
        float total = steady;
        for (int k = 0; k < halves; ++k)
            if (state & (1 << k))
                total += halfTime[k];
        sum += ym_dac::loadShare(total);
    }
    return mix_.level[sounding] = levelScale_ * sum / float(states);
}

float Ym2149::presentLevel()
{
    constexpr int allChannels = (1 << channelCount) - 1;
    const int sounding = (toneHigh_ | toneIgnored_) & ((noiseRegister_ & 1) ? allChannels : noiseIgnored_);
    return (mixKnown_ >> sounding) & 1 ? mix_.level[sounding] : mixOf(sounding);
}

// The level from source cycle `at` on, to the merger; nothing to convert
// when it stays (a tone's edge while its channel is off for the noise, an
// envelope step while its channel's tone is low).
void Ym2149::enterLevel(std::uint64_t at)
{
    const float level = presentLevel();
    if (level != merger_.level())
        merger_.change(cpuTime(at), level);
}

void Ym2149::runUntil(std::uint64_t cycle)
{
    play(sourceTime(cycle));
    if (!merger_.settled())
        merger_.flush(cpuTime(now_));
}

// The envelope moves from step `before` to `step` with nothing else changed:
// the mixes known at `before` are kept for when it comes back (a ramp that
// repeats), those kept at `step` since the last other change taken up.
void Ym2149::enterEnvelopeStep(int before, int step)
{
    EnvelopeMixes& left = envelopeMixes_[before];
    left.mix = mix_;
    left.known = mixKnown_;
    left.generation = mixGeneration_;
    const EnvelopeMixes& found = envelopeMixes_[step];
    if (found.generation == mixGeneration_) {
        mix_ = found.mix;
        mixKnown_ = found.known;
    } else {
        mixKnown_ = 0;
    }
    const float open = conductance_[step];
    for (int n = 0; n < channelCount; ++n) {
        if (enveloped_ & (1 << n)) {
            open_[n] = open;
            step_[n] = std::uint8_t(step);
        }
    }
}

// Everything before source cycle `cycle`, leaving the last changes with the
// merger.
void Ym2149::play(std::uint64_t cycle)
{
    if (cycle <= now_)
        return;
    for (;;) {
        std::uint64_t at = nextEvent_[0];
        for (int source = 1; source < sourceCount; ++source)
            at = std::min(at, nextEvent_[source]);
        if (at >= cycle)
            break;
        for (int n = 0; n < channelCount; ++n) {
            if (nextEvent_[toneSourceA + n] == at) {
                fire(tone_[n]);
                toneHigh_ ^= std::uint8_t(1 << n);
                nextEvent_[toneSourceA + n] = tone_[n].next;
            }
        }
        if (nextEvent_[noiseSource] == at) {
            if (!noiseSecondToggle_)
                fire(noise_);  // the toggle in between, which does not shift
            fire(noise_);
            noiseSecondToggle_ = false;
            noiseRegister_ = shiftedOnce(noiseRegister_);
            nextEvent_[noiseSource] = nextNoiseBit();
        }
        if (nextEvent_[envelopeSource] == at) {
            // Followed, so not holding: still on its first ramp, or ramping
            // for ever.
            fire(envelope_);
            const std::uint8_t shape = registers_[ym_register::envelopeShape] & shapeMask;
            const int before = envelopeShapes.step[shape][envelopePosition_];
            if (++envelopePosition_ == firstRampEnd + repeatLength)
                envelopePosition_ = firstRampEnd;  // the ramps repeat every two
            if (envelopeHolding()) {
                refresh(at);
            } else {
                enterEnvelopeStep(before, envelopeShapes.step[shape][envelopePosition_]);
                nextEvent_[envelopeSource] = envelope_.next;
            }
        }
        enterLevel(at);
    }
    now_ = cycle;
}

}  // namespace sc68
