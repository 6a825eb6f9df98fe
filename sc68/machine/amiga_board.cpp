#include "machine/amiga_board.h"

#include <algorithm>

#include "chips/amiga_beam.h"
#include "cpu/m68k.h"

namespace sc68 {

std::uint32_t AmigaBoard::ramSizeFor(std::uint32_t needed) const
{
    std::uint32_t size = smallestChipRam;
    while (size < needed && size < largestChipRam)
        size *= 2;
    return needed <= size ? size : 0;
}

bool AmigaBoard::plug(M68k& cpu, StepSynth& output, const MachineSettings& settings)
{
    cpu_ = &cpu;
    blend_ = std::min(settings.amigaBlend, 65536u) / 65536.0f;
    Bus68& bus = cpu.bus();
    paula_.attach(bus.ram(), bus.ramSize(), &output, interruptChanged, this);
    BusDevice68 custom;
    custom.context = this;
    custom.readWord = readCustom;
    custom.writeWord = writeCustom;
    return bus.mapDevice(customFirst, customLast, custom);
}

void AmigaBoard::reset(std::uint64_t cycle) { paula_.reset(cycle); }

std::uint16_t AmigaBoard::readCustom(void* context, std::uint32_t address, std::uint64_t cycle)
{
    auto* board = static_cast<AmigaBoard*>(context);
    std::uint32_t offset = (address - customFirst) & ~1u;
    std::uint16_t value = 0;
    if (board->paula_.read(offset, cycle, value))
        return value;
    if (offset == amiga_beam::vposr)
        return amiga_beam::readVposr(cycle);
    if (offset == amiga_beam::vhposr)
        return amiga_beam::readVhposr(cycle);
    return 0;
}

void AmigaBoard::writeCustom(void* context, std::uint32_t address, std::uint16_t value, std::uint64_t cycle)
{
    auto* board = static_cast<AmigaBoard*>(context);
    board->paula_.write((address - customFirst) & ~1u, value, cycle);
}

void AmigaBoard::interruptChanged(void* context)
{
    auto* board = static_cast<AmigaBoard*>(context);
    if (board->cpu_)
        board->cpu_->setInterruptLevel(board->paula_.interruptLevel());
}

}  // namespace sc68
