// Status register and system control (MOVE to/from SR and CCR, the immediate
// forms on CCR and SR, MOVE USP, RTE, STOP, RESET, TRAP, TRAPV, NOP, ILLEGAL,
// line A and line F) and the address-register housekeeping (LEA, PEA, LINK,
// UNLK, EXG, SWAP, EXT).
#include "cpu/m68k_alu.h"
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

// There is no supervisor check, so any mode can read SR. The register form replaces only the low
// word.
template <int M>
void moveFromSr(M68kState& s, std::uint32_t op)
{
    const std::uint32_t sr = readSr(s);
    if constexpr (M == eaDn) {
        s.reg[op & 7] = merge<2>(s.reg[op & 7], sr);
        s.cycles += 6;
    } else {
        // The lambda discards the old word and returns the SR captured before the address was
        // formed.
        modifyEa<M, 2>(s, op & 7, [&](std::uint32_t) { return sr; });
    }
}

template <int M>
void moveToCcr(M68kState& s, std::uint32_t op)
{
    const std::uint32_t v = readEa<M, 2>(s, op & 7);
    writeCcr(s, std::uint16_t(v));
    s.cycles += 12;
}

template <int M>
void moveToSr(M68kState& s, std::uint32_t op)
{
    // The check comes before readEa, so in user mode the source is never read and no address
    // register is stepped.
    if (!s.supervisor)
        return privilegeViolation(s);
    const std::uint32_t v = readEa<M, 2>(s, op & 7);
    writeSr(s, std::uint16_t(v));
    s.cycles += 12;
}

enum class Logic { andOp, orOp, eorOp };

std::uint16_t combine(Logic k, std::uint16_t a, std::uint16_t b)
{
    return k == Logic::andOp ? a & b : k == Logic::orOp ? a | b : a ^ b;
}

template <Logic K>
void immediateToCcr(M68kState& s, std::uint32_t)
{
    const std::uint16_t imm = fetchWord(s);
    // Masking with 0x1F keeps only X, N, Z, V and C, so the system byte never enters the result.
    writeCcr(s, combine(K, readSr(s) & 0x1F, imm));
    s.cycles += 16;
}

template <Logic K>
void immediateToSr(M68kState& s, std::uint32_t)
{
    // On a privilege violation the immediate word is left unfetched.
    if (!s.supervisor)
        return privilegeViolation(s);
    const std::uint16_t imm = fetchWord(s);
    writeSr(s, combine(K, readSr(s), imm));
    s.cycles += 16;
}

void moveToUsp(M68kState& s, std::uint32_t op)
{
    if (!s.supervisor)
        return privilegeViolation(s);
    // In supervisor mode A7 is the supervisor stack, so otherSp holds the user stack pointer.
    s.otherSp = s.reg[8 + (op & 7)];
    s.cycles += 4;
}

void moveFromUsp(M68kState& s, std::uint32_t op)
{
    if (!s.supervisor)
        return privilegeViolation(s);
    s.reg[8 + (op & 7)] = s.otherSp;
    s.cycles += 4;
}

void returnFromException(M68kState& s, std::uint32_t)
{
    if (!s.supervisor)
        return privilegeViolation(s);
    std::uint32_t sr, target;
    const std::uint32_t sp = s.reg[15];
    // Both tests are needed, since a frame near the top of RAM can run past its end. With ramSize
    // 0x80000 and sp 0x7FFFC, 0x7FFFC + 6 > 0x80000, so the pops are used instead.
    if (inRam<2>(s, sp) && (sp & addressMask) + 6 <= s.ramSize) [[likely]] {
        // The frame wholly in RAM: read there directly, as the pops would.
        const std::uint8_t* frame = s.ram + (sp & addressMask);
        // The frame holds SR at offset 0 and the return PC at offset 2.
        sr = load16(frame);
        target = load32(frame + 2);
        s.reg[15] = sp + 6;
        s.cycles += 12;
    } else {
        sr = pop16(s);
        target = pop32(s);
    }
    // The frame is fully read before writeSr runs, so both reads use the supervisor A7.
    writeSr(s, std::uint16_t(sr));
    jumpTo(s, target, s.instructionPc + 2);
    s.cycles += 8;
}

