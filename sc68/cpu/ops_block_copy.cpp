// The loop 68000 programs copy memory with, run as one piece:
//
//     loop: move.<size> (Ay)+,(Ax)+
//           dbra        Dn,loop
//
// DBRA's handler comes here when it has just branched back to such a MOVE.
// Each pass is what the two handlers would do, in the same order: the MOVE's
// read and write with its flags, register steps and 12 (byte, word) or 20
// (long) cycles, then the DBRA's count with its 10 cycles taken, 14 on the way
// out; and after each instruction the chain's own test (instructions left,
// cycle limit). Only the dispatch between the two is saved. A pass whose
// operands are not both even and in RAM, or whose write would reach the loop's
// own code, is left to the MOVE's handler, as is everything after it.
#include <algorithm>
#include <cstring>

#include "cpu/m68k_alu.h"
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

// Cycles of DBRA (MC68000 User's Manual, DBcc timing): 10 when it branches,
// 14 when the count runs out.
constexpr std::uint64_t dbraTaken = 10;
constexpr std::uint64_t dbraExpired = 14;
// The loop's code: the MOVE's opcode and the DBRA's two words.
constexpr std::uint32_t loopBytes = 6;

// How a run of the loop ends.
enum class LoopEnd {
    afterDbra,    // the chain's test failed after the DBRA
    moveAlone,    // a MOVE this loop does not make: its handler makes it
    afterMove,    // the chain's test failed after the MOVE
    countExpired  // the DBRA fell through
};

// How many passes, each a MOVE and a DBRA that branches back, can run from
// here without a test failing: the chain's two tests (instructions left, the
// cycle limit), the count, and both operands even, in RAM (without wrapping
// at 16 MiB) and, for the write, clear of the loop's code at `code`.
template <int S>
std::uint32_t safePasses(std::uint32_t from, std::uint32_t to, std::uint32_t stepFrom, std::uint32_t stepTo,
                         std::uint32_t count, std::uint32_t left, std::uint64_t cycles, std::uint64_t cycleLimit,
                         std::uint32_t ramSize, std::uint32_t code)
{
    constexpr std::uint64_t moveCycles = S == 4 ? 20 : 12;
    if ((S != 1 && ((from | to) & 1)) || cycles + moveCycles >= cycleLimit)
        return 0;
    const std::uint32_t f = from & addressMask, t = to & addressMask;
    if (f + S > ramSize || t + S > ramSize || (t < code + loopBytes && t + S > code))
        return 0;
    std::uint64_t n = count & 0xFFFF;                // branches left
    n = std::min<std::uint64_t>(n, (left - 1) / 2);  // instructions
    n = std::min<std::uint64_t>(n, (cycleLimit - cycles - moveCycles - 1) / (moveCycles + dbraTaken) + 1);
    n = std::min<std::uint64_t>(n, (ramSize - S - f) / stepFrom + 1);
    n = std::min<std::uint64_t>(n, (ramSize - S - t) / stepTo + 1);
    if (t < code)
        n = std::min<std::uint64_t>(n, (code - S - t) / stepTo + 1);
    return std::uint32_t(n);
}

