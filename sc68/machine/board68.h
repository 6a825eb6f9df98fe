// The chips of one kind of hardware as the machine (machine68.h) drives them:
// a board plugs its chips into the 68000's bus, brings them up to a given
// cycle, tells when they will next interrupt the processor, and feeds their
// output into the machine's step synthesiser. The Amiga board carries Paula;
// the Atari boards (YM-2149, MFP, STE DMA sound) plug in the same way.
#pragma once
#include <cstdint>

namespace sc68 {

class M68k;
class StepSynth;

// What the machine takes from the library's configuration.
struct MachineSettings {
    std::uint32_t samplingRate;  // Hz
    std::uint32_t amigaBlend;    // 65536ths of the other side mixed into each side
};

class Board68 {
public:
    static constexpr std::uint64_t never = ~std::uint64_t{0};

    virtual ~Board68() = default;

    // The processor's clock, in cycles a second.
    virtual std::uint32_t cpuClock() const = 0;

    // RAM for a music whose code and data end at `needed` (bytes from address
    // 0); 0 when the hardware cannot have that much.
    virtual std::uint32_t ramSizeFor(std::uint32_t needed) const = 0;

    // Plugs the chips into `cpu`'s bus (whose RAM is attached) with their
    // output going to `output`, and resets them. False when the bus refuses.
    virtual bool plug(M68k& cpu, StepSynth& output, const MachineSettings& settings) = 0;

    // What the hardware's system software leaves in RAM before a program
    // runs (system variables, vectors of its own), for a music whose code
    // and data occupy [dataFirst, dataEnd). Called after RAM is cleared and
    // every exception vector points at the machine's own return.
    virtual void prepareMemory(std::uint8_t* ram, std::uint32_t size, std::uint32_t dataFirst, std::uint32_t dataEnd)
    {
        (void)ram, (void)size, (void)dataFirst, (void)dataEnd;
    }

    // The interrupt acknowledge cycle for `level`: the vector number a chip
    // puts on the bus, or -1 for the level's autovector.
    virtual int acknowledge(int level, std::uint64_t cycle)
    {
        (void)level, (void)cycle;
        return -1;
    }

    // Whether a line-A opcode is a call of the hardware's system software
    // (the ST's graphics routines) rather than a fault.
    virtual bool lineAIsSystemCall() const { return false; }

    // Every write into a sound chip's registers goes to `log` (none: no
    // log), with the chip's register number and the cycle; for register
    // logs of replays. Boards without such a chip ignore it.
    using RegisterLog = void (*)(void* context, int reg, std::uint8_t value, std::uint64_t cycle);
    virtual void setRegisterLog(RegisterLog log, void* context) { (void)log, (void)context; }

    // Writes into registers that only another model of the hardware has (the
    // STE's on an ST) go to `hook` (none: nowhere) with their address; they
    // change nothing, as on the real machine.
    using MissingRegister = void (*)(void* context, std::uint32_t address);
    virtual void setMissingRegisterHook(MissingRegister hook, void* context) { (void)hook, (void)context; }

    // The interrupt that calls a replay driven by `timer` ('A'-'D': the
    // MFP's timers; others: none), taken at `cycle`: its channel goes into
    // service as the interrupt's acknowledge leaves it, and the result is the
    // level the play routine runs at (0: no interrupt of this hardware).
    virtual int enterReplayInterrupt(char timer, std::uint64_t cycle)
    {
        (void)timer, (void)cycle;
        return 0;
    }

    // The play routine called through enterReplayInterrupt has returned (or
    // was cut off) at `cycle`: its channel leaves service, as the handler's
    // end of interrupt does.
    virtual void leaveReplayInterrupt(char timer, std::uint64_t cycle) { (void)timer, (void)cycle; }

    // The chips' state after power-on, from `cycle` on (also the 68000's RESET).
    virtual void reset(std::uint64_t cycle) = 0;

    // Plays everything that happens before `cycle`.
    virtual void runUntil(std::uint64_t cycle) = 0;

    // The earliest cycle at which a chip will interrupt the processor if the
    // program does nothing before; `never` when none will.
    virtual std::uint64_t nextInterruptCycle() const = 0;

    // Enters the chips' present output levels as steps at `cycle`.
    virtual void enterLevels(std::uint64_t cycle) = 0;

    // How the two output sides are finished: the share of the other side
    // mixed into each, and the scale from the chips' levels to 16 bits.
    virtual float blend() const = 0;
    virtual float gain() const = 0;
};

}  // namespace sc68
