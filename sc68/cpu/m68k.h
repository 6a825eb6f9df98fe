// The Motorola 68000 of the music library: an interpreter of the complete
// instruction set with the 68000's own cycle counts, from which the machine
// layer clocks the sound chips.
//
// What it models: user and supervisor modes with separate stack pointers
// (USP, SSP); every exception with its vector and stack frame (address error
// with the 14-byte group-0 frame, illegal instruction, line A, line F,
// privilege violation, TRAP #n, TRAPV, CHK, division by zero, trace,
// interrupts of levels 1-7 through the mask, autovectored unless an acknowledge
// hook supplies a vector); STOP, which waits for an interrupt; RESET, which
// calls a hook; a double fault halts the processor. Addresses are 24 bits
// wide; memory goes through the processor's bus (bus68.h).
//
// Safety: every run call has a budget, so code that never returns cannot hang
// the caller; no instruction and no address reaches host memory outside the
// attached RAM; exceptions of the guest program are handled inside and never
// reach the caller.
//
// Usage, for a machine layer:
//
//   M68k cpu;
//   cpu.bus().attachRam(memory, 512 * 1024);
//   cpu.bus().mapDevice(0xDFF000, 0xDFF1FF, paulaHandlers);
//   cpu.setSr(0x2700); cpu.setA(7, 0x80000);          // supervisor stack
//   M68kRun r = cpu.callSubroutine(initAddress, 8000000);
//   if (r.exit != M68kExit::returned) ...             // budget, stopped or halted
//   cpu.setInterruptLevel(6); cpu.run(cycles);         // an interrupt is taken
//
// One instance is used by one thread at a time.
#pragma once
#include <cstdint>

#include "cpu/bus68.h"
#include "cpu/m68k_state.h"

namespace sc68 {

// Why a run call came back.
enum class M68kExit : std::uint8_t {
    budget,    // the cycle or instruction budget was used up
    returned,  // callSubroutine: the routine returned to its caller
    stopped,   // the processor executed STOP and waits for an interrupt
    halted,    // a fault while taking an address error: reset() or setRegisters() restarts
};

struct M68kRun {
    M68kExit exit;
    std::uint64_t cycles;        // processor cycles that passed during the call
    std::uint64_t instructions;  // instructions executed during the call
};

// The programmer's model. The active stack pointer (A7) is usp or ssp,
// whichever the S bit of sr selects.
struct M68kRegisters {
    std::uint32_t d[8];
    std::uint32_t a[7];  // A0-A6
    std::uint32_t usp;
    std::uint32_t ssp;
    std::uint16_t sr;
    std::uint32_t pc;
};

class M68k {
public:
    static constexpr std::uint64_t noLimit = ~std::uint64_t{0};
    // Where callSubroutine returns to. Execution never reaches it: the run ends
    // when the program counter gets there.
    static constexpr std::uint32_t returnAddress = 0xFFFFFFFE;

    M68k();
    M68k(const M68k&) = delete;
    M68k& operator=(const M68k&) = delete;

    Bus68& bus() { return bus_; }

    // The 68000's reset sequence: supervisor mode, interrupts masked (level 7),
    // trace off, SSP from address 0 and PC from address 4; clears STOP and halt.
    // Takes 40 cycles. The cycle counter keeps counting.
    void reset();

