// Program flow: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTR.
#include "cpu/m68k_alu.h"
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

// A jump refills the prefetch queue at the target: two fetches, 8 cycles. A
// fault on the first of them mostly reports the PC of the jump's second word.
inline std::uint32_t afterOpcode(const M68kState& s) { return s.instructionPc + 2; }

// Bcc, BRA (condition 0) and BSR (condition 1). An 8-bit displacement of 0
// means a 16-bit displacement follows, already in the prefetch queue.
template <int C, bool Word>
void branch(M68kState& s, std::uint32_t op)
{
    const std::uint32_t base = s.pc;
    const std::uint32_t displacement = Word ? signExtend<2>(queuedWord(s)) : signExtend<1>(op);
    const std::uint32_t target = base + displacement;
    if constexpr (C == 1) {  // BSR: the return address is stacked before the jump
        s.cycles += 2;
        push32(s, s.pc, stackSpot);
        jumpTo(s, target, target);
        s.cycles += 8;
    } else if (condition<C>(s)) {
        s.cycles += 2;
        jumpTo(s, target, afterOpcode(s));
        s.cycles += 8;
    } else {
        s.cycles += Word ? 12 : 8;
    }
}

// DBcc Dn,label: unless the condition holds, decrement Dn's low word and branch
// while it has not gone past zero.
template <int C>
void decrementAndBranch(M68kState& s, std::uint32_t op)
{
    const std::uint32_t base = s.pc;
    const std::uint32_t target = base + signExtend<2>(queuedWord(s));
    if (condition<C>(s)) {
        s.cycles += 12;
        return;
    }
    // The count is written back after the first fetch at the target.
    std::uint32_t& d = s.reg[op & 7];
    const std::uint32_t count = (d - 1) & 0xFFFF;
    if (count != 0xFFFF) {
        s.cycles += 2;
        jumpTo(s, target, s.instructionPc + 4);
        d = merge<2>(d, count);
        s.cycles += 8;
    } else {
        d = merge<2>(d, count);
        s.cycles += 14;
    }
}

// DBRA (DBF: the condition never holds) as the table holds it: a loop of one
// instruction goes on in continueLoopOfOne.
[[gnu::flatten]] void decrementAndBranchAlways(M68kState& s, std::uint32_t op, std::uint32_t left)
{
    s.chainLeft = left;
    decrementAndBranch<1>(s, op);
    if (s.pc + 2 == s.instructionPc)
        return continueLoopOfOne(s, left, op);
    return continueChain(s, left);
}

// Scc: all ones or all zeros; in memory after a read, like CLR.
template <int C, int M>
void setCondition(M68kState& s, std::uint32_t op)
{
    const std::uint32_t v = condition<C>(s) ? 0xFF : 0;
    if constexpr (M == eaDn) {
        s.reg[op & 7] = merge<1>(s.reg[op & 7], v);
        s.cycles += v ? 6 : 4;
    } else {
        modifyEa<M, 1>(s, op & 7, [&](std::uint32_t) { return v; });
    }
}

// The target of JMP and JSR. Their extension words are already in the prefetch
// queue; the internal cycles before the first fetch at the target depend on
// the mode.
template <int M>
std::uint32_t jumpTarget(M68kState& s, unsigned r)
{
    if constexpr (M == eaInd) {
        return s.reg[8 + r];
    } else if constexpr (M == eaDisp) {
        s.cycles += 2;
        return s.reg[8 + r] + signExtend<2>(queuedWord(s));
    } else if constexpr (M == eaIndex) {
        s.cycles += 6;
        return indexed(s, s.reg[8 + r], queuedWord(s));
    } else if constexpr (M == eaAbsW) {
        s.cycles += 2;
        return signExtend<2>(queuedWord(s));
    } else if constexpr (M == eaAbsL) {
        s.cycles += 4;
        const std::uint32_t high = queuedWord(s);
        return high << 16 | queuedWord(s);
    } else if constexpr (M == eaPcDisp) {
        s.cycles += 2;
        const std::uint32_t base = s.pc;
        return base + signExtend<2>(queuedWord(s));
    } else {
        s.cycles += 6;
        const std::uint32_t base = s.pc;
        return indexed(s, base, queuedWord(s));
    }
}

template <int M>
void jump(M68kState& s, std::uint32_t op)
{
    jumpTo(s, jumpTarget<M>(s, op & 7), afterOpcode(s));
    s.cycles += 8;
}

template <int M>
void jumpSubroutine(M68kState& s, std::uint32_t op)
{
    const std::uint32_t target = jumpTarget<M>(s, op & 7);
    const std::uint32_t returnPc = s.pc;
    jumpTo(s, target, returnPc);
    push32(s, returnPc, stackSpot);
    s.cycles += 8;
}

void returnFromSubroutine(M68kState& s, std::uint32_t)
{
    jumpTo(s, pop32(s), afterOpcode(s));
    s.cycles += 8;
}

void returnAndRestore(M68kState& s, std::uint32_t)
{
    const std::uint32_t ccr = pop16(s);
    const std::uint32_t target = pop32(s);
    writeCcr(s, std::uint16_t(ccr));
    jumpTo(s, target, afterOpcode(s));
    s.cycles += 8;
}

template <int C>
void installCondition(HandlerTable& t)
{
    for (std::uint32_t d = 1; d < 256; ++d)
        t[0x6000 | C << 8 | d] = chained<&branch<C, false>>;
    t[0x6000 | C << 8] = chained<&branch<C, true>>;
    for (std::uint32_t r = 0; r < 8; ++r)
        t[0x50C8 | C << 8 | r] = C == 1 ? &decrementAndBranchAlways : chained<&decrementAndBranch<C>>;
    installEa<eaDataAlterable>(t, 0x50C0 | C << 8,
                               [](auto m) -> Handler { return chained<&setCondition<C, modeOf<decltype(m)>>>; });
}

template <int... C>
void installConditions(HandlerTable& t, std::integer_sequence<int, C...>)
{
    (installCondition<C>(t), ...);
}

}  // namespace

void installFlow(HandlerTable& t)
{
    installConditions(t, std::make_integer_sequence<int, 16>{});
    installEa<eaControl>(t, 0x4EC0, [](auto m) -> Handler { return chained<&jump<modeOf<decltype(m)>>>; });
    installEa<eaControl>(t, 0x4E80, [](auto m) -> Handler { return chained<&jumpSubroutine<modeOf<decltype(m)>>>; });
    t[0x4E75] = chained<&returnFromSubroutine>;
    t[0x4E77] = chained<&returnAndRestore>;
}

}  // namespace sc68::m68k
