// The dispatch table's parts: one handler per opcode, and the helpers with
// which each group of instructions installs its handlers, specialised by
// operand size and addressing mode. Internal to the processor.
#pragma once
#include <array>
#include <cstdint>
#include <utility>

#include "cpu/m68k_exec.h"

namespace sc68::m68k {

// What an instruction does, given its first word.
using Operation = void (*)(M68kState& s, std::uint32_t opcode);
// What the table holds: an instruction, then the dispatch of up to left - 1
// more (see chained).
using Handler = void (*)(M68kState& s, std::uint32_t opcode, std::uint32_t left);
using HandlerTable = std::array<Handler, 65536>;

// The longest instruction: an opcode and four extension words.
constexpr std::uint32_t longestInstruction = 10;

// After an instruction: the next one, from the same place rather than from
// the run loop, so that the host predicts each handler's successor on its own.
// The chain goes on while `left` lasts, the cycle limit is not reached, and
// the next instruction lies wholly in RAM; otherwise it hands back to the run
// loop with s.chainLeft telling how many of its instructions were not run. The
// next handler is a tail call; were it not, `left` would still bound the
// stack.
[[gnu::always_inline]] inline void continueChain(M68kState& s, std::uint32_t left)
{
    if (--left != 0 && s.cycles < s.cycleLimit) {
        const std::uint32_t pc = s.pc;
        const std::uint32_t a = pc & addressMask;
        if (a + longestInstruction <= s.ramSize) [[likely]] {
            const std::uint16_t next = load16(s.ram + a);
            s.instructionPc = pc;
            s.ir = next;
            s.pc = pc + 2;
            return s.handlers[next](s, next, left);
        }
    }
    s.chainLeft = left;
}

// Instruction Op, then the next one (continueChain). A fault thrown from Op
// finds s.chainLeft counting Op's own instruction. Op and what it calls in
// its own file are inlined (flatten): a call left on the path would make the
// handler save registers.
template <Operation Op>
[[gnu::flatten]] void chained(M68kState& s, std::uint32_t opcode, std::uint32_t left)
{
    s.chainLeft = left;
    Op(s, opcode);
    return continueChain(s, left);
}

// After a DBRA that branched back to the word before it, a loop of one
// instruction: a block copy runs there as one piece (ops_block_copy.cpp),
// anything else goes on as continueChain.
void continueLoopOfOne(M68kState& s, std::uint32_t left, std::uint32_t dbraOp);

// Calls f(field, mode) for every 6-bit effective-address field whose mode is
// in the set.
template <typename F>
void forEachEa(unsigned modes, F f)
{
    for (unsigned field = 0; field < 64; ++field) {
        int m = eaModeOf(field);
        if (m != eaInvalid && (modes >> m & 1))
            f(field, m);
    }
}

// The handler for mode M if M is in Modes: make(std::integral_constant<int, M>).
template <unsigned Modes, int M, typename Make>
constexpr Handler handlerForMode(Make make)
{
    if constexpr ((Modes >> M) & 1)
        return make(std::integral_constant<int, M>{});
    else
        return nullptr;
}
template <unsigned Modes, typename Make, int... M>
constexpr std::array<Handler, eaModeCount> handlersByMode(Make make, std::integer_sequence<int, M...>)
{
    return {handlerForMode<Modes, M>(make)...};
}

// Install a handler per mode at base | field for every field whose mode is in
// Modes, and for each of the eight registers in bits 11-9 when `perRegister`.
// Handlers are instantiated for the modes of the set only.
template <unsigned Modes, typename Make>
void installEa(HandlerTable& t, std::uint32_t base, Make make, bool perRegister = false)
{
    const auto handlers = handlersByMode<Modes>(make, std::make_integer_sequence<int, eaModeCount>{});
    for (std::uint32_t r = 0; r < (perRegister ? 8u : 1u); ++r)
        forEachEa(Modes, [&](unsigned field, int m) { t[base | r << 9 | field] = handlers[m]; });
}

// The mode of a handler template argument made by installEa.
template <typename M>
constexpr int modeOf = M::value;

// Each group of instructions fills in its opcodes.
void installMove(HandlerTable& t);
void installArithmetic(HandlerTable& t);
void installLogic(HandlerTable& t);
void installShifts(HandlerTable& t);
void installBits(HandlerTable& t);
void installBcd(HandlerTable& t);
void installMultiplyDivide(HandlerTable& t);
void installFlow(HandlerTable& t);
void installSystem(HandlerTable& t);
void installMultiple(HandlerTable& t);

const HandlerTable& handlerTable();

}  // namespace sc68::m68k