    // All registers at once. Setting them clears STOP, halt and a pending trace.
    M68kRegisters registers() const;
    void setRegisters(const M68kRegisters& registers);
    std::uint32_t d(int n) const { return s_.reg[n & 7]; }
    std::uint32_t a(int n) const { return s_.reg[8 + (n & 7)]; }  // a(7): the active stack pointer
    void setD(int n, std::uint32_t value) { s_.reg[n & 7] = value; }
    void setA(int n, std::uint32_t value) { s_.reg[8 + (n & 7)] = value; }
    std::uint32_t usp() const { return s_.supervisor ? s_.otherSp : s_.reg[15]; }
    std::uint32_t ssp() const { return s_.supervisor ? s_.reg[15] : s_.otherSp; }
    void setUsp(std::uint32_t value) { (s_.supervisor ? s_.otherSp : s_.reg[15]) = value; }
    void setSsp(std::uint32_t value) { (s_.supervisor ? s_.reg[15] : s_.otherSp) = value; }
    std::uint16_t sr() const;
    void setSr(std::uint16_t value);  // switches stack pointers when S changes
    std::uint32_t pc() const { return s_.pc; }
    // An odd PC takes an address error when execution starts.
    void setPc(std::uint32_t value) { s_.pc = value; }

    // Execute until the cycle budget or the instruction budget is used up (the
    // last instruction may end a few cycles past the cycle budget), or the
    // processor stops or halts: then the call returns at once, with the cycles
    // used so far. Pending interrupts are taken first (and end a STOP). A call
    // that finds the processor already stopped or halted, with nothing to wake
    // it, lets the budget's time pass: the cycle counter advances to the end of
    // the cycle budget (unless it is noLimit).
    M68kRun run(std::uint64_t cycleBudget, std::uint64_t instructionBudget = noLimit);

    // Call the 68000 subroutine at `address`: push returnAddress on the active
    // stack, jump, and run until the routine returns there (RTS, or any other
    // way of reaching returnAddress), the budget runs out, or the processor
    // stops or halts. On `returned` the stack pointer is back where it was.
    // A STOP from an earlier call is cleared first. A halted processor stays
    // halted and its stack is left alone.
    M68kRun callSubroutine(std::uint32_t address, std::uint64_t cycleBudget);

    // Go on with a call that came back on its budget or on STOP (after the
    // interrupt it waited for has been raised), again until the routine returns.
    M68kRun continueSubroutine(std::uint64_t cycleBudget) { return execute(cycleBudget, noLimit, true); }

    // Exactly one instruction (with the exception it raises, if any), after any
    // pending interrupt or trace exception.
    M68kRun step() { return run(noLimit, 1); }

    // The interrupt priority level on the IPL lines, 0 (none) to 7. A level above
    // the mask in SR is taken before the next instruction; level 7 cannot be
    // masked and is taken once per rise to 7.
    // (Inline: the boards call it at every change of their interrupt lines.)
    void setInterruptLevel(int level)
    {
        level = level < 0 ? 0 : level > 7 ? 7 : level;
        if (level == 7 && s_.ipl != 7)
            s_.nmiPending = true;
        s_.ipl = std::uint8_t(level);
        s_.requestAttention();
    }
    int interruptLevel() const { return s_.ipl; }

    // Interrupt acknowledge: returns the vector number (0-255) the device puts on
    // the bus, or a negative value for an autovector (24 + level). Without a hook
    // every interrupt is autovectored.
    using AcknowledgeHook = int (*)(void* context, int level);
    void setAcknowledgeHook(AcknowledgeHook hook, void* context);

    // Called whenever the program faults, before the exception is taken, with
    // the faulting instruction's address and, for address errors, the address
    // it formed. For watching what a program does; the exception goes on as
    // the 68000 takes it.
    using FaultHook = void (*)(void* context, M68kFault fault, std::uint32_t pc, std::uint32_t address);
    void setFaultHook(FaultHook hook, void* context);

    // Called by the RESET instruction (which resets the devices, not the
    // processor).
    using ResetHook = void (*)(void* context);
    void setResetHook(ResetHook hook, void* context);

    // Processor cycles since construction; never goes back.
    std::uint64_t cycles() const { return s_.cycles; }
    bool stopped() const { return s_.stopped; }
    bool halted() const { return s_.halted; }

private:
    M68kRun execute(std::uint64_t cycleBudget, std::uint64_t instructionBudget, bool watchReturn);

    M68kState s_;
    Bus68 bus_;
};

}  // namespace sc68