void stop(M68kState& s, std::uint32_t)
{
    if (!s.supervisor)
        return privilegeViolation(s);
    // The operand word becomes the whole SR. Only after that is stopped set and attention
    // requested.
    writeSr(s, queuedWord(s));
    s.stopped = true;
    s.cycles += 4;
    s.requestAttention();
}

void resetDevices(M68kState& s, std::uint32_t)
{
    if (!s.supervisor)
        return privilegeViolation(s);
    // The hook is optional; without one, RESET only spends its 132 cycles.
    if (s.resetHook)
        s.resetHook(s.resetContext);
    s.cycles += 132;
}

void nop(M68kState& s, std::uint32_t) { s.cycles += 4; }

void trap(M68kState& s, std::uint32_t op)
{
    // The vector is vecTrap plus the opcode's low 4 bits, so TRAP #5 uses vecTrap + 5.
    exception(s, vecTrap + (op & 15), s.pc);
    s.cycles += 34;
}

void trapOnOverflow(M68kState& s, std::uint32_t)
{
    if (s.flagV) {
        exception(s, vecTrapv, s.pc);
        s.cycles += 34;
    } else {
        s.cycles += 4;
    }
}

template <int M>
void loadEffectiveAddress(M68kState& s, std::uint32_t op)
{
    s.reg[8 + ((op >> 9) & 7)] = eaAddress<M, 4>(s, op & 7);
    // Indexed modes cost 2 more: LEA (d8,A0,D1) takes 6 cycles where LEA (A0) takes 4.
    s.cycles += (M == eaIndex || M == eaPcIndex) ? 6 : 4;
}

template <int M>
void pushEffectiveAddress(M68kState& s, std::uint32_t op)
{
    const std::uint32_t a = eaAddress<M, 4>(s, op & 7);
    if constexpr (M == eaIndex || M == eaPcIndex)
        s.cycles += 2;
    push32(s, a);
    s.cycles += 4;
}

void link(M68kState& s, std::uint32_t op)
{
    // a refers into the register file. With SP = 0x1000, LINK A6,#-8 pushes A6 to 0xFFC, sets A6 =
    // 0xFFC, then SP = 0xFF4.
    std::uint32_t& a = s.reg[8 + (op & 7)];
    const std::uint32_t displacement = signExtend<2>(fetchWord(s));
    push32(s, a);
    a = s.reg[15];
    s.reg[15] += displacement;
    s.cycles += 4;
}

void unlink(M68kState& s, std::uint32_t op)
{
    std::uint32_t& a = s.reg[8 + (op & 7)];
    // The saved value is read before A7 moves. For UNLK A7, the later assignment wins, so A7 ends
    // as the loaded value.
    const std::uint32_t v = readMemory<4>(s, a, Spot{4});
    s.reg[15] = a + 4;
    a = v;
    s.cycles += 4;
}

void exchange(M68kState& s, std::uint32_t op)
{
    // Opmode 01000: two data registers; 01001: two address registers;
    // 10001: a data and an address register.
    const unsigned mode = (op >> 3) & 0x1F;
    // Opmode 0x08 pairs Dx with Dy, 0x09 pairs Ax with Ay, and 0x11 pairs Dx with Ay.
    const unsigned x = ((op >> 9) & 7) + (mode == 0x09 ? 8 : 0);
    const unsigned y = (op & 7) + (mode == 0x08 ? 0 : 8);
    std::swap(s.reg[x], s.reg[y]);
    s.cycles += 6;
}

void swapHalves(M68kState& s, std::uint32_t op)
{
    std::uint32_t& d = s.reg[op & 7];
    d = d << 16 | d >> 16;
    setLogicFlags<4>(s, d);
    s.cycles += 4;
}

