// The two-operand ALU operations shared by the register, memory and immediate
// forms of ADD, SUB, CMP, AND, OR and EOR, and the handler shapes built on them.
#pragma once
#include "cpu/m68k_exec.h"

namespace sc68::m68k {

struct AddOp {
    static constexpr bool writes = true;
    template <int S>
    static uint32_t apply(M68kState& s, uint32_t src, uint32_t dst)
    {
        return addWithFlags<S>(s, src, dst);
    }
};
struct SubOp {
    static constexpr bool writes = true;
    template <int S>
    static uint32_t apply(M68kState& s, uint32_t src, uint32_t dst)
    {
        return subtractWithFlags<S>(s, src, dst);
    }
};
struct CmpOp {
    static constexpr bool writes = false;
    template <int S>
    static uint32_t apply(M68kState& s, uint32_t src, uint32_t dst)
    {
        return compareWithFlags<S>(s, src, dst);
    }
};
struct AndOp {
    static constexpr bool writes = true;
    template <int S>
    static uint32_t apply(M68kState& s, uint32_t src, uint32_t dst)
    {
        setLogicFlags<S>(s, src & dst);
        return src & dst;
    }
};
struct OrOp {
    static constexpr bool writes = true;
    template <int S>
    static uint32_t apply(M68kState& s, uint32_t src, uint32_t dst)
    {
        setLogicFlags<S>(s, src | dst);
        return src | dst;
    }
};
struct EorOp {
    static constexpr bool writes = true;
    template <int S>
    static uint32_t apply(M68kState& s, uint32_t src, uint32_t dst)
    {
        setLogicFlags<S>(s, src ^ dst);
        return src ^ dst;
    }
};

// <op> <ea>,Dn. Long operations take 2 more internal cycles, 4 when the source
// is a register or immediate (CMP: always 2).
template <typename Op, int S, int M>
void opToRegister(M68kState& s, uint32_t op)
{
    const unsigned r = (op >> 9) & 7;
    const uint32_t src = readEa<M, S>(s, op & 7);
    const uint32_t result = Op::template apply<S>(s, src, s.reg[r] & sizeMask<S>);
    if constexpr (Op::writes)
        s.reg[r] = merge<S>(s.reg[r], result);
    s.cycles += 4;
    if constexpr (S == 4)
        s.cycles += (Op::writes && (M == eaDn || M == eaAn || M == eaImm)) ? 4 : 2;
}

// <op> Dn,<ea>: read, prefetch, write.
template <typename Op, int S, int M>
void opToMemory(M68kState& s, uint32_t op)
{
    const uint32_t src = s.reg[(op >> 9) & 7] & sizeMask<S>;
    modifyEa<M, S>(s, op & 7, [&](uint32_t dst) { return Op::template apply<S>(s, src, dst); });
    if constexpr (M == eaDn && S == 4)
        s.cycles += 4;
}

// <op>I #imm,<ea>.
template <typename Op, int S, int M>
void opImmediate(M68kState& s, uint32_t op)
{
    const uint32_t imm = S == 4 ? fetchLong(s) : fetchWord(s) & sizeMask<S>;
    const unsigned r = op & 7;
    if constexpr (M == eaDn) {
        const uint32_t result = Op::template apply<S>(s, imm, s.reg[r] & sizeMask<S>);
        if constexpr (Op::writes)
            s.reg[r] = merge<S>(s.reg[r], result);
        s.cycles += 4;
        if constexpr (S == 4)
            s.cycles += Op::writes ? 4 : 2;
    } else {
        constexpr Spot spot{int8_t(readSpot<M, S>.pcOffset + (S == 4 ? 4 : 2))};
        if constexpr (Op::writes) {
            modifyEa<M, S>(
                s, r, [&](uint32_t dst) { return Op::template apply<S>(s, imm, dst); }, spot);
        } else {
            const uint32_t dst = readEa<M, S>(s, r, spot);
            Op::template apply<S>(s, imm, dst);
            s.cycles += 4;
        }
    }
}

}  // namespace sc68::m68k
