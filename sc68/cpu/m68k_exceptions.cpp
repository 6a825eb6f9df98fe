// Status register, exception processing and the address-error frame.
#include "cpu/m68k_alu.h"

namespace sc68::m68k {

// The flags are stored unpacked (see M68kState). N moves from SR bit 3 to bit 31, and Z is stored
// inverted. For example, value 0x04 gives flagZ 0, which reads back as Z set.
void writeCcr(M68kState& s, std::uint16_t value)
{
    s.flagX = (value >> 4) & 1;
    s.flagN = std::uint32_t(value & 8) << 28;
    s.flagZ = ~value >> 2 & 1;
    s.flagV = (value >> 1) & 1;
    s.flagC = value & 1;
}

void writeSr(M68kState& s, std::uint16_t value)
{
    writeCcr(s, value);
    bool supervisor = (value & 0x2000) != 0;
    // The stack pointers swap only when S actually changes, so a repeated write of the same mode
    // leaves A7 and otherSp where they are.
    if (supervisor != s.supervisor) {
        std::uint32_t sp = s.reg[15];
        s.reg[15] = s.otherSp;
        s.otherSp = sp;
        s.supervisor = supervisor;
    }
    s.trace = (value & 0x8000) != 0;
    s.mask = (value >> 8) & 7;
    // Called last, after the mask and trace are written, so that a newly unmasked interrupt or
    // trace ends the inner loop.
    s.requestAttention();
}

namespace {

// Supervisor mode with trace off, as every exception starts; returns the SR
// to stack.
std::uint16_t enterSupervisor(M68kState& s)
{
    std::uint16_t sr = readSr(s);
    if (!s.supervisor) {
        std::uint32_t sp = s.reg[15];
        s.reg[15] = s.otherSp;
        s.otherSp = sp;
        s.supervisor = true;
    }
    s.trace = false;
    return sr;
}

void reportFault(M68kState& s, M68kFault fault, std::uint32_t pc, std::uint32_t address = 0)
{
    if (s.faultHook)
        s.faultHook(s.faultContext, fault, pc, address);
}

}  // namespace

void exception(M68kState& s, unsigned vector, std::uint32_t returnPc)
{
    std::uint16_t sr = enterSupervisor(s);
    std::uint64_t start = s.cycles;
    // The frame is 6 bytes: the SR word at frame and the PC long at frame+2. This is the layout
    // push32 followed by push16 produce.
    const std::uint32_t frame = s.reg[15] - 6;
    // inRam<2> checks that the frame address is even; the second test checks that all 6 bytes fit.
    // Otherwise the pushes go through the bus and may throw an address error.
    if (inRam<2>(s, frame) && (frame & addressMask) + 6 <= s.ramSize) [[likely]] {
        // The frame wholly in RAM: written as the pushes would write it.
        store16(s.ram + (frame & addressMask), sr);
        store32(s.ram + (frame & addressMask) + 2, returnPc);
        s.reg[15] = frame;
    } else {
        push32(s, returnPc);
        push16(s, sr);
    }
    // Vector n's handler address is read from n*4; vector 4, for example, reads address 16.
    std::uint32_t target = readMemory<4>(s, vector * 4, stackSpot);
    // This drops the cycles of the pushes and the vector read.
    s.cycles = start;  // the caller charges the whole sequence
    jumpTo(s, target, target);
}

void illegalInstruction(M68kState& s, std::uint32_t)
{
    reportFault(s, M68kFault::illegalInstruction, s.instructionPc);
    s.tracePending = false;
    // The stacked PC is the faulting instruction's own address, not the next one.
    exception(s, vecIllegal, s.instructionPc);
    // This is charged after exception, which restores the counter.
    s.cycles += 34;
}

void privilegeViolation(M68kState& s)
{
    reportFault(s, M68kFault::privilegeViolation, s.instructionPc);
    s.tracePending = false;
    exception(s, vecPrivilege, s.instructionPc);
    s.cycles += 34;
}

void lineA(M68kState& s, std::uint32_t)
{
    reportFault(s, M68kFault::lineA, s.instructionPc);
    s.tracePending = false;
    exception(s, vecLineA, s.instructionPc);
    s.cycles += 34;
}

void lineF(M68kState& s, std::uint32_t)
{
    reportFault(s, M68kFault::lineF, s.instructionPc);
    s.tracePending = false;
    exception(s, vecLineF, s.instructionPc);
    s.cycles += 34;
}

void raiseAddressError(M68kState& s, std::uint32_t address, bool write, bool program, std::uint32_t pc, bool irNext)
{
    AddressFault f;
    f.address = address;
    f.pc = pc;
    f.ir = s.ir;
    // The word before the pushed PC is read uncharged and word-aligned, replacing the opcode.
    if (irNext)
        f.ir = busWord(s, (f.pc - 2) & addressMask & ~1u, s.cycles);
    // For example, a user-mode data read gives 0x11 and a supervisor program read gives 0x16.
    f.access = std::uint8_t((write ? 0 : 0x10) | (s.supervisor ? 4 : 0) | (program ? 2 : 1));
    // The run loop catches this and passes it to takeAddressError.
    throw f;
}

void takeAddressError(M68kState& s, const AddressFault& f)
{
    reportFault(s, M68kFault::addressError, s.instructionPc, f.address);
    s.tracePending = false;
    s.stopped = false;
    std::uint16_t sr = enterSupervisor(s);
    // All seven frame writes below see this same cycle.
    s.cycles += 58;
    std::uint32_t sp = s.reg[15] - 14;
    if (sp & 1) {  // the frame itself would fault: double fault
        reportFault(s, M68kFault::doubleFault, s.instructionPc, sp);
        s.halted = true;
        s.requestAttention();
        return;
    }
    s.reg[15] = sp;
    // The word order matches the 14 bytes from sp upward. The first word keeps the top 11 bits of
    // ir and puts the access code in the low 5.
    const std::uint16_t frame[7] = {std::uint16_t((f.ir & 0xFFE0) | f.access),
                                    std::uint16_t(f.address >> 16),
                                    std::uint16_t(f.address),
                                    f.ir,
                                    sr,
                                    std::uint16_t(f.pc >> 16),
                                    std::uint16_t(f.pc)};
    for (int i = 0; i < 7; ++i)
        busWriteWord(s, (sp + 2 * i) & addressMask, frame[i], s.cycles);
    // The vector is read as two uncharged word accesses at 12 and 14, so an odd vector cannot
    // raise a nested fault.
    std::uint32_t target = std::uint32_t(busWord(s, vecAddressError * 4, s.cycles)) << 16 |
                           busWord(s, vecAddressError * 4 + 2, s.cycles);
    if (target & 1) {  // the handler's first fetch would fault again
        reportFault(s, M68kFault::doubleFault, s.instructionPc, target);
        s.halted = true;
        s.requestAttention();
        return;
    }
    s.pc = target;
}

void takeInterrupt(M68kState& s)
{
    // When the lines are not above the mask, only a pending NMI can have brought us here, so level
    // 7 is taken.
    int level = s.ipl > s.mask ? s.ipl : 7;
    if (level == 7)
        s.nmiPending = false;
    int vector = s.acknowledgeHook ? s.acknowledgeHook(s.acknowledgeContext, level) : -1;
    // An out-of-range or missing vector falls back to the autovector; level 4, for example, uses
    // vector 28.
    if (vector < 0 || vector > 255)
        vector = vecAutovector + level;
    s.stopped = false;
    s.tracePending = false;
    exception(s, unsigned(vector), s.pc);
    // The mask is raised only after exception has stacked the SR, so the frame holds the old mask.
    s.mask = std::uint8_t(level);
    s.cycles += 44;
}

void takeTrace(M68kState& s)
{
    s.tracePending = false;
    s.stopped = false;
    // The stacked PC is s.pc, the next instruction, so that tracing resumes after it.
    exception(s, vecTrace, s.pc);
    s.cycles += 34;
}

}  // namespace sc68::m68k
