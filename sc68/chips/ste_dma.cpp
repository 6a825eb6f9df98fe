/*
 * Emulates the STE's DMA sound sample by sample. A control write with play calls start(), which
 * loads the counter, fills the FIFO and places the first sample on the free-running divider.
 * runUntil() then calls tick() for each sample due: tick() pops one or two bytes, steps the output
 * and refills the FIFO through fill(). fill() hands the frame's end to frameEnd(), which either
 * reloads the frame or stops reading. Every register access first brings the chip up to its cycle.
 * Sound clocks and CPU cycles are converted by two helpers, both anchored at clockOrigin_, the
 * reset's cycle.
 */
#include "chips/ste_dma.h"

#include <algorithm>

#include "chips/step_synth.h"
#include "core/muldiv68.h"

namespace sc68 {
namespace {

constexpr std::uint8_t controlBits = ste_sound_register::play | ste_sound_register::loop;
constexpr std::uint8_t modeBits = ste_sound_register::mono | ste_sound_register::rateBits;
// Together with lowByteMask, keeps written addresses within 22 bits and even.
constexpr std::uint32_t highByteMask = 0x3F;  // address bits 21-16
constexpr std::uint8_t lowByteMask = 0xFE;    // address bits 7-1
constexpr std::uint16_t highLane = 0xFF00, lowLane = 0x00FF, bothLanes = 0xFFFF;

}  // namespace

void SteDma::attach(const std::uint8_t* ram, std::uint32_t ramSize, StepSynth* output, float scale,
                    ActiveChanged activeChanged, void* context, Lmc1992* mixer, std::uint32_t cpuClock)
{
    // A cpuClock of 0 falls back to the sound clock, so cycles and sound clocks coincide.
    cpuClock_ = cpuClock ? cpuClock : clock;
    ram_ = ram;
    // With no RAM the size is 0, so every byte reads 0.
    ramSize_ = ram ? ramSize : 0;
    output_ = output;
    scale_ = scale;
    activeChanged_ = activeChanged;
    context_ = context;
    // Levels at 0 and no sample scheduled, so the reset below plays nothing and enters no step.
    level_[0] = level_[1] = 0;
    next_ = never;
    microWire_.attach(mixer);
    reset(0);
}

void SteDma::reset(std::uint64_t cycle)
{
    // Samples due before the reset are played first; the output then falls to 0 at the reset's
    // cycle.
    runUntil(cycle);
    setLevels(0, 0, cycle);
    // The active line is not reported here, even if a frame was being read.
    control_ = mode_ = 0;
    start_ = end_ = counter_ = frameEnd_ = 0;
    fetching_ = sounding_ = false;
    fifoFirst_ = fifoCount_ = 0;
    next_ = never;
    // The divider restarts: sound clock 0 is this cycle.
    clockOrigin_ = cycle;
    microWire_.reset(cycle);
}

void SteDma::enterLevels(std::uint64_t cycle)
{
    if (!output_)
        return;
    // Only sides that are not at 0 get a step.
    for (int side = 0; side < 2; ++side)
        if (level_[side])
            output_->step(side, cycle, float(level_[side]) * scale_);
}

std::uint8_t SteDma::ramByte(std::uint32_t address) const { return address < ramSize_ ? ram_[address] : 0; }

std::uint64_t SteDma::nextSampleClock(std::uint64_t after) const
{
    const std::uint64_t period = currentPeriod();
    const std::uint64_t first = after > clockOrigin_ ? mulDivCeil(after - clockOrigin_, clock, cpuClock_) : 0;
    // Rounds up to the next multiple of the period: with first 1000 and period 160, this gives
    // 1159 / 160 * 160 = 1120.
    return (first + period - 1) / period * period;
}

std::uint64_t SteDma::cycleOfClock(std::uint64_t soundClock) const
{
    return clockOrigin_ + mulDivFloor(soundClock, cpuClock_, clock);
}

void SteDma::setLevels(int left, int right, std::uint64_t at)
{
    // Equal nonzero changes on both sides, such as (10, 10) to (-5, -5), become one stepBoth of
    // -15. Without an output, the loop below only records the levels.
    if (output_ && left - level_[0] == right - level_[1] && left != level_[0]) {
        // Both sides change by the same amount (as in mono): one step for the two.
        output_->stepBoth(at, float(left - level_[0]) * scale_);
        level_[0] = left;
        level_[1] = right;
        return;
    }
    const int levels[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
        if (levels[side] == level_[side])
            continue;
        if (output_)
            output_->step(side, at, float(levels[side] - level_[side]) * scale_);
        level_[side] = levels[side];
    }
}

void SteDma::setActive(bool active, std::uint64_t at)
{
    if (activeChanged_)
        activeChanged_(context_, active, at);
}

void SteDma::frameEnd(std::uint64_t at)
{
    // With loop, the line falls and rises again at the same cycle, giving the pulse that timer A
    // counts.
    setActive(false, at);
    if (control_ & ste_sound_register::loop) {
        // The next frame takes the start and end registers as they stand now.
        counter_ = start_;
        frameEnd_ = end_;
        setActive(true, at);
    } else {
        fetching_ = false;
        // sounding_ stays set, so the FIFO plays out; tick() silences the output when it runs dry.
        control_ &= std::uint8_t(~ste_sound_register::play);
    }
}

// Reads words while the FIFO has room for one. Each word read takes two
// places, so this ends after four words at most.
void SteDma::fill(std::uint64_t at)
{
    // Six bytes or fewer leaves room for a word. fetching_ is tested on each round, since
    // frameEnd() may clear it.
    while (fetching_ && fifoCount_ <= fifoBytes - 2) {
        for (int half = 0; half < 2; ++half) {
            fifo_[(fifoFirst_ + fifoCount_) % fifoBytes] = ramByte(counter_ + std::uint32_t(half));
            ++fifoCount_;
        }
        // The address wraps within 22 bits. Equality is only tested after an increment, so a frame
        // whose end equals its start goes round the whole space.
        counter_ = (counter_ + 2) & addressMask;
        if (counter_ == frameEnd_)
            frameEnd(at);
    }
}

void SteDma::tick(std::uint64_t at)
{
    // Mono uses one byte per sample, stereo two.
    const int needed = (mode_ & ste_sound_register::mono) ? 1 : 2;
    if (fifoCount_ < needed) {
        // Played out: silence.
        setLevels(0, 0, at);
        sounding_ = false;
        fifoFirst_ = fifoCount_ = 0;
        next_ = never;
        return;
    }
    auto pop = [this] {
        auto sample = std::int8_t(fifo_[fifoFirst_]);
        fifoFirst_ = (fifoFirst_ + 1) % fifoBytes;
        --fifoCount_;
        return int(sample);
    };
    const int left = pop();
    // In mono, the same byte goes to both sides.
    const int right = needed == 2 ? pop() : left;
    setLevels(left, right, at);
    fill(at);
    // Samples stay on multiples of the period, one period apart.
    nextClock_ += currentPeriod();
    next_ = cycleOfClock(nextClock_);
}

void SteDma::start(std::uint64_t at)
{
    fetching_ = true;
    sounding_ = true;
    counter_ = start_;
    frameEnd_ = end_;
    setActive(true, at);
    fill(at);
    // A sample already scheduled keeps its time, as when the FIFO is still playing out a frame
    // that ended without loop; otherwise the next divider multiple is used.
    if (next_ == never) {
        nextClock_ = nextSampleClock(at);
        next_ = cycleOfClock(nextClock_);
    }
}

void SteDma::stop(std::uint64_t at)
{
    // The line is reported falling only if a frame was being read.
    const bool wasFetching = fetching_;
    fetching_ = sounding_ = false;
    fifoFirst_ = fifoCount_ = 0;
    next_ = never;
    setLevels(0, 0, at);
    if (wasFetching)
        setActive(false, at);
}

void SteDma::runUntil(std::uint64_t cycle)
{
    microWire_.runUntil(cycle);
    // Each tick moves next_ later or sets it to never, so the loop ends. A sample at exactly
    // `cycle` waits.
    while (next_ < cycle)
        tick(next_);
}

std::uint64_t SteDma::nextFrameEndCycle() const
{
    if (!fetching_ || next_ == never)
        return never;
    // The distance is taken modulo 4 MiB: counter 0x3FFF00 and end 0x000100 give 0x200 bytes, that
    // is 256 words.
    std::uint64_t distance = (frameEnd_ - counter_) & (addressSpace - 1);
    if (distance == 0)
        distance = addressSpace;
    const std::uint64_t words = distance / 2;
    // The last word is read at the sample that leaves room for it: each
    // sample takes `used` bytes, a word is read whenever two places are free.
    const std::uint64_t used = (mode_ & ste_sound_register::mono) ? 1 : 2;
    // Bytes that must leave the FIFO before the last word fits. For stereo with 8 bytes held and 3
    // words left, this is max(2, 1) + 4 = 6, so 3 samples are needed and the end falls at
    // nextClock_ + 2 periods.
    const std::uint64_t toFree = std::uint64_t(std::max(fifoCount_ - (fifoBytes - 2), 1)) + 2 * (words - 1);
    const std::uint64_t samples = (toFree + used - 1) / used;
    return cycleOfClock(nextClock_ + (samples - 1) * currentPeriod());
}

void SteDma::writeAddressByte(std::uint32_t& reg, int shift, std::uint8_t value)
{
    switch (shift) {
    // The high byte keeps six bits, the low byte loses bit 0, and each write leaves the other
    // bytes as they were.
    case 16: reg = (reg & 0x00FFFF) | std::uint32_t(value & highByteMask) << 16; break;
    case 8: reg = (reg & 0x3F00FF) | std::uint32_t(value) << 8; break;
    default: reg = (reg & 0x3FFF00) | (value & lowByteMask); break;
    }
}

std::uint8_t SteDma::readByte(std::uint32_t offset, std::uint64_t cycle)
{
    using namespace ste_sound_register;
    // Brings the chip up to `cycle` first, so the counter reads where playing has got to.
    runUntil(cycle);
    switch (offset) {
    case control: return control_;
    case startHigh: return std::uint8_t(start_ >> 16);
    case startMiddle: return std::uint8_t(start_ >> 8);
    case startLow: return std::uint8_t(start_);
    case counterHigh: return std::uint8_t(counter_ >> 16);
    case counterMiddle: return std::uint8_t(counter_ >> 8);
    case counterLow: return std::uint8_t(counter_);
    case endHigh: return std::uint8_t(end_ >> 16);
    case endMiddle: return std::uint8_t(end_ >> 8);
    case endLow: return std::uint8_t(end_);
    case mode: return mode_;
    // Each 16-bit MicroWire register is split into bytes, with the high byte at the even offset.
    case microWireData: return std::uint8_t(microWire_.readData(cycle) >> 8);
    case microWireData + 1: return std::uint8_t(microWire_.readData(cycle));
    case microWireMask: return std::uint8_t(microWire_.readMask(cycle) >> 8);
    case microWireMask + 1: return std::uint8_t(microWire_.readMask(cycle));
    default: return 0;
    }
}

std::uint16_t SteDma::readWord(std::uint32_t offset, std::uint64_t cycle)
{
    offset &= ~1u;
    return std::uint16_t(readByte(offset, cycle) << 8 | readByte(offset + 1, cycle));
}

void SteDma::writeByte(std::uint32_t offset, std::uint8_t value, std::uint64_t cycle)
{
    using namespace ste_sound_register;
    runUntil(cycle);
    switch (offset) {
    case control: {
        const std::uint8_t bits = value & controlBits;
        // Play clear stops at once, even while the FIFO plays out. Play set during a frame
        // restarts nothing, so 3 -> 1 only stops the looping. 2 stops the sound and starts
        // nothing.
        if (!(bits & play) && (fetching_ || sounding_))
            stop(cycle);
        const bool starting = (bits & play) && !fetching_;
        control_ = bits;
        if (starting)
            start(cycle);
        break;
    }
    case startHigh: writeAddressByte(start_, 16, value); break;
    case startMiddle: writeAddressByte(start_, 8, value); break;
    case startLow: writeAddressByte(start_, 0, value); break;
    case endHigh: writeAddressByte(end_, 16, value); break;
    case endMiddle: writeAddressByte(end_, 8, value); break;
    case endLow: writeAddressByte(end_, 0, value); break;
    case mode: {
        const std::uint32_t before = currentPeriod();
        mode_ = value & modeBits;
        // Only a change of period re-times the next sample, to the new period's next multiple. A
        // change of mono alone keeps the schedule.
        if (sounding_ && currentPeriod() != before) {
            nextClock_ = nextSampleClock(cycle);  // the divider's new output takes over
            next_ = cycleOfClock(nextClock_);
        }
        break;
    }
    case microWireData: microWire_.writeData(std::uint16_t(value << 8), highLane, cycle); break;
    case microWireData + 1: microWire_.writeData(value, lowLane, cycle); break;
    case microWireMask: microWire_.writeMask(std::uint16_t(value << 8), highLane, cycle); break;
    case microWireMask + 1: microWire_.writeMask(value, lowLane, cycle); break;
    default: break;  // the counter is read-only; the rest is no register
    }
}

void SteDma::writeWord(std::uint32_t offset, std::uint16_t value, std::uint64_t cycle)
{
    using namespace ste_sound_register;
    offset &= ~1u;
    // MicroWire words go through in one access with both lanes, not as two byte writes.
    if (offset == microWireData || offset == microWireMask) {
        runUntil(cycle);
        if (offset == microWireData)
            microWire_.writeData(value, bothLanes, cycle);
        else
            microWire_.writeMask(value, bothLanes, cycle);
        return;
    }
    // The even byte of each pair, such as 0x00 before control, is no register, so its write is
    // ignored.
    writeByte(offset, std::uint8_t(value >> 8), cycle);
    writeByte(offset + 1, std::uint8_t(value), cycle);
}

}  // namespace sc68
