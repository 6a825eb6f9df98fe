// ADD, SUB, CMP with their address, immediate and quick forms; ADDX, SUBX,
// CMPM; NEG, NEGX, CLR, TST.
#include "cpu/m68k_alu.h"
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

// ADDA, SUBA, CMPA: the source is sign-extended to 32 bits.
enum class AddressOp { add, sub, cmp };

// ADDA, SUBA and CMPA read an operand of size S through mode M, sign-extend it and apply it to the
// whole An named in bits 11-9. ADDA and SUBA set no flags; CMPA compares as a long, so a word
// source of 0x8000 meets An as 0xFFFF8000.
template <AddressOp K, int S, int M>
void opAddress(M68kState& s, std::uint32_t op)
{
    std::uint32_t& a = s.reg[8 + ((op >> 9) & 7)];
    const std::uint32_t src = signExtend<S>(readEa<M, S>(s, op & 7));
    s.cycles += 4;
    if constexpr (K == AddressOp::cmp) {
        compareWithFlags<4>(s, src, a);
        s.cycles += 2;
    } else {
        a = K == AddressOp::add ? a + src : a - src;
        // On top of the 4 cycles above: 4 more for a word, or for a register or immediate source,
        // and 2 more for a long read from memory.
        s.cycles += (S == 2 || M == eaDn || M == eaAn || M == eaImm) ? 4 : 2;
    }
}

// ADDQ and SUBQ: data 1-8 in bits 11-9 (0 means 8). On an address register the
// whole register changes and the flags stay.
template <bool Sub, int S, int M>
void addQuick(M68kState& s, std::uint32_t op)
{
    // Field 0 gives ((0 - 1) & 7) + 1 = 8, and field 3 gives 3. The opcode bits above bit 11 only
    // add a multiple of 8 to op >> 9, which the & 7 removes.
    const std::uint32_t q = (((op >> 9) - 1) & 7) + 1;
    if constexpr (M == eaAn) {
        std::uint32_t& a = s.reg[8 + (op & 7)];
        a = Sub ? a - q : a + q;
        s.cycles += 8;
    } else {
        modifyEa<M, S>(s, op & 7, [&](std::uint32_t dst) {
            return Sub ? subtractWithFlags<S>(s, q, dst) : addWithFlags<S>(s, q, dst);
        });
        if constexpr (M == eaDn && S == 4)
            s.cycles += 4;
    }
}

// ADDX and SUBX, register to register or -(Ay),-(Ax).
template <bool Sub, int S, bool Memory>
void addExtended(M68kState& s, std::uint32_t op)
{
    const unsigned x = (op >> 9) & 7, y = op & 7;
    auto compute = [&](std::uint32_t src, std::uint32_t dst) {
        return Sub ? subtractExtendedWithFlags<S>(s, src, dst) : addExtendedWithFlags<S>(s, src, dst);
    };
    if constexpr (!Memory) {
        // Both operands are cut to size, and merge keeps the upper bits of Dx, so ADDX.B D1,D0
        // with D0 = 0x12345678 changes only the 0x78.
        s.reg[x] = merge<S>(s.reg[x], compute(s.reg[y] & sizeMask<S>, s.reg[x] & sizeMask<S>));
        s.cycles += S == 4 ? 8 : 4;
    } else {
        // The memory form steps and reads the source -(Ay) before the destination -(Ax), then
        // writes the result at the address Ax holds after its decrement.
        s.cycles += 2;
        const std::uint32_t src = readPredecrement<S>(s, y);
        const std::uint32_t dst = readPredecrement<S>(s, x);
        const std::uint32_t result = compute(src, dst);
        s.cycles += 4;
        writeMemory<S>(s, s.reg[8 + x], result, Spot{4});
    }
}

// CMPM (Ay)+,(Ax)+. Ay steps before its read (a long by a word first), Ax
// after its read.
template <int S>
void compareMemory(M68kState& s, std::uint32_t op)
{
    const unsigned x = (op >> 9) & 7, y = op & 7;
    const std::uint32_t from = s.reg[8 + y];
    // For a long, Ay gains 2 here and 2 more after the read, 4 in all: with A0 = 0x1000 the read
    // is at 0x1000 and A0 ends at 0x1004.
    s.reg[8 + y] = from + (S == 4 ? 2 : addressStep<S>(y));
    const std::uint32_t src = readMemory<S>(s, from, Spot{4});
    if constexpr (S == 4)
        s.reg[8 + y] += 2;
    const std::uint32_t to = s.reg[8 + x];
    const std::uint32_t dst = readMemory<S>(s, to, Spot{4});
    s.reg[8 + x] = to + addressStep<S>(x);
    // Only the flags change; neither memory operand is written.
    compareWithFlags<S>(s, src, dst);
    s.cycles += 4;
}

// NEG, NEGX, CLR: read, prefetch, write (CLR reads too). On a data register the
// long forms take 2 more cycles.
enum class Single { neg, negx, clr };

template <Single K, int S, int M>
void single(M68kState& s, std::uint32_t op)
{
    // NEG and NEGX pass v as the source and 0 as the destination, so they compute 0 - v (less X
    // for NEGX) with full flags.
    modifyEa<M, S>(s, op & 7, [&](std::uint32_t v) -> std::uint32_t {
        if constexpr (K == Single::neg)
            return subtractWithFlags<S>(s, v, 0);
        else if constexpr (K == Single::negx)
            return subtractExtendedWithFlags<S>(s, v, 0);
        else {
            // CLR sets the flags of a zero result and writes 0, whatever was read.
            setLogicFlags<S>(s, 0);
            return 0;
        }
    });
    if constexpr (M == eaDn && S == 4)
        s.cycles += 2;
}

