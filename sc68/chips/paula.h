// Paula, the Amiga's sound and interrupt chip, as music needs it.
//
// Four audio channels, each an 8-bit signed sample stream at 3546895 Hz (the
// PAL colour clock) divided by the channel's period, scaled by its volume
// (0-64); channels 0 and 3 feed the left output, 1 and 2 the right. A channel
// plays by DMA from chip RAM when DMACON enables it (the master bit 9 and the
// channel's bit): it takes its location and length from AUDxLC and AUDxLEN,
// plays the block word by word (two samples a word, high byte first), and at
// the block's end takes AUDxLC and AUDxLEN again, so a block loops until the
// program writes new ones. Each time a block starts, the channel requests its
// audio interrupt (INTREQ bit 7 + n). With DMA off, words the program writes
// into AUDxDAT are played the same way, one interrupt per word taken. ADKCON
// lets channels 0-2 modulate the volume and/or period of the next channel.
// Interrupts reach the processor at the Amiga's levels (audio: level 4) when
// INTENA enables them together with its master bit 14.
//
// Time is the 68000's cycle count (7093790 Hz, two cycles per colour clock).
// Paula runs lazily: each register access first brings the channels up to the
// access's cycle, and the machine brings them up to the end of each pass.
// Every change of a channel's output is entered into the step synthesiser at
// its exact cycle.
#pragma once
#include <cstdint>

namespace sc68 {

class StepSynth;

// Registers, as offsets in the custom chip area (0xDFF000).
namespace amiga_register {
constexpr std::uint32_t dmaconr = 0x002;
constexpr std::uint32_t adkconr = 0x010;
constexpr std::uint32_t intenar = 0x01C;
constexpr std::uint32_t intreqr = 0x01E;
constexpr std::uint32_t dmacon = 0x096;
constexpr std::uint32_t intena = 0x09A;
constexpr std::uint32_t intreq = 0x09C;
constexpr std::uint32_t adkcon = 0x09E;
constexpr std::uint32_t audioFirst = 0x0A0;  // AUD0LCH; each channel has 0x10 bytes
constexpr std::uint32_t audioStride = 0x010;
constexpr std::uint32_t audioLast = 0x0DF;
// Within a channel's block:
constexpr std::uint32_t audLch = 0x0, audLcl = 0x2, audLen = 0x4, audPer = 0x6, audVol = 0x8, audDat = 0xA;
}  // namespace amiga_register

class Paula {
public:
    static constexpr std::uint32_t colourClock = 3546895;  // Hz (PAL)
    static constexpr int cyclesPerColourClock = 2;         // 68000 cycles
    static constexpr int channelCount = 4;
    static constexpr int shortestPeriod = 124;  // what the DMA slots allow
    static constexpr int loudestVolume = 64;
    static constexpr std::uint32_t chipAddressMask = 0x1FFFFE;  // 2 MiB of chip RAM, words
    static constexpr std::uint64_t never = ~std::uint64_t{0};
    static constexpr int channelSide[channelCount] = {0, 1, 1, 0};  // 0 left, 1 right

    // Called whenever interruptLevel() may have changed.
    using InterruptChanged = void (*)(void* context);

    // Chip RAM the DMA reads (the machine's RAM), where the output goes, and
    // who hears of interrupts. Resets the chip.
    void attach(const std::uint8_t* chipRam, std::uint32_t chipSize, StepSynth* output,
                InterruptChanged interruptChanged, void* context);

    // The state after power-on, from `cycle` on: DMA, interrupts and channels
    // off, outputs at 0 (what was before `cycle` is played first).
    void reset(std::uint64_t cycle);

    // Enters the channels' present output levels as steps at `cycle` (for an
    // output that has just been cleared).
    void enterLevels(std::uint64_t cycle);

    // Register access at `cycle` (offset in the custom chip area, even).
    // False when the register is not Paula's (nothing happens then).
    bool read(std::uint32_t offset, std::uint64_t cycle, std::uint16_t& value);
    bool write(std::uint32_t offset, std::uint16_t value, std::uint64_t cycle);

    // Plays everything that happens before `cycle`.
    void runUntil(std::uint64_t cycle);

    // The earliest cycle at which a channel requests an interrupt that INTENA
    // lets through, if no register is written before; `never` when none will.
    std::uint64_t nextInterruptCycle() const;

    // The interrupt level Paula presents to the processor, 0 (none) to 6.
    int interruptLevel() const;

private:
    struct Channel {
        // Registers as written.
        std::uint32_t location = 0;                     // AUDxLCH:AUDxLCL
        std::uint16_t length = 0;                       // AUDxLEN, words (0: 65536)
        std::uint16_t period = 0;                       // AUDxPER, colour clocks per sample
        std::uint16_t volume = 0;                       // AUDxVOL (values above 64 play as 64)
        std::uint16_t data = 0;                         // AUDxDAT
        int heardVolume = 0;                            // the volume as played: 0-64
        std::uint32_t tickCycles = 2 * shortestPeriod;  // cycles a sample lasts: the period as played
        // Playing state.
        bool dma = false;             // playing from chip RAM
        bool manual = false;          // playing words written into AUDxDAT
        bool dataWritten = false;     // AUDxDAT holds a word not yet played
        std::uint32_t pointer = 0;    // next word of the block
        std::uint32_t wordsLeft = 0;  // words of the block not yet taken
        std::uint16_t word = 0;       // the word being played
        int half = 2;                 // next byte of `word`: 0 high, 1 low, 2 none left
        std::int8_t sample = 0;       // the byte on the output
        int level = 0;                // sample * volume as the output has it
        std::uint64_t next = never;   // cycle of the next sample
    };

    void tick(int n, std::uint64_t at);
    void playChannel(int n, std::uint64_t cycle);
    void setPeriod(Channel& channel, std::uint16_t period);
    void setVolume(int n, std::uint16_t volume, std::uint64_t at);
    bool takeWord(int n);
    void startBlock(int n);
    void setLevel(int n, std::uint64_t at);
    void modulate(int target, std::uint16_t word, int n, std::uint64_t at);
    int modulation(int n) const;  // bit 0: volume of n + 1, bit 1: its period
    void setDmacon(std::uint16_t value, std::uint64_t at);
    void writeChannel(int n, std::uint32_t reg, std::uint16_t value, std::uint64_t at);
    void requestInterrupt(std::uint16_t bits);
    void interruptsChanged();
    std::uint16_t chipWord(std::uint32_t address) const;

    Channel channels_[channelCount];
    std::uint16_t dmacon_ = 0;
    std::uint16_t intena_ = 0;
    std::uint16_t intreq_ = 0;
    std::uint16_t adkcon_ = 0;
    bool alternate_[channelCount] = {};  // a volume-and-period modulator's next word is the period
    std::uint64_t now_ = 0;              // everything before this cycle has been played
    int presentedLevel_ = 0;

    const std::uint8_t* chipRam_ = nullptr;
    std::uint32_t chipSize_ = 0;
    StepSynth* output_ = nullptr;
    InterruptChanged interruptChanged_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace sc68
