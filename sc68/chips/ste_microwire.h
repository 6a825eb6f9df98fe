// The STE's MicroWire interface: the serial port through which programs
// command the LMC1992 volume and tone chip.
//
// Two 16-bit registers, data (0xFF8922) and mask (0xFF8924). Writing the data
// register starts a transfer: sixteen bit times, most significant bit first;
// at the end of each bit time both registers rotate left by one, so a
// program reading them meanwhile sees them turning, and after the sixteenth
// they hold their written values again (programs poll for that to know the
// transfer is over). A data bit goes out on the wire only where the mask bit
// beside it is set; the mask is the device's enable. A device takes a
// command when its enable drops: the LMC1992 needs at least 11 bits in one
// unbroken run of mask bits, takes the first two as its address and the last
// nine as function and data, and ignores a shorter run (so the usual mask is
// 0x07FF: the command in the low 11 bits, taken at the end of the transfer;
// 0xFFE0 sends it in the top 11 bits, taken after 11 bit times).
//
// Writing the data register during a transfer starts a new one from that
// cycle: the run of bits under way is cut off and its command lost. Writing
// the mask register during a transfer changes the mask in its present
// rotation; the transfer goes on, so the mask read at its end is the written
// value turned by the bit times that were left.
//
// Time: one bit every 128 cycles of the 8 MHz clock (16 us); the interface
// runs lazily, brought up to each access and to the machine's passes.
#pragma once
#include <cstdint>

namespace sc68 {

class Lmc1992;

class SteMicroWire {
public:
    static constexpr int registerBits = 16;
    static constexpr std::uint64_t cyclesPerBit = 128;
    static constexpr int shortestCommand = 11;  // bits the LMC1992 needs in one run
    static constexpr std::uint64_t never = ~std::uint64_t{0};

    // The device on the wire (may be null: commands go nowhere). Resets.
    void attach(Lmc1992* device);

    // Registers at 0, no transfer, from `cycle` on.
    void reset(std::uint64_t cycle);

    // The registers as they stand at `cycle`.
    std::uint16_t readData(std::uint64_t cycle);
    std::uint16_t readMask(std::uint64_t cycle);

    // Writes the bits of `value` under `lanes` (0xFF00, 0x00FF or 0xFFFF: a
    // byte or the word) at `cycle`. A data write starts a transfer.
    void writeData(std::uint16_t value, std::uint16_t lanes, std::uint64_t cycle);
    void writeMask(std::uint16_t value, std::uint16_t lanes, std::uint64_t cycle);

    // Shifts every bit whose time ends before `cycle`.
    void runUntil(std::uint64_t cycle);

    // Whether a transfer is under way at `cycle`.
    bool busy(std::uint64_t cycle);

private:
    void shift();                      // one bit time ends at nextBit_
    void endRun(std::uint64_t cycle);  // the enable drops: the device takes the run's command

    std::uint16_t data_ = 0;
    std::uint16_t mask_ = 0;
    int bitsLeft_ = 0;               // of the transfer under way
    std::uint64_t nextBit_ = never;  // cycle at which the next bit time ends
    std::uint16_t run_ = 0;          // the latest bits of the unbroken run of mask bits
    int runLength_ = 0;

    Lmc1992* device_ = nullptr;
};

}  // namespace sc68