// Registers, count and cycle counter are kept in locals while the loop runs
// (a byte written to RAM could otherwise be any of them, for the compiler)
// and written back when it ends; the flags are the last MOVE's.
template <int S>
void copyLoop(M68kState& s, std::uint32_t left, std::uint32_t moveOp, std::uint32_t dbraOp)
{
    constexpr std::uint64_t moveCycles = S == 4 ? 20 : 12;  // read, write, prefetch: 4 a word
    const std::uint32_t movePc = s.pc;
    const std::uint32_t dbraPc = movePc + 2;
    const std::uint32_t code = movePc & addressMask;
    const unsigned src = moveOp & 7, dst = (moveOp >> 9) & 7, counter = dbraOp & 7;
    std::uint8_t* const ram = s.ram;
    const std::uint32_t ramSize = s.ramSize;
    const std::uint64_t cycleLimit = s.cycleLimit;
    std::uint32_t from = s.reg[8 + src], to = s.reg[8 + dst], count = s.reg[counter];
    std::uint64_t cycles = s.cycles;
    std::uint32_t v = 0;
    bool moved = false;
    // First the passes that no test can stop (safePasses), as plain copies.
    const std::uint32_t stepFrom = addressStep<S>(src), stepTo = addressStep<S>(dst);
    const std::uint32_t passes = safePasses<S>(from, to, stepFrom, stepTo, count, left, cycles, cycleLimit, ramSize,
                                               code);
    if (passes != 0) {
        std::uint32_t f = from & addressMask, t = to & addressMask;
        for (std::uint32_t i = 0; i < passes; ++i, f += stepFrom, t += stepTo)
            std::memmove(ram + t, ram + f, S);  // one MOVE: read, then write
        const std::uint8_t* last = ram + t - stepTo;
        v = S == 1 ? *last : S == 2 ? load16(last) : load32(last);
        moved = true;
        from += passes * stepFrom;
        to += passes * stepTo;
        count = merge<2>(count, count - passes);
        left -= 2 * passes;
        cycles += passes * (moveCycles + dbraTaken);
    }
    LoopEnd end;
    for (;;) {
        if (--left == 0 || cycles >= cycleLimit) {
            end = LoopEnd::afterDbra;
            break;
        }
        const std::uint32_t f = from & addressMask, t = to & addressMask;
        if ((S != 1 && ((from | to) & 1)) || f + S > ramSize || t + S > ramSize ||
            (t < code + loopBytes && t + S > code)) {
            end = LoopEnd::moveAlone;
            break;
        }
        if constexpr (S == 1) {
            v = ram[f];
            ram[t] = std::uint8_t(v);
        } else if constexpr (S == 2) {
            v = load16(ram + f);
            store16(ram + t, std::uint16_t(v));
        } else {
            v = load32(ram + f);
            store32(ram + t, v);
        }
        moved = true;
        from += addressStep<S>(src);
        to += addressStep<S>(dst);
        cycles += moveCycles;
        if (--left == 0 || cycles >= cycleLimit) {
            end = LoopEnd::afterMove;
            break;
        }
        const std::uint32_t n = (count - 1) & 0xFFFF;
        count = merge<2>(count, n);
        if (n == 0xFFFF) {
            cycles += dbraExpired;
            end = LoopEnd::countExpired;
            break;
        }
        cycles += dbraTaken;
    }
    s.reg[8 + src] = from;
    s.reg[8 + dst] = to;
    s.reg[counter] = count;
    s.cycles = cycles;
    if (moved)
        setLogicFlags<S>(s, v);
    // Where each instruction of the chain would have left the program counter
    // and the instruction registers.
    const bool atMove = end == LoopEnd::moveAlone || end == LoopEnd::afterMove;
    s.instructionPc = atMove ? movePc : dbraPc;
    s.ir = std::uint16_t(atMove ? moveOp : dbraOp);
    s.pc = atMove ? dbraPc : end == LoopEnd::countExpired ? dbraPc + 4 : movePc;
    switch (end) {
    case LoopEnd::moveAlone: return s.handlers[moveOp](s, moveOp, left);
    case LoopEnd::countExpired: return continueChain(s, left);
    default: s.chainLeft = left; return;
    }
}

}  // namespace

void continueLoopOfOne(M68kState& s, std::uint32_t left, std::uint32_t dbraOp)
{
    const std::uint32_t a = s.pc & addressMask;
    // The whole loop in RAM, the DBRA too, as the chain wants it.
    if (a + 2 + longestInstruction <= s.ramSize) {
        const std::uint32_t op = load16(s.ram + a);
        // MOVE (Ay)+,(Ax)+ of any size, two different registers.
        if ((op & 0xC1F8) == 0x00D8 && (op & 0x3000) != 0 && (op & 7) != ((op >> 9) & 7)) {
            switch (op >> 12) {
            case 1: return copyLoop<1>(s, left, op, dbraOp);
            case 3: return copyLoop<2>(s, left, op, dbraOp);
            default: return copyLoop<4>(s, left, op, dbraOp);
            }
        }
    }
    return continueChain(s, left);
}

}  // namespace sc68::m68k
