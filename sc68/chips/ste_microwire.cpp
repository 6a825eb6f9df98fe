/*
 * Emulates a serial register pair that shifts a command out to an attached device, computed
 * lazily. Every access first calls runUntil, which replays each bit time that ended before the
 * access, one per cyclesPerBit cycles, through shift. Each shift rotates data and mask together
 * and gathers the data bits that leave under a set mask top bit into run_. When that enable drops,
 * endRun hands the run to the device. A data write starts a sixteen-bit transfer.
 */
#include "chips/ste_microwire.h"

#include "chips/lmc1992.h"

namespace sc68 {
namespace {

constexpr std::uint16_t topBit = 0x8000;
constexpr int addressBits = 2;
constexpr std::uint16_t commandDataMask = 0x01FF;  // function and data: the last nine bits

std::uint16_t rotateLeft(std::uint16_t value) { return std::uint16_t(value << 1 | value >> 15); }

}  // namespace

void SteMicroWire::attach(Lmc1992* device)
{
    device_ = device;
    reset(0);
}

void SteMicroWire::reset(std::uint64_t cycle)
{
    runUntil(cycle);
    data_ = mask_ = 0;
    bitsLeft_ = 0;
    nextBit_ = never;
    run_ = 0;
    runLength_ = 0;
}

void SteMicroWire::shift()
{
    const std::uint64_t at = nextBit_;
    const bool enabled = mask_ & topBit;
    if (enabled) {
        run_ = std::uint16_t(run_ << 1 | (data_ & topBit ? 1 : 0));
        ++runLength_;
    }
    data_ = rotateLeft(data_);
    mask_ = rotateLeft(mask_);
    --bitsLeft_;
    // Past the last bit, never stops runUntil's loop until the next data write.
    nextBit_ = bitsLeft_ ? at + cyclesPerBit : never;

    // The enable drops after the run's last bit.
    if (!bitsLeft_ || !(mask_ & topBit))
        endRun(at);
}

void SteMicroWire::endRun(std::uint64_t cycle)
{
    if (runLength_ >= shortestCommand && device_) {
        // The address is the first two of the run's last eleven bits: with 13 bits, shifting by 11
        // picks bits 11 and 12.
        std::uint16_t address = (run_ >> (runLength_ - addressBits)) & 3;
        device_->command(std::uint16_t(address << 9 | (run_ & commandDataMask)), cycle);
    }
    run_ = 0;
    runLength_ = 0;
}

void SteMicroWire::runUntil(std::uint64_t cycle)
{
    // Strict comparison: a bit time ending exactly at cycle is not yet shifted.
    while (nextBit_ < cycle)
        shift();
}

std::uint16_t SteMicroWire::readData(std::uint64_t cycle)
{
    runUntil(cycle);
    return data_;
}

std::uint16_t SteMicroWire::readMask(std::uint64_t cycle)
{
    runUntil(cycle);
    return mask_;
}

void SteMicroWire::writeData(std::uint16_t value, std::uint16_t lanes, std::uint64_t cycle)
{
    runUntil(cycle);
    // Only the bytes under lanes change: lanes 0x00FF keeps the high byte.
    data_ = std::uint16_t((data_ & ~lanes) | (value & lanes));
    // A new transfer: a run under way is cut off.
    run_ = 0;
    runLength_ = 0;
    bitsLeft_ = registerBits;
    nextBit_ = cycle + cyclesPerBit;
}

void SteMicroWire::writeMask(std::uint16_t value, std::uint16_t lanes, std::uint64_t cycle)
{
    runUntil(cycle);
    mask_ = std::uint16_t((mask_ & ~lanes) | (value & lanes));
    if (!(mask_ & topBit))
        endRun(cycle);  // the enable drops now
}

bool SteMicroWire::busy(std::uint64_t cycle)
{
    runUntil(cycle);
    return bitsLeft_ != 0;
}

}  // namespace sc68
