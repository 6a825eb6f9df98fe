/*
 * Emulates Paula's audio channels and interrupt lines lazily: writes, and the reads whose answer
 * moves with time, first call runUntil, which plays each channel's sample ticks up to that cycle
 * and enters every output change as a step at its exact cycle. Each channel is driven by its
 * `next` cycle, and takeWord feeds it either from chip RAM (restarting the block and requesting
 * the audio interrupt when the block runs out) or from AUDxDAT. When any ADKCON modulation bit is
 * set, all channels' ticks go through tick in time order, because a modulator rewrites its
 * neighbour's period or volume; otherwise playChannel runs each channel on its own. Every change
 * to INTENA or INTREQ ends in interruptsChanged, which calls back only when the presented level
 * changes.
 */
#include "chips/paula.h"

#include <algorithm>

#include "chips/step_synth.h"
#include "core/big_endian.h"

namespace sc68 {
namespace {

constexpr std::uint16_t setClearBit = 0x8000;  // DMACON, INTENA, INTREQ, ADKCON: 1 sets, 0 clears
constexpr std::uint16_t dmaMaster = 0x0200;
constexpr std::uint16_t interruptMaster = 0x4000;
constexpr std::uint16_t audioInterrupt0 = 0x0080;  // INTREQ / INTENA bit 7 + n

// Interrupt level of each INTREQ bit 0-13 (TBE, DSKBLK, SOFT; PORTS; COPER,
// VERTB, BLIT; AUD0-3; RBF, DSKSYN; EXTER).
constexpr int interruptLevels[14] = {1, 1, 1, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6};

// Bit 15 of the written value picks set or clear, and only bits inside `mask` are touched, so bit
// 15 never lands in the register. Example: reg 0x0003, value 0x8004, mask 0x7FFF gives 0x0007;
// value 0x0001 then gives 0x0006.
std::uint16_t applySetClear(std::uint16_t reg, std::uint16_t value, std::uint16_t mask)
{
    std::uint16_t bits = value & mask;
    return (value & setClearBit) ? std::uint16_t(reg | bits) : std::uint16_t(reg & ~bits);
}

// Periods below 124 play as 124, so even period 0 gives ticks 248 cycles long and the playing
// loops always advance.
int effectivePeriod(std::uint16_t period) { return std::max<int>(period, Paula::shortestPeriod); }

}  // namespace

void Paula::attach(const std::uint8_t* chipRam, std::uint32_t chipSize, StepSynth* output,
                   InterruptChanged interruptChanged, void* context)
{
    chipRam_ = chipRam;
    chipSize_ = chipSize;
    output_ = output;
    interruptChanged_ = interruptChanged;
    context_ = context;
    // Channels are cleared before reset(0) so that reset finds every level at 0 and steps nothing
    // into the newly attached output.
    for (Channel& channel : channels_)
        channel = Channel{};
    reset(0);
}

void Paula::reset(std::uint64_t cycle)
{
    // What lies before the reset is played first; then each nonzero level is stepped back to 0 at
    // the reset's cycle, leaving the output's sum at silence.
    runUntil(cycle);
    for (Channel& channel : channels_) {
        if (channel.level && output_)
            output_->step(channelSide[&channel - channels_], cycle, float(-channel.level));
        channel = Channel{};
    }
    for (bool& flag : alternate_)
        flag = false;
    dmacon_ = intena_ = intreq_ = adkcon_ = 0;
    now_ = cycle;
    interruptsChanged();
}

void Paula::enterLevels(std::uint64_t cycle)
{
    for (int n = 0; n < channelCount; ++n)
        if (channels_[n].level && output_)
            output_->step(channelSide[n], cycle, float(channels_[n].level));
}

std::uint16_t Paula::chipWord(std::uint32_t address) const
{
    // The mask keeps the address even and within 2 MiB, and a word reaching past chipSize_ reads
    // 0. Example: with chipSize_ 0x80000, address 0x7FFFE is read, because 0x7FFFF is below
    // 0x80000, while 0x80000 reads 0.
    address &= chipAddressMask;
    if (address + 1 >= chipSize_)
        return 0;
    return big_endian::read16(chipRam_ + address);
}

int Paula::modulation(int n) const
{
    // ADKCON bits 0-3 are channels 0-3's volume modulators and bits 4-7 their period modulators.
    // For example, channel 2 with bits 2 and 6 set gives mode 3.
    int volume = (adkcon_ >> n) & 1;
    int period = (adkcon_ >> (n + 4)) & 1;
    return volume | period << 1;
}

bool Paula::read(std::uint32_t offset, std::uint64_t cycle, std::uint16_t& value)
{
    using namespace amiga_register;
    switch (offset) {
    case dmaconr:
        runUntil(cycle);
        // Only bits 10-0 are returned, so the set/clear bit and bits 14-11 read as 0.
        value = dmacon_ & 0x07FF;
        return true;
    // ADKCON and INTENA change only through writes, so there is nothing to catch up before reading
    // them.
    case adkconr: value = adkcon_; return true;
    case intenar: value = intena_; return true;
    case intreqr:
        // INTREQ gains audio bits as blocks start or words are taken, so the channels are played
        // up to the read's cycle first.
        runUntil(cycle);
        value = intreq_;
        return true;
    default: return false;
    }
}

bool Paula::write(std::uint32_t offset, std::uint16_t value, std::uint64_t cycle)
{
    using namespace amiga_register;
    // Each channel owns 0x10 bytes from 0xA0. Offset 0xB8 gives relative 0x18, which is channel 1,
    // register 0x8 (AUDxVOL).
    if (offset >= audioFirst && offset <= audioLast) {
        // Catching up first lets the old register values govern every tick before the write.
        runUntil(cycle);
        std::uint32_t relative = offset - audioFirst;
        writeChannel(int(relative / audioStride), relative % audioStride, value, cycle);
        return true;
    }
    switch (offset) {
    case dmacon:
        runUntil(cycle);
        setDmacon(value, cycle);
        return true;
    case intena:
        runUntil(cycle);
        intena_ = applySetClear(intena_, value, 0x7FFF);
        interruptsChanged();
        return true;
    case intreq:
        runUntil(cycle);
        intreq_ = applySetClear(intreq_, value, 0x3FFF);
        interruptsChanged();
        return true;
    case adkcon:
        runUntil(cycle);
        adkcon_ = applySetClear(adkcon_, value, 0x7FFF);
        return true;
    default: return false;
    }
}

void Paula::writeChannel(int n, std::uint32_t reg, std::uint16_t value, std::uint64_t at)
{
    using namespace amiga_register;
    Channel& channel = channels_[n];
    switch (reg) {
    // Only 5 bits of the high word are kept, giving a 21-bit location that matches
    // chipAddressMask.
    case audLch: channel.location = (channel.location & 0xFFFF) | std::uint32_t(value & 0x1F) << 16; break;
    // The low bit is dropped so the location stays word-aligned.
    case audLcl: channel.location = (channel.location & 0xFFFF0000) | (value & 0xFFFE); break;
    case audLen: channel.length = value; break;
    case audPer: setPeriod(channel, value); break;
    case audVol: setVolume(n, value, at); break;
    case audDat:
        channel.data = value;
        if (channel.dma)
            break;  // DMA owns the channel
        channel.dataWritten = true;
        // Only the first written word starts manual playing; half 2 makes the tick at the write's
        // cycle take it at once. Later words just set dataWritten and wait until the current
        // word's two samples are done.
        if (!channel.manual) {
            channel.manual = true;
            channel.half = 2;
            channel.next = at;
        }
        break;
    default: break;  // unused slots
    }
}

void Paula::setDmacon(std::uint16_t value, std::uint64_t at)
{
    // A channel runs only with both the master bit 9 and its own bit set, so toggling the master
    // alone starts or stops every enabled channel.
    auto running = [](std::uint16_t reg, int n) { return (reg & dmaMaster) && (reg & (1 << n)); };
    std::uint16_t before = dmacon_;
    dmacon_ = applySetClear(dmacon_, value, 0x7FFF);
    for (int n = 0; n < channelCount; ++n) {
        bool was = running(before, n), is = running(dmacon_, n);
        Channel& channel = channels_[n];
        if (!was && is) {
            // Starting: the block is taken at once (the interrupt asks for
            // the next one), the first word at the next tick.
            channel.dma = true;
            channel.manual = false;
            channel.half = 2;
            channel.next = at;
            startBlock(n);
        } else if (was && !is) {
            // Stopping: the output keeps its last level.
            channel.dma = false;
            channel.next = never;
        }
    }
}

void Paula::setPeriod(Channel& channel, std::uint16_t period)
{
    channel.period = period;
    // Period 428 gives 856 cycles per sample, and period 100 is raised to 124, giving 248 cycles.
    channel.tickCycles = std::uint32_t(cyclesPerColourClock * effectivePeriod(period));
}

void Paula::setVolume(int n, std::uint16_t volume, std::uint64_t at)
{
    Channel& channel = channels_[n];
    // The register keeps 7 bits, but what is heard is capped at 64, so 0x7F plays like 64.
    channel.volume = volume & 0x7F;
    channel.heardVolume = std::min<int>(channel.volume, loudestVolume);
    setLevel(n, at);
}

void Paula::setLevel(int n, std::uint64_t at)
{
    Channel& channel = channels_[n];
    int level = modulation(n) ? 0 : channel.sample * channel.heardVolume;  // a modulator is not heard
    // Only the difference is stepped into the output, which keeps channel.level equal to the sum
    // of the steps entered so far.
    if (level != channel.level) {
        if (output_)
            output_->step(channelSide[n], at, float(level - channel.level));
        channel.level = level;
    }
}

void Paula::startBlock(int n)
{
    Channel& channel = channels_[n];
    channel.pointer = channel.location;
    // A length of 0 counts 65536 words. The interrupt is requested as the block is taken, before
    // its first word plays; AUDxLC and AUDxLEN are already copied by then and may be rewritten for
    // the next block.
    channel.wordsLeft = channel.length ? channel.length : 0x10000;
    requestInterrupt(std::uint16_t(audioInterrupt0 << n));
}

bool Paula::takeWord(int n)
{
    Channel& channel = channels_[n];
    if (channel.dma) {
        // A block restarts only when a word is needed after its last one was taken, so a location
        // or length written during the last word still applies.
        if (channel.wordsLeft == 0)
            startBlock(n);
        channel.word = chipWord(channel.pointer);
        channel.pointer = (channel.pointer + 2) & chipAddressMask;
        --channel.wordsLeft;
        return true;
    }
    if (!channel.dataWritten) {
        // No new word from the program: the channel falls idle.
        channel.manual = false;
        channel.next = never;
        return false;
    }
    channel.word = channel.data;
    channel.dataWritten = false;
    // Each word taken from AUDxDAT requests the audio interrupt, which asks for the next word.
    requestInterrupt(std::uint16_t(audioInterrupt0 << n));
    return true;
}

void Paula::modulate(int target, std::uint16_t word, int n, std::uint64_t at)
{
    int mode = modulation(n);
    // Mode 1 sends every word to the volume and mode 2 to the period. Mode 3 alternates between
    // them, starting with the volume because alternate_ starts false.
    bool period = mode == 2 || (mode == 3 && alternate_[n]);
    if (mode == 3)
        alternate_[n] = !alternate_[n];
    if (target >= channelCount)
        return;  // channel 3's modulation goes nowhere
    if (period)
        setPeriod(channels_[target], word);
    else
        setVolume(target, word, at);
}

void Paula::tick(int n, std::uint64_t at)
{
    Channel& channel = channels_[n];
    int mode = modulation(n);
    if (channel.half >= 2 || mode) {  // a modulator uses a whole word per period
        if (!takeWord(n))
            return;
        channel.half = 0;
    }
    if (mode) {
        modulate(n + 1, channel.word, n, at);
        // Half 2 makes every tick take a fresh word; the modulator's own sample stays unchanged,
        // and setLevel gives it level 0.
        channel.half = 2;
    } else {
        // High byte first; the int8_t cast makes bytes 0x80-0xFF negative.
        channel.sample = std::int8_t(channel.half == 0 ? channel.word >> 8 : channel.word & 0xFF);
        ++channel.half;
    }
    setLevel(n, at);
    channel.next = at + channel.tickCycles;
}

// The common case, no modulation: the channel's samples up to `cycle`.
void Paula::playChannel(int n, std::uint64_t cycle)
{
    Channel& channel = channels_[n];
    const int side = channelSide[n];
    // Unlike tick, this steps the output directly and ignores modulation, so it runs only when
    // ADKCON's low byte is 0 and output_ is set.
    while (channel.next < cycle) {
        if (channel.half >= 2) {
            if (!takeWord(n))
                return;
            channel.half = 0;
        }
        channel.sample = std::int8_t(channel.half == 0 ? channel.word >> 8 : channel.word & 0xFF);
        ++channel.half;
        int level = channel.sample * channel.heardVolume;
        if (level != channel.level) {
            output_->step(side, channel.next, float(level - channel.level));
            channel.level = level;
        }
        // Adding to the previous `next`, not to the cycle reached, keeps the ticks from drifting.
        channel.next += channel.tickCycles;
    }
}

void Paula::runUntil(std::uint64_t cycle)
{
    if (cycle <= now_)
        return;
    if (adkcon_ & 0x00FF) {
        // Modulating channels change their neighbours: keep every channel's
        // ticks in time order.
        for (;;) {
            int first = -1;
            for (int n = 0; n < channelCount; ++n)
                if (channels_[n].next < cycle && (first < 0 || channels_[n].next < channels_[first].next))
                    first = n;
            if (first < 0)
                break;
            tick(first, channels_[first].next);
        }
    } else if (output_) {
        for (int n = 0; n < channelCount; ++n)
            playChannel(n, cycle);
    } else {
        for (int n = 0; n < channelCount; ++n)
            while (channels_[n].next < cycle)
                tick(n, channels_[n].next);
    }
    now_ = cycle;
}

std::uint64_t Paula::nextInterruptCycle() const
{
    if (!(intena_ & interruptMaster))
        return never;
    std::uint64_t earliest = never;
    for (int n = 0; n < channelCount; ++n) {
        const Channel& channel = channels_[n];
        if (!(intena_ & (audioInterrupt0 << n)) || channel.next == never)
            continue;
        // Ticks still to come before the one that takes the next block (or word).
        std::uint64_t ticks = channel.half >= 2 ? 0 : std::uint64_t(2 - channel.half);
        if (modulation(n))
            ticks = 0;
        if (channel.dma)
            ticks += modulation(n) ? channel.wordsLeft : 2ull * channel.wordsLeft;
        std::uint64_t at = channel.next + ticks * channel.tickCycles;
        earliest = std::min(earliest, at);
    }
    return earliest;
}

int Paula::interruptLevel() const
{
    if (!(intena_ & interruptMaster))
        return 0;
    int pending = intena_ & intreq_ & 0x3FFF;
    int level = 0;
    // Example: AUD0 (bit 7, level 4) and EXTER (bit 13, level 6), both pending and enabled,
    // present level 6.
    for (int bit = 0; bit < 14; ++bit)
        if (pending & (1 << bit))
            level = std::max(level, interruptLevels[bit]);
    return level;
}

void Paula::requestInterrupt(std::uint16_t bits)
{
    // Bits that are already pending change nothing, so no callback fires.
    if ((intreq_ & bits) == bits)
        return;
    intreq_ |= bits;
    interruptsChanged();
}

void Paula::interruptsChanged()
{
    int level = interruptLevel();
    if (level != presentedLevel_) {
        presentedLevel_ = level;
        if (interruptChanged_)
            interruptChanged_(context_);
    }
}

}  // namespace sc68