template <int S, int M>
void test(M68kState& s, std::uint32_t op)
{
    setLogicFlags<S>(s, readEa<M, S>(s, op & 7));
    s.cycles += 4;
}

// The <ea>,Dn forms use opmode sz in bits 8-6. Bytes take data modes only, which leaves out An;
// word and long accept every mode.
template <typename Op, int S>
void installRegisterForms(HandlerTable& t, std::uint32_t line, unsigned sz)
{
    installEa<S == 1 ? eaData : eaAll>(
        t, line | sz << 6, [](auto m) -> Handler { return chained<&opToRegister<Op, S, modeOf<decltype(m)>>>; }, true);
}

// The Dn,<ea> forms use opmode 4 + sz and go only to memory alterable modes. The Dn and An mode
// fields of these opmodes hold ADDX and SUBX, written in installSize below, e.g. ADDX.W D1,D0 =
// 0xD000 | 5 << 6 | 1 = 0xD141.
template <typename Op, int S>
void installMemoryForms(HandlerTable& t, std::uint32_t line, unsigned sz)
{
    installEa<eaMemoryAlterable>(
        t, line | (4 + sz) << 6, [](auto m) -> Handler { return &opToMemoryHandler<Op, S, modeOf<decltype(m)>>; },
        true);
}

template <typename Op, int S>
void installImmediate(HandlerTable& t, std::uint32_t base, unsigned sz)
{
    installEa<eaDataAlterable>(t, base | sz << 6,
                               [](auto m) -> Handler { return chained<&opImmediate<Op, S, modeOf<decltype(m)>>>; });
}

// Opmode 3 is the word form and 7 the long form, so ADDA.W D0,A1 is 0xD000 | 1 << 9 | 3 << 6 =
// 0xD2C0.
template <AddressOp K, int S>
void installAddressForm(HandlerTable& t, std::uint32_t line, unsigned opmode)
{
    installEa<eaAll>(
        t, line | opmode << 6, [](auto m) -> Handler { return chained<&opAddress<K, S, modeOf<decltype(m)>>>; }, true);
}

template <Single K, int S>
void installSingle(HandlerTable& t, std::uint32_t base)
{
    installEa<eaDataAlterable>(t, base, [](auto m) -> Handler { return chained<&single<K, S, modeOf<decltype(m)>>>; });
}

// Bytes leave out An; word and long forms to An take the whole-register path in addQuick.
template <bool Sub, int S>
void installQuick(HandlerTable& t, std::uint32_t base)
{
    installEa<S == 1 ? eaDataAlterable : eaAlterable>(
        t, base, [](auto m) -> Handler { return chained<&addQuick<Sub, S, modeOf<decltype(m)>>>; }, true);
}

template <int S>
void installSize(HandlerTable& t, unsigned sz)
{
    installRegisterForms<AddOp, S>(t, 0xD000, sz);
    installRegisterForms<SubOp, S>(t, 0x9000, sz);
    installRegisterForms<CmpOp, S>(t, 0xB000, sz);
    installMemoryForms<AddOp, S>(t, 0xD000, sz);
    installMemoryForms<SubOp, S>(t, 0x9000, sz);
    installImmediate<AddOp, S>(t, 0x0600, sz);
    installImmediate<SubOp, S>(t, 0x0400, sz);
    installImmediate<CmpOp, S>(t, 0x0C00, sz);
    installQuick<false, S>(t, 0x5000 | sz << 6);
    installQuick<true, S>(t, 0x5100 | sz << 6);

    for (std::uint32_t x = 0; x < 8; ++x) {
        for (std::uint32_t y = 0; y < 8; ++y) {
            // Mode field 0 (0xD000, 0x9000) is the register form. Mode field 1 (0xD008, 0x9008,
            // 0xB008) is the -(Ay),-(Ax) or (Ay)+,(Ax)+ form. Both are written for all 64 register
            // pairs.
            const std::uint32_t regs = x << 9 | (4 + sz) << 6 | y;
            t[0xD000 | regs] = chained<&addExtended<false, S, false>>;
            t[0xD008 | regs] = chained<&addExtended<false, S, true>>;
            t[0x9000 | regs] = chained<&addExtended<true, S, false>>;
            t[0x9008 | regs] = chained<&addExtended<true, S, true>>;
            t[0xB008 | regs] = chained<&compareMemory<S>>;
        }
    }

    // NEGX, CLR, NEG and TST differ only in bits 11-8 of the 0x4000 line, with sz in bits 7-6.
    installSingle<Single::negx, S>(t, 0x4000 | sz << 6);
    installSingle<Single::clr, S>(t, 0x4200 | sz << 6);
    installSingle<Single::neg, S>(t, 0x4400 | sz << 6);
    installEa<eaDataAlterable>(t, 0x4A00 | sz << 6,
                               [](auto m) -> Handler { return chained<&test<S, modeOf<decltype(m)>>>; });
}

}  // namespace

// sz 0, 1 and 2 are byte, word and long. The address forms use opmodes 3 and 7 instead, so they
// are installed separately.
void installArithmetic(HandlerTable& t)
{
    installSize<1>(t, 0);
    installSize<2>(t, 1);
    installSize<4>(t, 2);
    installAddressForm<AddressOp::add, 2>(t, 0xD000, 3);
    installAddressForm<AddressOp::add, 4>(t, 0xD000, 7);
    installAddressForm<AddressOp::sub, 2>(t, 0x9000, 3);
    installAddressForm<AddressOp::sub, 4>(t, 0x9000, 7);
    installAddressForm<AddressOp::cmp, 2>(t, 0xB000, 3);
    installAddressForm<AddressOp::cmp, 4>(t, 0xB000, 7);
}

}  // namespace sc68::m68k
