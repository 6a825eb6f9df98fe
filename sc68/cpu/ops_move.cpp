// MOVE, MOVEA and MOVEQ.
#include "cpu/m68k_alu.h"
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

// The flags and the write of a MOVE to memory. A word MOVE sets the flags
// before it writes. A long MOVE passes the long through the 68000's 16-bit ALU
// a word at a time, so the flags a faulting write leaves show how far it got.
// From memory: the flags of its low word, and N and Z of its high word too
// when computing the destination took an extension word (d16(An), d8(An,Xn),
// (xxx).w). From a register or an immediate: nothing yet to (An) or (An)+; N
// and Z of the high word to d16(An) or d8(An,Xn), V and C left as they were;
// to an absolute address, short or long, all four flags of the whole long.
// Only a write that faults shows these flags, so only that path sets them.
template <int S, int SM, int DM>
inline void write(M68kState& s, std::uint32_t a, std::uint32_t v, Spot spot)
{
    if constexpr (S == 4) {
        if (a & 1) [[unlikely]] {
            if constexpr (isMemoryMode(SM)) {
                setLogicFlags<2>(s, v);
                if constexpr (DM == eaDisp || DM == eaIndex || DM == eaAbsW)
                    setNZ<2>(s, v >> 16);
            } else if constexpr (DM == eaDisp || DM == eaIndex) {
                setNZ<2>(s, v >> 16);
            } else if constexpr (DM == eaAbsW || DM == eaAbsL) {
                setLogicFlags<4>(s, v);
            }
            raiseAddressError(s, a, true, false, spot);
        }
        writeMemory<4>(s, a, v, spot);
        setLogicFlags<4>(s, v);
    } else {
        setLogicFlags<S>(s, v);
        writeMemory<S>(s, a, v, spot);
    }
}

// MOVE from any mode SM to any alterable mode DM (DM == eaAn is MOVEA). To
// -(An) the 68000 sets the flags and prefetches before it writes (a word
// MOVE's fault then reports the next word as IR), and it writes a long low word
// first, leaving the register alone when that first write faults.
template <int S, int SM, int DM>
constexpr bool isMove = !(DM > eaAbsL || (S == 1 && (SM == eaAn || DM == eaAn)));

// Where a fault of the source read reports the PC: after the opcode and the
// source's extension words.
template <int S, int SM>
constexpr std::int8_t afterSource = std::int8_t(4 + 2 * extensionWords<SM, S>);

// The destination half of a MOVE, given the operand read.
template <int S, int SM, int DM>
inline void moveTo(M68kState& s, std::uint32_t op, std::uint32_t v)
{
    const unsigned dst = (op >> 9) & 7;
    constexpr std::int8_t after = afterSource<S, SM>;
    constexpr Spot spot{after, DM == eaPre};
    if constexpr (DM == eaDn) {
        s.reg[dst] = merge<S>(s.reg[dst], v);
        setLogicFlags<S>(s, v);
        s.cycles += 4;
    } else if constexpr (DM == eaAn) {
        s.reg[8 + dst] = signExtend<S>(v);
        s.cycles += 4;
    } else if constexpr (DM == eaInd) {
        write<S, SM, DM>(s, s.reg[8 + dst], v, spot);
        s.cycles += 4;
    } else if constexpr (DM == eaPost) {
        const std::uint32_t a = s.reg[8 + dst];
        write<S, SM, DM>(s, a, v, spot);
        s.reg[8 + dst] = a + addressStep<S>(dst);
        s.cycles += 4;
    } else if constexpr (DM == eaPre) {
        setLogicFlags<S>(s, v);
        s.cycles += 4;
        std::uint32_t& a = s.reg[8 + dst];
        if constexpr (S == 4) {
            writeMemory<2>(s, a - 2, v, Spot{after});
            writeMemory<2>(s, a -= 4, v >> 16, Spot{after});
        } else {
            writeMemory<S>(s, a -= addressStep<S>(dst), v, spot);
        }
    } else if constexpr (DM == eaAbsL && isMemoryMode(SM)) {
        // From memory, the 68000 writes before it fetches the address's low word.
        const std::uint32_t high = fetchWord(s);
        const std::uint32_t a = high << 16 | queuedWord(s);
        write<S, SM, DM>(s, a, v, spot);
        s.cycles += 8;
    } else {
        const std::uint32_t a = eaAddress<DM, S>(s, dst);
        constexpr Spot farSpot{std::int8_t(after + (DM == eaAbsL ? 2 : 0))};
        write<S, SM, DM>(s, a, v, farSpot);
        s.cycles += 4;
    }
}

template <int S, int SM, int DM>
void move(M68kState& s, std::uint32_t op)
{
    if constexpr (!isMove<S, SM, DM>)
        illegalInstruction(s, op);
    else
        moveTo<S, SM, DM>(s, op, readEa<SM, S>(s, op & 7));
}

// The rest of a MOVE whose source address `a` inRam does not allow (odd,
// outside RAM), through the general accesses.
template <int S, int SM, int DM>
[[gnu::cold, gnu::noinline]] void moveFromAddress(M68kState& s, std::uint32_t op, std::uint32_t left, std::uint32_t a)
{
    const unsigned src = op & 7;
    if constexpr (SM == eaPost && S != 4)
        s.reg[8 + src] = a + addressStep<S>(src);
    const std::uint32_t v = readMemory<S>(s, a, readSpot<SM, S>, isPcRelative(SM));
    if constexpr (SM == eaPost && S == 4)
        s.reg[8 + src] = a + 4;
    moveTo<S, SM, DM>(s, op, v);
    return continueChain(s, left);
}

