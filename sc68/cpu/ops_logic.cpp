// AND, OR, EOR with their immediate forms, and NOT.
#include "cpu/m68k_alu.h"
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

template <int S, int M>
void notOp(M68kState& s, std::uint32_t op)
{
    // The complement is masked to size, so r has zero upper bits before the flags see it; modifyEa
    // then writes it back.
    modifyEa<M, S>(s, op & 7, [&](std::uint32_t v) {
        const std::uint32_t r = ~v & sizeMask<S>;
        setLogicFlags<S>(s, r);
        return r;
    });
    // A long on a data register costs 2 more cycles.
    if constexpr (M == eaDn && S == 4)
        s.cycles += 2;
}

// AND and OR: <ea>,Dn and Dn,<ea> (memory). EOR: Dn,<ea> only, data
// registers included.
template <typename Op, int S, bool RegisterForm>
void installOp(HandlerTable& t, std::uint32_t line, unsigned sz)
{
    if constexpr (RegisterForm) {
        installEa<eaData>(
            t, line | sz << 6, [](auto m) -> Handler { return chained<&opToRegister<Op, S, modeOf<decltype(m)>>>; },
            true);
    }
    // AND and OR reach only memory here, which leaves mode fields 0 and 1 of these opmodes free,
    // where ABCD and SBCD go for bytes. EOR has no <ea>,Dn form, so it also takes Dn; its mode
    // field 1 belongs to CMPM.
    installEa<RegisterForm ? eaMemoryAlterable : eaDataAlterable>(
        t, line | (4 + sz) << 6, [](auto m) -> Handler { return &opToMemoryHandler<Op, S, modeOf<decltype(m)>>; },
        true);
}

template <typename Op, int S>
void installImmediate(HandlerTable& t, std::uint32_t base, unsigned sz)
{
    installEa<eaDataAlterable>(t, base | sz << 6,
                               [](auto m) -> Handler { return chained<&opImmediate<Op, S, modeOf<decltype(m)>>>; });
}

template <int S>
void installSize(HandlerTable& t, unsigned sz)
{
    installOp<AndOp, S, true>(t, 0xC000, sz);
    installOp<OrOp, S, true>(t, 0x8000, sz);
    installOp<EorOp, S, false>(t, 0xB000, sz);
    // ANDI, ORI and EORI go to data alterable destinations only.
    installImmediate<AndOp, S>(t, 0x0200, sz);
    installImmediate<OrOp, S>(t, 0x0000, sz);
    installImmediate<EorOp, S>(t, 0x0A00, sz);
    installEa<eaDataAlterable>(t, 0x4600 | sz << 6,
                               [](auto m) -> Handler { return chained<&notOp<S, modeOf<decltype(m)>>>; });
}

}  // namespace

// sz 0, 1 and 2 select byte, word and long in bits 7-6.
void installLogic(HandlerTable& t)
{
    installSize<1>(t, 0);
    installSize<2>(t, 1);
    installSize<4>(t, 2);
}

}  // namespace sc68::m68k
