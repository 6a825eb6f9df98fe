// MicroWire: the transfer's timing, the registers turning as programs poll
// them, which masks carry a command to the LMC1992, and writes during a
// transfer.
#include <gtest/gtest.h>

#include "sc68/chips/ste_rig.h"

using namespace sc68test;
using namespace sc68::ste_sound_register;
using sc68::Lmc1992;
using sc68::SteMicroWire;
namespace command = sc68::lmc1992_command;

namespace {

constexpr std::uint64_t bit = SteMicroWire::cyclesPerBit;

std::uint16_t rotated(std::uint16_t value, int bits)
{
    bits &= 15;
    return std::uint16_t(value << bits | value >> ((16 - bits) & 15));
}

TEST(SteMicroWire, RegistersTurnOnceRoundInSixteenBitTimes)
{
    SteRig rig;
    const std::uint16_t mask = 0x07FF, data = command::make(command::master, 17);
    rig.writeWord(microWireMask, mask);
    const std::uint64_t written = rig.now;
    rig.writeWord(microWireData, data);
    for (int k = 0; k <= 16; ++k) {
        SCOPED_TRACE(k);
        rig.now = written + k * bit + 1;  // just after the k-th bit time
        EXPECT_EQ(rig.readWord(microWireData), rotated(data, k));
        EXPECT_EQ(rig.readWord(microWireMask), rotated(mask, k));
        EXPECT_EQ(rig.read(microWireData + 1), rotated(data, k) & 0xFF);
    }
    EXPECT_EQ(rig.lmc.settings().master, 17);
}

TEST(SteMicroWire, TheLmc1992TakesElevenBitsOfOneUnbrokenRun)
{
    struct Case {
        std::uint16_t mask, data;
        int takenAfter;  // bit times until the command is taken; 0: never
    };
    const std::uint16_t volume = command::make(command::master, 17);  // 10 011 010001
    const Case cases[] = {
        {0x07FF, volume, 16},                                             // the usual
        {0xFFE0, std::uint16_t(volume << 5), 11},                         // at the top: taken after 11 bits
        {0x1FFC, std::uint16_t(volume << 2), 14},                         // in the middle
        {0xFFFF, std::uint16_t(0x8000 | 0x3E00 | (volume & 0x1FF)), 16},  // address first, data last, between lost
        {0xC1FF, std::uint16_t(0x8000 | (volume & 0x1FF)), 0},            // a gap: two runs too short
        {0x03FF, std::uint16_t(volume & 0x3FF), 0},                       // ten bits
        {0x07FF, std::uint16_t(command::make(command::master, 17) & ~0x0400), 0},  // address %00: another device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask " << c.mask << " data " << c.data);
        SteRig rig;
        rig.writeWord(microWireMask, c.mask);
        const std::uint64_t written = rig.now;
        rig.writeWord(microWireData, c.data);
        const int last = c.takenAfter ? c.takenAfter : 16;
        rig.now = written + last * bit;
        rig.dma.runUntil(rig.now);
        EXPECT_EQ(rig.lmc.settings().master, Lmc1992::loudestMaster);  // not before its last bit's end
        rig.now += 1;
        rig.dma.runUntil(rig.now);
        EXPECT_EQ(rig.lmc.settings().master, c.takenAfter ? 17 : Lmc1992::loudestMaster);
    }
}

TEST(SteMicroWire, WritesDuringATransfer)
{
    const std::uint16_t first = command::make(command::master, 10), second = command::make(command::master, 20);

    // A new data word restarts the transfer: the command under way is cut
    // off, and the mask stays turned by the bits already sent (seven: the
    // eighth ends with the write), out of step with the new data.
    SteRig rig;
    rig.writeWord(microWireMask, 0x07FF);
    rig.writeWord(microWireData, first);
    rig.now += 8 * bit;
    rig.writeWord(microWireData, second);
    const std::uint64_t rewritten = rig.now;
    rig.now = rewritten + 16 * bit;
    EXPECT_EQ(rig.readWord(microWireData), rotated(second, 15));
    rig.now += 1;
    EXPECT_EQ(rig.readWord(microWireData), second);
    EXPECT_EQ(rig.readWord(microWireMask), rotated(0x07FF, 7));
    EXPECT_EQ(rig.lmc.settings().master, Lmc1992::loudestMaster);
    // Mask, then data, as programs do: the command goes through.
    rig.writeWord(microWireMask, 0x07FF);
    rig.writeWord(microWireData, second);
    rig.now += 16 * bit + 1;
    EXPECT_EQ(rig.readWord(microWireMask), 0x07FF);
    EXPECT_EQ(rig.lmc.settings().master, 20);

    // A new mask takes over where the registers stand; the transfer runs on.
    SteRig other;
    other.writeWord(microWireMask, 0x07FF);
    const std::uint64_t started = other.now;
    other.writeWord(microWireData, first);
    other.now = started + 8 * bit + 1;  // in the middle of the command's bits
    other.writeWord(microWireMask, 0x0000);
    other.now = started + 16 * bit + 1;
    EXPECT_EQ(other.readWord(microWireMask), 0x0000);
    EXPECT_EQ(other.readWord(microWireData), first);
    EXPECT_EQ(other.lmc.settings().master, Lmc1992::loudestMaster);  // the run was cut short
    other.writeWord(microWireMask, 0xF00F);
    other.now += 8 * bit;
    EXPECT_EQ(other.readWord(microWireMask), 0xF00F);  // no transfer: the mask keeps still
}

}  // namespace
