// The run loop and the processor's outside view.
#include "cpu/m68k.h"

#include "cpu/m68k_decode.h"
#include "cpu/m68k_exec.h"

namespace sc68 {

using namespace m68k;

M68k::M68k()
{
    s_.bus = &bus_;
    handlerTable();  // build the dispatch table now rather than in the first run
}

std::uint16_t M68k::sr() const { return readSr(s_); }

void M68k::setSr(std::uint16_t value) { writeSr(s_, value & srImplemented); }

M68kRegisters M68k::registers() const
{
    M68kRegisters r;
    for (int i = 0; i < 8; ++i)
        r.d[i] = s_.reg[i];
    for (int i = 0; i < 7; ++i)
        r.a[i] = s_.reg[8 + i];
    r.usp = usp();
    r.ssp = ssp();
    r.sr = sr();
    r.pc = s_.pc;
    return r;
}

void M68k::setRegisters(const M68kRegisters& r)
{
    for (int i = 0; i < 8; ++i)
        s_.reg[i] = r.d[i];
    for (int i = 0; i < 7; ++i)
        s_.reg[8 + i] = r.a[i];
    s_.supervisor = (r.sr & 0x2000) != 0;
    s_.reg[15] = s_.supervisor ? r.ssp : r.usp;
    s_.otherSp = s_.supervisor ? r.usp : r.ssp;
    writeSr(s_, r.sr & srImplemented);
    s_.pc = r.pc;
    s_.stopped = s_.halted = s_.tracePending = false;
}

void M68k::reset()
{
    s_.stopped = s_.halted = s_.tracePending = false;
    writeSr(s_, std::uint16_t(0x2700 | (readSr(s_) & 0x1F)));
    s_.ram = bus_.ram();
    s_.ramSize = bus_.ramSize();
    std::uint64_t c = s_.cycles;
    s_.reg[15] = std::uint32_t(busWord(s_, 0, c)) << 16 | busWord(s_, 2, c);
    s_.pc = std::uint32_t(busWord(s_, 4, c)) << 16 | busWord(s_, 6, c);
    s_.cycles += 40;
}

void M68k::setAcknowledgeHook(AcknowledgeHook hook, void* context)
{
    s_.acknowledgeHook = hook;
    s_.acknowledgeContext = context;
}

void M68k::setFaultHook(FaultHook hook, void* context)
{
    s_.faultHook = hook;
    s_.faultContext = context;
}

void M68k::setResetHook(ResetHook hook, void* context)
{
    s_.resetHook = hook;
    s_.resetContext = context;
}

namespace {

// How many instructions one chain of handlers runs at most before it comes
// back to the run loop.
constexpr std::uint32_t chainLength = 64;

// An instruction that does not lie wholly in RAM, run alone. From a ROM that
// gives its bytes, the handler reads its extension words there; otherwise its
// opcode and the four words after it are read through the bus now, and the
// handler reads its extension words from that copy.
[[gnu::noinline]] void executeOutsideRam(M68kState& s, std::uint32_t a)
{
    std::uint32_t romFirst = 0;
    const std::uint8_t* rom = s.bus->romAt(a, longestInstruction, romFirst);
    const std::uint16_t opcode = rom ? load16(rom + (a - romFirst)) : s.bus->readWord(a, s.cycles);
    s.instructionPc = s.pc;
    s.ir = opcode;
    s.pc += 2;
    if (rom) {
        s.code = rom;
        s.codeBase = romFirst;
    } else {
        for (std::uint32_t i = 0; i < 4; ++i)
            store16(s.codeWords + 2 * i, s.bus->readWord((a + 2 + 2 * i) & addressMask, s.cycles));
        s.code = s.codeWords;
        s.codeBase = a + 2;
    }
    struct BackToRam {
        M68kState& s;
        ~BackToRam()
        {
            s.code = s.ram;
            s.codeBase = 0;
        }
    } backToRam{s};
    s.handlers[opcode](s, opcode, 1);
}

// The inner loop: fetch, dispatch a chain of instructions, repeat while the
// budget lasts and nothing needs the run loop's attention. The run loop enters
// it with time left in the budget; it tests the instruction budget only when
// one is given (Counted) and the return address only for a subroutine call
// (WatchReturn).
template <bool WatchReturn, bool Counted>
[[gnu::noinline]] std::uint64_t executeInstructions(M68kState& s, std::uint64_t executed, std::uint64_t limit)
{
    s.handlers = handlerTable().data();
    // RAM stays attached while the loop runs: no handler changes it.
    const std::uint8_t* const ram = s.ram;
    const std::uint32_t ramSize = s.ramSize;
    do {
        if constexpr (WatchReturn)
            if (s.pc == M68k::returnAddress)
                break;
        std::uint32_t chain = chainLength;
        if constexpr (Counted) {
            if (executed == limit)
                break;
            if (limit - executed < chain)
                chain = std::uint32_t(limit - executed);
        }
        const std::uint32_t pc = s.pc;
        const std::uint32_t a = pc & addressMask;
        const bool inRam = a + longestInstruction <= ramSize;
        if (!inRam)
            chain = 1;
        try {
            if (inRam) [[likely]] {
                const std::uint16_t opcode = load16(ram + a);
                s.instructionPc = pc;
                s.ir = opcode;
                s.pc = pc + 2;
                s.handlers[opcode](s, opcode, chain);
            } else {
                executeOutsideRam(s, a);
            }
            executed += chain - s.chainLeft;
        } catch (const AddressFault& fault) {
            executed += chain - s.chainLeft + 1;
            takeAddressError(s, fault);
        }
    } while (s.cycles < s.cycleLimit);
    return executed;
}

}  // namespace

M68kRun M68k::execute(std::uint64_t cycleBudget, std::uint64_t instructionBudget, bool watchReturn)
{
    s_.ram = bus_.ram();
    s_.ramSize = bus_.ramSize();
    s_.code = s_.ram;
    s_.codeBase = 0;
    const std::uint64_t start = s_.cycles;
    const std::uint64_t end = cycleBudget >= noLimit - start ? noLimit : start + cycleBudget;
    std::uint64_t executed = 0;
    M68kExit exit;
    for (;;) {
        if (watchReturn && s_.pc == returnAddress && !s_.halted) {
            exit = M68kExit::returned;
            break;
        }
        if (s_.cycles >= end || executed >= instructionBudget) {
            exit = M68kExit::budget;
            break;
        }
        if (s_.halted || s_.stopped) {
            // Exceptions that end the wait come first.
            bool wakes = !s_.halted && s_.waitEndingExceptionDue();
            if (!wakes) {
                exit = s_.halted ? M68kExit::halted : M68kExit::stopped;
                // A processor that was already waiting when the call began lets the
                // budget's time pass; one that stops during the call returns at once.
                if (s_.cycles == start && executed == 0 && end != noLimit)
                    s_.cycles = end;
                break;
            }
        }
        try {
            if (s_.tracePending) {
                takeTrace(s_);
                continue;
            }
            if (s_.nmiPending || s_.ipl > s_.mask) {
                takeInterrupt(s_);
                // The handler's first instructions follow at once unless the
                // loop has more to look at: an interrupt of a higher level, the
                // budget, the return address. (The exception left the
                // processor running, in supervisor mode without trace, at an
                // even address.)
                if (s_.nmiPending || s_.ipl > s_.mask || s_.cycles >= end || executed >= instructionBudget ||
                    (watchReturn && s_.pc == returnAddress))
                    continue;
            } else if (s_.pc & 1) {  // only the host can leave an odd PC: the fetch faults
                s_.instructionPc = s_.pc;
                raiseAddressError(s_, s_.pc, false, true, s_.pc);
            }
        } catch (const AddressFault& fault) {
            takeAddressError(s_, fault);
            continue;
        }
        s_.cycleLimit = end;
        std::uint64_t limit = instructionBudget;
        if (s_.trace) {  // one instruction at a time, each followed by its trace exception
            s_.tracePending = true;
            limit = executed + 1;
        }
        const bool counted = limit != noLimit;
        if (watchReturn)
            executed = counted ? executeInstructions<true, true>(s_, executed, limit)
                               : executeInstructions<true, false>(s_, executed, limit);
        else
            executed = counted ? executeInstructions<false, true>(s_, executed, limit)
                               : executeInstructions<false, false>(s_, executed, limit);
        if (s_.trace && executed < limit)
            s_.tracePending = false;  // nothing was executed
    }
    s_.cycleLimit = 0;
    return M68kRun{exit, s_.cycles - start, executed};
}

M68kRun M68k::run(std::uint64_t cycleBudget, std::uint64_t instructionBudget)
{
    // Waiting on STOP with nothing to end the wait, the budget's time passes:
    // the run loop's answer without the run loop (a machine whose program
    // idles between interrupts asks this at most of its slices).
    const bool waiting = s_.stopped && !s_.halted && !s_.waitEndingExceptionDue();
    if (waiting && cycleBudget != 0 && instructionBudget != 0 && cycleBudget < noLimit - s_.cycles) {
        s_.cycles += cycleBudget;
        return M68kRun{M68kExit::stopped, cycleBudget, 0};
    }
    return execute(cycleBudget, instructionBudget, false);
}

M68kRun M68k::callSubroutine(std::uint32_t address, std::uint64_t cycleBudget)
{
    if (s_.halted)
        return execute(cycleBudget, noLimit, true);
    s_.stopped = false;
    s_.ram = bus_.ram();
    s_.ramSize = bus_.ramSize();
    std::uint32_t sp = s_.reg[15] - 4;
    busWriteWord(s_, sp & addressMask & ~1u, std::uint16_t(returnAddress >> 16), s_.cycles);
    busWriteWord(s_, (sp + 2) & addressMask & ~1u, std::uint16_t(returnAddress), s_.cycles);
    s_.reg[15] = sp;
    s_.pc = address;
    return execute(cycleBudget, noLimit, true);
}

}  // namespace sc68
