#include "chips/mfp68901.h"

#include <algorithm>
#include <bit>

#include "core/muldiv68.h"

namespace sc68 {
namespace {

constexpr std::uint8_t stopped = 0x0;
constexpr std::uint8_t eventCount = 0x8;      // TACR / TBCR control 8
constexpr std::uint8_t prescaleSelect = 0x7;  // control bits 2-0 (pulse-width modes share them)
constexpr std::uint8_t timerModeBits = 0x0F;  // TACR / TBCR bits 3-0
constexpr std::uint8_t vectorBits = 0xF8;     // VR bits 7-3; bits 2-0 read 0
constexpr std::uint8_t vectorBase = 0xF0;     // VR bits 7-4: the vector's high nibble
constexpr std::uint8_t absent = 0xFF;         // what a read finds where no register is

// Timer clocks per prescaler pulse, by control bits 2-0.
constexpr std::uint32_t prescales[8] = {0, 4, 10, 16, 50, 64, 100, 200};

// The interrupt channel of each timer and of each GPIP line.
constexpr int timerChannels[Mfp68901::timerCount] = {mfp_channel::timerA, mfp_channel::timerB, mfp_channel::timerC,
                                                     mfp_channel::timerD};
constexpr int gpipChannels[8] = {mfp_channel::gpip0, mfp_channel::gpip1, mfp_channel::gpip2, mfp_channel::gpip3,
                                 mfp_channel::gpip4, mfp_channel::gpip5, mfp_channel::gpip6, mfp_channel::gpip7};

constexpr int timerA = 0, timerB = 1, timerC = 2, timerD = 3;

// a × b / c rounded down or up, `never` when a is past `largest`, the
// largest whose product fits 64 bits.
std::uint64_t scaled(std::uint64_t a, const Ratio& ratio, std::uint64_t largest, bool roundUp)
{
    if (a > largest)
        return Mfp68901::never;
    return roundUp ? ratio.ceil(a) : ratio.floor(a);
}

std::uint16_t channelBit(int channel) { return std::uint16_t(1u << channel); }

// A register's byte within the A:B pair (A, the higher channels, in bits 15-8).
std::uint8_t highByte(std::uint16_t pair) { return std::uint8_t(pair >> 8); }
std::uint8_t lowByte(std::uint16_t pair) { return std::uint8_t(pair); }
std::uint16_t withHigh(std::uint16_t pair, std::uint8_t value) { return std::uint16_t((pair & 0x00FF) | value << 8); }
std::uint16_t withLow(std::uint16_t pair, std::uint8_t value) { return std::uint16_t((pair & 0xFF00) | value); }

}  // namespace

void Mfp68901::attach(std::uint32_t cpuClock, InterruptChanged interruptChanged, void* context)
{
    cpuClock_ = cpuClock ? cpuClock : 1;
    lastClockedCycle_ = largestScalable(timerClock, cpuClock_);
    lastCycledClock_ = largestScalable(cpuClock_, timerClock);
    toClock_ = Ratio(timerClock, cpuClock_);
    toCycle_ = Ratio(cpuClock_, timerClock);
    interruptChanged_ = interruptChanged;
    context_ = context;
    timerBEvents_ = {};
    inputs_ = 0xFF;
    now_ = 0;
    presentedRequest_ = false;
    reset(0);
}

void Mfp68901::setTimerBEvents(const EventSource& source)
{
    Timer& timer = timers_[timerB];
    const int count = runningCount(timer, now_);
    timerBEvents_ = source;
    if (timer.control == eventCount) {
        timer.pulses = timerBEvents_.eventsBefore && timerBEvents_.cycleOfEvent ? Pulses::timerBInput : Pulses::none;
        timer.counter = count;
        timer.base = 0;
        timer.base = pulsesBefore(timer, now_);
        placeTimeout(timer);
        timeoutsChanged();
    }
}

void Mfp68901::reset(std::uint64_t cycle)
{
    now_ = std::max(cycle, now_);
    clockOrigin_ = now_;
    for (Timer& timer : timers_)
        timer = Timer{};
    firstTimeout_ = never;
    gpip_ = aer_ = ddr_ = vr_ = 0;
    ier_ = ipr_ = isr_ = imr_ = 0;
    interruptsChanged();
}

// Time: the timer clock against the processor's cycles.

std::uint64_t Mfp68901::clocksBefore(std::uint64_t cycle) const
{
    return cycle > clockOrigin_ ? scaled(cycle - clockOrigin_, toClock_, lastClockedCycle_, true) : 0;
}

std::uint64_t Mfp68901::cycleOfClock(std::uint64_t clock) const
{
    const std::uint64_t cycle = scaled(clock, toCycle_, lastCycledClock_, false);
    return cycle == never || cycle > never - clockOrigin_ ? never : clockOrigin_ + cycle;
}

std::uint64_t Mfp68901::pulsesBefore(const Timer& timer, std::uint64_t cycle) const
{
    return pulsesBefore(timer, cycle, timer.pulses == Pulses::prescaler ? clocksBefore(cycle) : 0);
}

std::uint64_t Mfp68901::pulsesBefore(const Timer& timer, std::uint64_t cycle, std::uint64_t clocks) const
{
    switch (timer.pulses) {
    case Pulses::prescaler: return clocks > timer.phase ? (clocks - timer.phase - 1) / timer.prescale + 1 : 0;
    case Pulses::timerBInput: return std::max(timerBEvents_.eventsBefore(timerBEvents_.context, cycle), timer.base);
    case Pulses::timerAInput:
    case Pulses::none: break;
    }
    return timer.base;  // nothing counted but by calls
}

std::uint64_t Mfp68901::cycleOfPulse(const Timer& timer, std::uint64_t index) const
{
    switch (timer.pulses) {
    case Pulses::prescaler:
        // (index below 2^48 and phase below 2^62: the clock fits 64 bits
        // with a prescale below 2^14, no division needed to know it)
        if ((index >> 48 || timer.phase >> 62) && index > (never - timer.phase) / timer.prescale)
            return never;
        return cycleOfClock(timer.phase + index * timer.prescale);
    case Pulses::timerBInput: return timerBEvents_.cycleOfEvent(timerBEvents_.context, index);
    case Pulses::timerAInput:
    case Pulses::none: break;
    }
    return never;
}

// Timers.

int Mfp68901::timerChannel(int timer) { return timerChannels[timer]; }

int Mfp68901::runningCount(const Timer& timer, std::uint64_t cycle) const
{
    std::uint64_t counted = pulsesBefore(timer, cycle) - timer.base;
    return counted < std::uint64_t(timer.counter) ? timer.counter - int(counted) : 1;
}

// The cycle of the timer's next timeout, from its pulses.
void Mfp68901::placeTimeout(Timer& timer)
{
    switch (timer.pulses) {
    case Pulses::prescaler:
        timer.timeoutCycle = cycleOfPulse(timer, timer.base + std::uint64_t(timer.counter) - 1);
        break;
    case Pulses::timerBInput: timer.timeoutCycle = 0; break;  // the board's events: looked at every time
    case Pulses::timerAInput:
    case Pulses::none: timer.timeoutCycle = never; break;
    }
}

void Mfp68901::timeoutsChanged()
{
    // (written out: a loop of four is not unrolled, and this runs at every timeout)
    firstTimeout_ = std::min(std::min(timers_[timerA].timeoutCycle, timers_[timerB].timeoutCycle),
                             std::min(timers_[timerC].timeoutCycle, timers_[timerD].timeoutCycle));
}

void Mfp68901::runTimer(int n, std::uint64_t cycle)
{
    Timer& timer = timers_[n];
    if (cycle <= timer.timeoutCycle)
        return;  // delay mode: no timeout before `cycle`
    const std::uint64_t timeout = timer.base + std::uint64_t(timer.counter) - 1;  // the pulse that finds 1
    const std::uint64_t period = std::uint64_t(reload(timer));
    if (timer.pulses == Pulses::prescaler) {
        // The timeout is due; so is the next one if it too lies before
        // `cycle` (the channel masked for a while): then all at once.
        std::uint64_t next = timeout + period;
        std::uint64_t nextCycle = cycleOfPulse(timer, next);
        if (nextCycle < cycle) {
            const std::uint64_t pulses = pulsesBefore(timer, cycle, clocksBefore(cycle));
            next = timeout + ((pulses - 1 - timeout) / period + 1) * period;
            nextCycle = cycleOfPulse(timer, next);
        }
        timer.base = next - period + 1;
        timer.counter = int(period);
        timer.timeoutCycle = nextCycle;
        raise(timerChannel(n));
        return;
    }
    const std::uint64_t pulses = pulsesBefore(timer, cycle, 0);  // timer B's events
    if (pulses <= timeout)
        return;
    // Every timeout before `cycle` at once: the counter restarts from the
    // data register after the last of them; the channel is raised.
    const std::uint64_t later = (pulses - 1 - timeout) / period;
    timer.base = timeout + later * period + 1;
    timer.counter = int(period);
    raise(timerChannel(n));
}

void Mfp68901::setControl(int n, std::uint8_t control, std::uint64_t cycle)
{
    Timer& timer = timers_[n];
    if (control == timer.control)
        return;
    const int count = runningCount(timer, cycle);
    const std::uint64_t clocks = clocksBefore(cycle);
    // The prescaler's last pulse, or where it started counting (residual
    // count: the timer clocks it has counted since).
    std::int64_t lastPulse = 0;
    const bool prescaling = timer.pulses == Pulses::prescaler;
    if (prescaling) {
        std::uint64_t done = pulsesBefore(timer, cycle);
        lastPulse = std::int64_t(timer.phase) + (std::int64_t(done) - 1) * std::int64_t(timer.prescale);
    }

    timer.control = control;
    timer.counter = count;
    timer.base = 0;
    if (control == stopped) {
        timer.pulses = Pulses::none;  // the residual count is lost
    } else if (control == eventCount) {
        if (n == timerA)
            timer.pulses = Pulses::timerAInput;
        else
            timer.pulses = timerBEvents_.eventsBefore && timerBEvents_.cycleOfEvent ? Pulses::timerBInput
                                                                                    : Pulses::none;
        timer.base = pulsesBefore(timer, cycle);
    } else {
        const std::uint32_t prescale = prescales[control & prescaleSelect];
        std::int64_t first = std::int64_t(clocks) + prescale - 1;  // a fresh prescaler counts from the next clock
        if (prescaling)
            first = std::max(lastPulse + std::int64_t(prescale), std::int64_t(clocks));
        timer.pulses = Pulses::prescaler;
        timer.prescale = prescale;
        timer.phase = std::uint64_t(first);
    }
    placeTimeout(timer);
    timeoutsChanged();
}

void Mfp68901::writeData(int n, std::uint8_t value)
{
    Timer& timer = timers_[n];
    timer.data = value;
    if (timer.control == stopped)
        timer.counter = reload(timer);
}

void Mfp68901::runTimeouts(std::uint64_t cycle)
{
    // The timers due, in their order (which of them is due changes from one
    // timeout to the next: a mask costs no mispredicted branch per timer).
    const auto dueBit = [&](int n) { return unsigned(cycle > timers_[n].timeoutCycle) << n; };
    unsigned due = dueBit(timerA) | dueBit(timerB) | dueBit(timerC) | dueBit(timerD);
    for (; due; due &= due - 1)
        runTimer(std::countr_zero(due), cycle);
    timeoutsChanged();
    interruptsChanged();
}

void Mfp68901::timerAEvent(std::uint64_t cycle)
{
    runUntil(cycle);
    Timer& timer = timers_[timerA];
    if (timer.pulses != Pulses::timerAInput)
        return;
    if (timer.counter > 1) {
        --timer.counter;
        return;
    }
    timer.counter = reload(timer);
    raise(timerChannel(timerA));
    interruptsChanged();
}

// GPIP.

std::uint8_t Mfp68901::gpipLevels() const { return std::uint8_t((gpip_ & ddr_) | (inputs_ & ~ddr_)); }

// The transition detectors see each line exclusive-or its AER bit and fire
// when that goes from 1 to 0. `before` is what they saw before the change.
void Mfp68901::gpipChanged(std::uint8_t before)
{
    std::uint8_t after = gpipLevels() ^ aer_;
    std::uint8_t fired = before & ~after;
    for (int bit = 0; bit < 8; ++bit)
        if (fired & (1 << bit))
            raise(gpipChannels[bit]);
}

void Mfp68901::setGpipInput(int bit, bool high, std::uint64_t cycle)
{
    if (bit < 0 || bit > 7)
        return;
    runUntil(cycle);
    std::uint8_t before = gpipLevels() ^ aer_;
    inputs_ = high ? std::uint8_t(inputs_ | 1 << bit) : std::uint8_t(inputs_ & ~(1 << bit));
    gpipChanged(before);
    interruptsChanged();
}

// Interrupts.

void Mfp68901::raise(int channel) { ipr_ |= std::uint16_t(ier_ & channelBit(channel)); }

std::uint64_t Mfp68901::nextInterruptCycle() const
{
    // Asked at every slice of the processor's: a timer's timeoutCycle is
    // its next timeout in delay mode and never when it is stopped or counts
    // calls, so the earliest is a minimum over the timers whose channels
    // could request; only timer B counting the board's events is worked out.
    const unsigned channels = channelsThatCanRequest();
    const auto timeout = [&](int n, std::uint64_t at) { return (channels >> timerChannels[n]) & 1 ? at : never; };
    const Timer& b = timers_[timerB];
    std::uint64_t atB = b.timeoutCycle;
    if (b.pulses == Pulses::timerBInput) [[unlikely]]
        atB = cycleOfPulse(b, b.base + std::uint64_t(b.counter) - 1);
    return std::min(std::min(timeout(timerA, timers_[timerA].timeoutCycle), timeout(timerB, atB)),
                    std::min(timeout(timerC, timers_[timerC].timeoutCycle),
                             timeout(timerD, timers_[timerD].timeoutCycle)));
}

int Mfp68901::acknowledge(std::uint64_t cycle)
{
    runUntil(cycle);
    std::uint16_t candidates = requesting();
    if (!candidates)
        return -1;
    int channel = std::bit_width(unsigned(candidates)) - 1;
    ipr_ &= std::uint16_t(~channelBit(channel));
    if (vr_ & softwareEndOfInterrupt)
        isr_ |= channelBit(channel);
    interruptsChanged();
    return (vr_ & vectorBase) | channel;
}

void Mfp68901::enterService(int channel, std::uint64_t cycle)
{
    if (channel < 0 || channel >= mfp_channel::count)
        return;
    runUntil(cycle);
    if (vr_ & softwareEndOfInterrupt)
        isr_ |= channelBit(channel);
    interruptsChanged();
}

void Mfp68901::leaveService(int channel, std::uint64_t cycle)
{
    if (channel < 0 || channel >= mfp_channel::count)
        return;
    runUntil(cycle);
    isr_ &= std::uint16_t(~channelBit(channel));
    interruptsChanged();
}

void Mfp68901::interruptsChanged()
{
    bool request = requesting() != 0;
    if (request != presentedRequest_) {
        presentedRequest_ = request;
        if (interruptChanged_)
            interruptChanged_(context_);
    }
}

// Register access.

std::uint8_t Mfp68901::read(std::uint32_t offset, std::uint64_t cycle)
{
    using namespace mfp_register;
    runUntil(cycle);
    cycle = std::max(cycle, now_);
    switch (offset) {
    case gpip: return gpipLevels();
    case aer: return aer_;
    case ddr: return ddr_;
    case iera: return highByte(ier_);
    case ierb: return lowByte(ier_);
    case ipra: return highByte(ipr_);
    case iprb: return lowByte(ipr_);
    case isra: return highByte(isr_);
    case isrb: return lowByte(isr_);
    case imra: return highByte(imr_);
    case imrb: return lowByte(imr_);
    case vr: return vr_;
    case tacr: return timers_[timerA].control;
    case tbcr: return timers_[timerB].control;
    case tcdcr: return std::uint8_t(timers_[timerC].control << 4 | timers_[timerD].control);
    case tadr: return std::uint8_t(runningCount(timers_[timerA], cycle));
    case tbdr: return std::uint8_t(runningCount(timers_[timerB], cycle));
    case tcdr: return std::uint8_t(runningCount(timers_[timerC], cycle));
    case tddr: return std::uint8_t(runningCount(timers_[timerD], cycle));
    case scr:
    case ucr:
    case rsr:
    case tsr:
    case udr: return 0;
    default: return absent;
    }
}

void Mfp68901::write(std::uint32_t offset, std::uint8_t value, std::uint64_t cycle)
{
    using namespace mfp_register;
    runUntil(cycle);
    cycle = std::max(cycle, now_);
    switch (offset) {
    case gpip:
    case aer:
    case ddr: {
        const auto before = std::uint8_t(gpipLevels() ^ aer_);  // what the edge detectors saw
        (offset == gpip ? gpip_ : offset == aer ? aer_ : ddr_) = value;
        gpipChanged(before);
        break;
    }
    case iera:
        ier_ = withHigh(ier_, value);
        ipr_ &= ier_;
        break;
    case ierb:
        ier_ = withLow(ier_, value);
        ipr_ &= ier_;
        break;
    case ipra: ipr_ &= withHigh(0x00FF, value); break;
    case iprb: ipr_ &= withLow(0xFF00, value); break;
    case isra: isr_ &= withHigh(0x00FF, value); break;
    case isrb: isr_ &= withLow(0xFF00, value); break;
    case imra: imr_ = withHigh(imr_, value); break;
    case imrb: imr_ = withLow(imr_, value); break;
    case vr:
        vr_ = value & vectorBits;
        if (!(vr_ & softwareEndOfInterrupt))
            isr_ = 0;
        break;
    case tacr: setControl(timerA, value & timerModeBits, cycle); break;
    case tbcr: setControl(timerB, value & timerModeBits, cycle); break;
    case tcdcr:
        setControl(timerC, (value >> 4) & prescaleSelect, cycle);
        setControl(timerD, value & prescaleSelect, cycle);
        break;
    case tadr: writeData(timerA, value); break;
    case tbdr: writeData(timerB, value); break;
    case tcdr: writeData(timerC, value); break;
    case tddr: writeData(timerD, value); break;
    default: break;  // the USART's registers, and no register at all
    }
    interruptsChanged();
}

}  // namespace sc68
