// The condition codes: how results set X N Z V C and how the sixteen
// conditions read them; then the two-operand ALU operations shared by the
// register, memory and immediate forms of ADD, SUB, CMP, AND, OR and EOR, and
// the handler shapes built on them.
#pragma once
#include <cstdint>

#include "cpu/m68k_decode.h"
#include "cpu/m68k_exec.h"

namespace sc68::m68k {

// ---------------------------------------------------------------- condition codes

template <int S>
inline void setNZ(M68kState& s, std::uint32_t result)
{
    s.flagN = s.flagZ = signExtend<S>(result & sizeMask<S>);
}

template <int S>
inline void setLogicFlags(M68kState& s, std::uint32_t result)
{
    setNZ<S>(s, result);
    s.flagV = s.flagC = 0;
}

// dst + src, flags X N Z V C. Operands are already cut to size.
template <int S>
inline std::uint32_t addWithFlags(M68kState& s, std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t r = (dst + src) & sizeMask<S>;
    s.flagC = s.flagX = S == 4 ? (r < dst) : ((dst + src) >> (8 * S)) & 1;
    s.flagV = (((src ^ r) & (dst ^ r)) >> (8 * S - 1)) & 1;
    setNZ<S>(s, r);
    return r;
}

// dst - src, flags N Z V C (compare).
template <int S>
inline std::uint32_t compareWithFlags(M68kState& s, std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t r = (dst - src) & sizeMask<S>;
    s.flagC = src > dst;
    s.flagV = (((src ^ dst) & (r ^ dst)) >> (8 * S - 1)) & 1;
    setNZ<S>(s, r);
    return r;
}

// dst - src, flags X N Z V C.
template <int S>
inline std::uint32_t subtractWithFlags(M68kState& s, std::uint32_t src, std::uint32_t dst)
{
    std::uint32_t r = compareWithFlags<S>(s, src, dst);
    s.flagX = s.flagC;
    return r;
}

// dst + src + X; Z only cleared.
template <int S>
inline std::uint32_t addExtendedWithFlags(M68kState& s, std::uint32_t src, std::uint32_t dst)
{
    std::uint64_t wide = std::uint64_t(dst) + src + s.flagX;
    std::uint32_t r = std::uint32_t(wide) & sizeMask<S>;
    s.flagC = s.flagX = std::uint32_t(wide >> (8 * S)) & 1;
    s.flagV = (((src ^ r) & (dst ^ r)) >> (8 * S - 1)) & 1;
    s.flagN = signExtend<S>(r);
    s.flagZ |= r;
    return r;
}

// dst - src - X; Z only cleared.
template <int S>
inline std::uint32_t subtractExtendedWithFlags(M68kState& s, std::uint32_t src, std::uint32_t dst)
{
    std::uint64_t wide = std::uint64_t(dst) - src - s.flagX;
    std::uint32_t r = std::uint32_t(wide) & sizeMask<S>;
    s.flagC = s.flagX = std::uint32_t(wide >> (8 * S)) & 1;
    s.flagV = (((src ^ dst) & (r ^ dst)) >> (8 * S - 1)) & 1;
    s.flagN = signExtend<S>(r);
    s.flagZ |= r;
    return r;
}

inline bool flagNSet(const M68kState& s) { return s.flagN >> 31; }

// The sixteen conditions of Bcc, DBcc and Scc.
template <int C>
inline bool condition(const M68kState& s)
{
    const bool n = flagNSet(s), z = s.flagZ == 0, v = s.flagV, c = s.flagC;
    if constexpr (C == 0)
        return true;
    else if constexpr (C == 1)
        return false;
    else if constexpr (C == 2)
        return !c && !z;  // HI
    else if constexpr (C == 3)
        return c || z;  // LS
    else if constexpr (C == 4)
        return !c;  // CC
    else if constexpr (C == 5)
        return c;  // CS
    else if constexpr (C == 6)
        return !z;  // NE
    else if constexpr (C == 7)
        return z;  // EQ
    else if constexpr (C == 8)
        return !v;  // VC
    else if constexpr (C == 9)
        return v;  // VS
    else if constexpr (C == 10)
        return !n;  // PL
    else if constexpr (C == 11)
        return n;  // MI
    else if constexpr (C == 12)
        return n == v;  // GE
    else if constexpr (C == 13)
        return n != v;  // LT
    else if constexpr (C == 14)
        return !z && n == v;  // GT
    else
        return z || n != v;  // LE
}

// ---------------------------------------------------------------- ALU operations

struct AddOp {
    static constexpr bool writes = true;
    template <int S>
    static std::uint32_t apply(M68kState& s, std::uint32_t src, std::uint32_t dst)
    {
        return addWithFlags<S>(s, src, dst);
    }
};
struct SubOp {
    static constexpr bool writes = true;
    template <int S>
    static std::uint32_t apply(M68kState& s, std::uint32_t src, std::uint32_t dst)
    {
        return subtractWithFlags<S>(s, src, dst);
    }
};
struct CmpOp {
    static constexpr bool writes = false;
    template <int S>
    static std::uint32_t apply(M68kState& s, std::uint32_t src, std::uint32_t dst)
    {
        return compareWithFlags<S>(s, src, dst);
    }
};
struct AndOp {
    static constexpr bool writes = true;
    template <int S>
    static std::uint32_t apply(M68kState& s, std::uint32_t src, std::uint32_t dst)
    {
        setLogicFlags<S>(s, src & dst);
        return src & dst;
    }
};
struct OrOp {
    static constexpr bool writes = true;
    template <int S>
    static std::uint32_t apply(M68kState& s, std::uint32_t src, std::uint32_t dst)
    {
        setLogicFlags<S>(s, src | dst);
        return src | dst;
    }
};
struct EorOp {
    static constexpr bool writes = true;
    template <int S>
    static std::uint32_t apply(M68kState& s, std::uint32_t src, std::uint32_t dst)
    {
        setLogicFlags<S>(s, src ^ dst);
        return src ^ dst;
    }
};

// <op> <ea>,Dn. Long operations take 2 more internal cycles, 4 when the source
// is a register or immediate (CMP: always 2).
template <typename Op, int S, int M>
void opToRegister(M68kState& s, std::uint32_t op)
{
    const unsigned r = (op >> 9) & 7;
    const std::uint32_t src = readEa<M, S>(s, op & 7);
    const std::uint32_t result = Op::template apply<S>(s, src, s.reg[r] & sizeMask<S>);
    if constexpr (Op::writes)
        s.reg[r] = merge<S>(s.reg[r], result);
    s.cycles += 4;
    if constexpr (S == 4)
        s.cycles += (Op::writes && (M == eaDn || M == eaAn || M == eaImm)) ? 4 : 2;
}

// <op> Dn,<ea>: read, prefetch, write.
template <typename Op, int S, int M>
void opToMemory(M68kState& s, std::uint32_t op)
{
    const std::uint32_t src = s.reg[(op >> 9) & 7] & sizeMask<S>;
    modifyEa<M, S>(s, op & 7, [&](std::uint32_t dst) { return Op::template apply<S>(s, src, dst); });
    if constexpr (M == eaDn && S == 4)
        s.cycles += 4;
}

// The rest of <op> Dn,<ea> when the operand's address `a` is one inRam does not
// allow (odd, outside RAM), through the general accesses.
template <typename Op, int S, int M>
[[gnu::cold, gnu::noinline]] void opToMemoryAt(M68kState& s, std::uint32_t op, std::uint32_t left, std::uint32_t a)
{
    const std::uint32_t src = s.reg[(op >> 9) & 7] & sizeMask<S>;
    const unsigned r = op & 7;
    if constexpr (M == eaPost && S != 4)
        s.reg[8 + r] = a + addressStep<S>(r);
    const std::uint32_t v = Op::template apply<S>(s, src, readMemory<S>(s, a, readSpot<M, S>));
    if constexpr (M == eaPost && S == 4)
        s.reg[8 + r] = a + 4;
    s.cycles += 4;
    writeMemory<S>(s, a, v, readSpot<M, S>);
    return continueChain(s, left);
}

// <op> Dn,<ea> as the dispatch table holds it: an operand in memory that inRam
// allows is read and written here with no call on the way, so the handler
// needs no register saves; any other goes on in opToMemoryAt. Same accesses,
// cycles and flags as opToMemory.
template <typename Op, int S, int M>
void opToMemoryHandler(M68kState& s, std::uint32_t op, std::uint32_t left)
{
    if constexpr (M == eaDn) {
        return chained<&opToMemory<Op, S, M>>(s, op, left);
    } else {
        s.chainLeft = left;
        const unsigned r = op & 7;
        const std::uint32_t a = eaAddress<M, S>(s, r);
        if (!inRam<S>(s, a)) [[unlikely]]
            return opToMemoryAt<Op, S, M>(s, op, left, a);
        const std::uint32_t src = s.reg[(op >> 9) & 7] & sizeMask<S>;
        if constexpr (M == eaPost)
            s.reg[8 + r] = a + addressStep<S>(r);
        const std::uint32_t v = Op::template apply<S>(s, src, readRam<S>(s, a));
        s.cycles += 4;
        writeRam<S>(s, a, v);
        return continueChain(s, left);
    }
}

// <op>I #imm,<ea>.
template <typename Op, int S, int M>
void opImmediate(M68kState& s, std::uint32_t op)
{
    const std::uint32_t imm = S == 4 ? fetchLong(s) : fetchWord(s) & sizeMask<S>;
    const unsigned r = op & 7;
    if constexpr (M == eaDn) {
        const std::uint32_t result = Op::template apply<S>(s, imm, s.reg[r] & sizeMask<S>);
        if constexpr (Op::writes)
            s.reg[r] = merge<S>(s.reg[r], result);
        s.cycles += 4;
        if constexpr (S == 4)
            s.cycles += Op::writes ? 4 : 2;
    } else {
        constexpr Spot spot{std::int8_t(readSpot<M, S>.pcOffset + (S == 4 ? 4 : 2))};
        if constexpr (Op::writes) {
            modifyEa<M, S>(
                s, r, [&](std::uint32_t dst) { return Op::template apply<S>(s, imm, dst); }, spot);
        } else {
            const std::uint32_t dst = readEa<M, S>(s, r, spot);
            Op::template apply<S>(s, imm, dst);
            s.cycles += 4;
        }
    }
}

}  // namespace sc68::m68k
