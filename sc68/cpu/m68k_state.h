// The 68000's state as the instruction handlers see it. Only the processor's
// own files use it; everyone else goes through M68k (m68k.h).
#pragma once
#include <cstdint>

#include "cpu/bus68.h"

namespace sc68 {

// Faults a program can run into, as the fault hook reports them.
enum class M68kFault : std::uint8_t {
    addressError,        // a word or long access at an odd address
    illegalInstruction,  // ILLEGAL and every opcode the 68000 does not have
    privilegeViolation,  // a supervisor instruction in user mode
    lineA,               // an opcode $Axxx
    lineF,               // an opcode $Fxxx
    doubleFault,         // a fault while taking an address error: the processor halts
};

struct M68kState {
    // Registers D0-D7 then A0-A7. A7 is the active stack pointer; the other one
    // (SSP in user mode, USP in supervisor mode) waits in otherSp.
    std::uint32_t reg[16] = {};
    std::uint32_t otherSp = 0;
    std::uint32_t pc = 0;  // address of the next instruction word to fetch

    // Condition codes, kept apart for speed: N is bit 31 of flagN, Z is set when
    // flagZ is 0 (so "clear Z if non-zero" is flagZ |= result), V, C, X are 0 or 1.
    std::uint32_t flagN = 0, flagZ = 1, flagV = 0, flagC = 0, flagX = 0;
    // The system byte of SR.
    bool supervisor = true;
    bool trace = false;
    std::uint8_t mask = 7;

    // The instruction being executed: its first word and its address.
    std::uint16_t ir = 0;
    std::uint32_t instructionPc = 0;

    bool tracePending = false;  // a trace exception is due before the next instruction
    bool stopped = false;       // STOP: waiting for an interrupt
    bool halted = false;        // double fault
    std::uint8_t ipl = 0;       // level on the interrupt lines
    bool nmiPending = false;    // level 7 rose since it was last taken

    std::uint64_t cycles = 0;
    // The inner loop runs while cycles < cycleLimit; anything that needs the
    // run loop's attention (interrupt, trace, STOP) sets it to 0.
    std::uint64_t cycleLimit = 0;

    // The bus, and its RAM for the fast path (refreshed at every run).
    Bus68* bus = nullptr;
    std::uint8_t* ram = nullptr;
    std::uint32_t ramSize = 0;

    // Where the words after the opcode are read: the host copy of 24-bit
    // address a is code[(a - codeBase) & 0xFFFFFF]. RAM with base 0 while
    // the program runs from RAM; a ROM's own bytes (Bus68::romAt), or else
    // codeWords, filled through the bus, otherwise.
    const std::uint8_t* code = nullptr;
    std::uint32_t codeBase = 0;
    std::uint8_t codeWords[8] = {};

    // The dispatch table, and how many instructions of the current chain were
    // not run (m68k_decode.h).
    void (*const* handlers)(M68kState& s, std::uint32_t opcode, std::uint32_t left) = nullptr;
    std::uint32_t chainLeft = 0;

    // An exception that ends a wait on STOP is due: trace, level 7, or an
    // interrupt the mask lets through.
    bool waitEndingExceptionDue() const { return tracePending || nmiPending || ipl > mask; }

    // Ends the inner loop when something needs the run loop: trace, STOP, a
    // halt, an interrupt the mask lets through.
    void requestAttention()
    {
        if (trace || stopped || halted || nmiPending || ipl > mask)
            cycleLimit = 0;
    }

    void (*resetHook)(void* context) = nullptr;
    void* resetContext = nullptr;
    int (*acknowledgeHook)(void* context, int level) = nullptr;
    void* acknowledgeContext = nullptr;
    void (*faultHook)(void* context, M68kFault fault, std::uint32_t pc, std::uint32_t address) = nullptr;
    void* faultContext = nullptr;
};

}  // namespace sc68