void extendWord(M68kState& s, std::uint32_t op)
{
    std::uint32_t& d = s.reg[op & 7];
    // The byte is sign-extended into the low word, and the upper word is kept.
    d = merge<2>(d, signExtend<1>(d));
    setLogicFlags<2>(s, d);
    s.cycles += 4;
}

void extendLong(M68kState& s, std::uint32_t op)
{
    std::uint32_t& d = s.reg[op & 7];
    d = signExtend<2>(d);
    setLogicFlags<4>(s, d);
    s.cycles += 4;
}

}  // namespace

void installSystem(HandlerTable& t)
{
    // Every opcode from 0xA000 to 0xAFFF goes to lineA, and every opcode from 0xF000 to 0xFFFF to
    // lineF.
    for (std::uint32_t op = 0xA000; op < 0xB000; ++op)
        t[op] = chained<&lineA>;
    for (std::uint32_t op = 0xF000; op <= 0xFFFF; ++op)
        t[op] = chained<&lineF>;

    installEa<eaDataAlterable>(t, 0x40C0, [](auto m) -> Handler { return chained<&moveFromSr<modeOf<decltype(m)>>>; });
    installEa<eaData>(t, 0x44C0, [](auto m) -> Handler { return chained<&moveToCcr<modeOf<decltype(m)>>>; });
    installEa<eaData>(t, 0x46C0, [](auto m) -> Handler { return chained<&moveToSr<modeOf<decltype(m)>>>; });
    // The CCR and SR immediate forms differ only in bit 6 (0x40).
    t[0x003C] = chained<&immediateToCcr<Logic::orOp>>;
    t[0x007C] = chained<&immediateToSr<Logic::orOp>>;
    t[0x023C] = chained<&immediateToCcr<Logic::andOp>>;
    t[0x027C] = chained<&immediateToSr<Logic::andOp>>;
    t[0x0A3C] = chained<&immediateToCcr<Logic::eorOp>>;
    t[0x0A7C] = chained<&immediateToSr<Logic::eorOp>>;

    for (std::uint32_t r = 0; r < 8; ++r) {
        t[0x4E60 | r] = chained<&moveToUsp>;
        t[0x4E68 | r] = chained<&moveFromUsp>;
        t[0x4E50 | r] = chained<&link>;
        t[0x4E58 | r] = chained<&unlink>;
        t[0x4840 | r] = chained<&swapHalves>;
        // 0x4880 and 0x48C0 with a data-register mode are not MOVEM encodings, since MOVEM
        // excludes Dn, so EXT takes those slots. 0x4840 likewise serves SWAP where PEA excludes
        // Dn.
        t[0x4880 | r] = chained<&extendWord>;
        t[0x48C0 | r] = chained<&extendLong>;
        for (std::uint32_t x = 0; x < 8; ++x) {
            t[0xC140 | x << 9 | r] = chained<&exchange>;
            t[0xC148 | x << 9 | r] = chained<&exchange>;
            t[0xC188 | x << 9 | r] = chained<&exchange>;
        }
    }
    for (std::uint32_t n = 0; n < 16; ++n)
        t[0x4E40 | n] = chained<&trap>;
    t[0x4E70] = chained<&resetDevices>;
    t[0x4E71] = chained<&nop>;
    t[0x4E72] = chained<&stop>;
    t[0x4E73] = chained<&returnFromException>;
    t[0x4E76] = chained<&trapOnOverflow>;
    // ILLEGAL has the single opcode 0x4AFC.
    t[0x4AFC] = chained<&illegalInstruction>;

    installEa<eaControl>(
        t, 0x41C0, [](auto m) -> Handler { return chained<&loadEffectiveAddress<modeOf<decltype(m)>>>; }, true);
    installEa<eaControl>(t, 0x4840,
                         [](auto m) -> Handler { return chained<&pushEffectiveAddress<modeOf<decltype(m)>>>; });
}

}  // namespace sc68::m68k
