// The dispatch table: one handler for each of the 65536 opcodes, specialised
// by the instruction groups for their sizes and addressing modes. Opcodes no
// group claims are illegal instructions.
#include "cpu/m68k_decode.h"

namespace sc68::m68k {
namespace {

HandlerTable buildTable()
{
    HandlerTable t;
    t.fill(chained<&illegalInstruction>);
    installSystem(t);
    installMove(t);
    installArithmetic(t);
    installLogic(t);
    installShifts(t);
    installBits(t);
    installBcd(t);
    installMultiplyDivide(t);
    installFlow(t);
    installMultiple(t);
    return t;
}

}  // namespace

const HandlerTable& handlerTable()
{
    static const HandlerTable table = buildTable();
    return table;
}

}  // namespace sc68::m68k