// The destination half through the general accesses, nothing of it done yet.
template <int S, int SM, int DM>
[[gnu::cold, gnu::noinline]] void moveToAnywhere(M68kState& s, std::uint32_t op, std::uint32_t left, std::uint32_t v)
{
    moveTo<S, SM, DM>(s, op, v);
    return continueChain(s, left);
}

// The write to a destination address `a` that took extension words, which
// inRam does not allow.
template <int S, int SM, int DM>
[[gnu::cold, gnu::noinline]] void moveToAddress(M68kState& s, std::uint32_t left, std::uint32_t v, std::uint32_t a)
{
    constexpr bool fromMemoryToAbsL = DM == eaAbsL && isMemoryMode(SM);
    constexpr Spot spot{std::int8_t(afterSource<S, SM> + (DM == eaAbsL && !fromMemoryToAbsL ? 2 : 0))};
    write<S, SM, DM>(s, a, v, spot);
    s.cycles += fromMemoryToAbsL ? 8 : 4;
    return continueChain(s, left);
}

// MOVE as the dispatch table holds it. Operands that inRam allows are read and
// written here, with no call on the way, so the handler needs no register
// saves; any other operand (odd, in a device, unmapped) hands the rest of the
// instruction to one of the functions above, as a tail call. Same accesses,
// cycles and flags as move().
template <int S, int SM, int DM>
void moveHandler(M68kState& s, std::uint32_t op, std::uint32_t left)
{
    if constexpr (!isMove<S, SM, DM>) {
        return chained<&move<S, SM, DM>>(s, op, left);
    } else {
        s.chainLeft = left;
        const unsigned src = op & 7, dst = (op >> 9) & 7;
        std::uint32_t v;
        if constexpr (isMemoryMode(SM)) {
            const std::uint32_t a = eaAddress<SM, S>(s, src);
            if (!inRam<S>(s, a)) [[unlikely]]
                return moveFromAddress<S, SM, DM>(s, op, left, a);
            v = readRam<S>(s, a);
            if constexpr (SM == eaPost)
                s.reg[8 + src] = a + addressStep<S>(src);
        } else {
            v = readEa<SM, S>(s, src);
        }
        if constexpr (DM == eaDn || DM == eaAn) {
            moveTo<S, SM, DM>(s, op, v);
        } else if constexpr (DM == eaInd || DM == eaPost || DM == eaPre) {
            const std::uint32_t old = s.reg[8 + dst];
            const std::uint32_t a = DM == eaPre ? old - (S == 4 ? 4 : addressStep<S>(dst)) : old;
            if (!inRam<S>(s, a)) [[unlikely]]
                return moveToAnywhere<S, SM, DM>(s, op, left, v);
            if constexpr (DM == eaPre) {
                s.cycles += 4;  // the prefetch comes before the write
                s.reg[8 + dst] = a;
            }
            writeRam<S>(s, a, v);
            setLogicFlags<S>(s, v);
            if constexpr (DM == eaPost)
                s.reg[8 + dst] = a + addressStep<S>(dst);
            if constexpr (DM != eaPre)
                s.cycles += 4;
        } else {
            std::uint32_t a;
            if constexpr (DM == eaAbsL && isMemoryMode(SM)) {
                const std::uint32_t high = fetchWord(s);
                a = high << 16 | queuedWord(s);
            } else {
                a = eaAddress<DM, S>(s, dst);
            }
            if (!inRam<S>(s, a)) [[unlikely]]
                return moveToAddress<S, SM, DM>(s, left, v, a);
            writeRam<S>(s, a, v);
            setLogicFlags<S>(s, v);
            s.cycles += DM == eaAbsL && isMemoryMode(SM) ? 8 : 4;
        }
        return continueChain(s, left);
    }
}

template <int S, int SM, int... DM>
constexpr std::array<Handler, sizeof...(DM)> moveRow(std::integer_sequence<int, DM...>)
{
    return {&moveHandler<S, SM, DM>...};
}

template <int S, int... SM>
constexpr std::array<std::array<Handler, 9>, sizeof...(SM)> moveGrid(std::integer_sequence<int, SM...>)
{
    return {moveRow<S, SM>(std::make_integer_sequence<int, 9>{})...};
}

template <int S>
void installMoveSize(HandlerTable& t, std::uint32_t sizeBits)
{
    static constexpr auto grid = moveGrid<S>(std::make_integer_sequence<int, eaModeCount>{});
    const unsigned sources = S == 1 ? eaData : eaAll;
    const unsigned destinations = S == 1 ? eaDataAlterable : eaAlterable;
    forEachEa(sources, [&](unsigned srcField, int sm) {
        forEachEa(destinations, [&](unsigned dstField, int dm) {
            // The destination field is stored the other way round: register, then mode.
            std::uint32_t op = sizeBits | (dstField & 7) << 9 | (dstField >> 3) << 6 | srcField;
            t[op] = grid[sm][dm];
        });
    });
}

void moveq(M68kState& s, std::uint32_t op)
{
    const std::uint32_t v = signExtend<1>(op);
    s.reg[(op >> 9) & 7] = v;
    s.flagN = s.flagZ = v;
    s.flagV = s.flagC = 0;
    s.cycles += 4;
}

}  // namespace

void installMove(HandlerTable& t)
{
    installMoveSize<1>(t, 0x1000);
    installMoveSize<2>(t, 0x3000);
    installMoveSize<4>(t, 0x2000);
    for (std::uint32_t op = 0x7000; op < 0x8000; ++op)
        if (!(op & 0x100))
            t[op] = chained<&moveq>;
}

}  // namespace sc68::m68k
