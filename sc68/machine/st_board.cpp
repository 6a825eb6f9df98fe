#include "machine/st_board.h"

#include <algorithm>
#include <type_traits>

#include "machine/st_tos_boot.h"
#include "machine/st_tos_rom.h"
#include "cpu/m68k.h"

namespace sc68 {
namespace {

// Address ranges on the bus.
constexpr std::uint32_t videoFirst = 0xFF8000, videoLast = videoFirst + st_video_register::count - 1;
constexpr std::uint32_t ymFirst = 0xFF8800, ymLast = 0xFF88FF;
constexpr std::uint32_t dmaFirst = 0xFF8900, dmaLast = dmaFirst + ste_sound_register::last;  // STE only
constexpr std::uint32_t mfpFirst = 0xFFFA00, mfpLast = 0xFFFA3F;
constexpr std::uint32_t aciaFirst = 0xFFFC00, aciaLast = 0xFFFC07;
constexpr std::uint32_t tosFirst = st_tos::romBase;

constexpr std::uint8_t aciaTransmitterEmpty = 0x02;

// A chip's register handler as the bus calls it: the chip is the context, and
// the bus's address becomes the offset from the chip's first address.
template <auto handler, std::uint32_t first>
struct ChipHandler;

template <class Chip, class Result, class... Rest, Result (Chip::*handler)(std::uint32_t, Rest...), std::uint32_t first>
struct ChipHandler<handler, first> {
    static Result call(void* chip, std::uint32_t address, Rest... rest)
    {
        return (static_cast<Chip*>(chip)->*handler)(address - first, rest...);
    }
};

template <class Chip, class Result, class... Rest, Result (Chip::*handler)(std::uint32_t, Rest...) const,
          std::uint32_t first>
struct ChipHandler<handler, first> {
    static Result call(void* chip, std::uint32_t address, Rest... rest)
    {
        return (static_cast<const Chip*>(chip)->*handler)(address - first, rest...);
    }
};

template <auto handler, std::uint32_t first>
constexpr auto onBus = ChipHandler<handler, first>::call;

// The keyboard and MIDI ACIAs: the transmitters are empty, nothing is received.
std::uint8_t readAcia(void*, std::uint32_t address, std::uint64_t)
{
    bool status = (address & 3) == 0;  // $FFFC00 keyboard, $FFFC04 MIDI; the data registers at +2
    return status ? aciaTransmitterEmpty : 0;
}

// The ROM: words of the table (its bytes, read by the bus itself), 0 past its end.
std::uint16_t readTosRom(void*, std::uint32_t address, std::uint64_t)
{
    std::uint32_t offset = address - tosFirst;
    std::uint8_t high = offset < stTosRomSize ? stTosRom[offset] : 0;
    std::uint8_t low = offset + 1 < stTosRomSize ? stTosRom[offset + 1] : 0;
    return std::uint16_t(high << 8 | low);
}

// A device plugged in at [first, last].
struct Wiring {
    std::uint32_t first, last;
    BusDevice68 device;
};

}  // namespace

bool StBoard::plug(M68k& cpu, StepSynth& output, const MachineSettings&)
{
    cpu_ = &cpu;
    ym_.attach(&output, ymScale, ymSource);
    mfp_.attach(clock, interruptChanged, this);
    video_.attach(model_ == Model::ste ? StVideo::Model::ste : StVideo::Model::st, interruptChanged, this);
    mfp_.setTimerBEvents(video_.lineEnds());

    const Wiring stDevices[] = {
        {videoFirst,
         videoLast,
         {.context = this, .readByte = onBus<&StVideo::read, videoFirst>, .writeByte = writeVideo}},
        {ymFirst, ymLast, {.context = this, .readByte = readYm, .writeByte = writeYm}},
        // The STE's DMA sound must run first (its frame ends reach the MFP);
        // on the ST the MFP's own handlers answer.
        {mfpFirst, mfpLast,
         model_ == Model::ste ? BusDevice68{.context = this, .readByte = readMfp, .writeByte = writeMfp}
                              : BusDevice68{.context = &mfp_,
                                            .readByte = onBus<&Mfp68901::read, mfpFirst>,
                                            .writeByte = onBus<&Mfp68901::write, mfpFirst>}},
        {aciaFirst, aciaLast, {.readByte = readAcia}},
        {tosFirst,
         tosFirst + ((stTosRomSize + 1) & ~1u) - 1,
         {.memory = stTosRom, .memorySize = stTosRomSize & ~1u, .readWord = readTosRom}},
    };
    Bus68& bus = cpu.bus();
    for (const Wiring& wiring : stDevices)
        if (!bus.mapDevice(wiring.first, wiring.last, wiring.device))
            return false;
    if (model_ != Model::ste)
        return bus.mapDevice(dmaFirst, dmaLast, {.context = this, .writeByte = writeAbsentDma});

    lmc_.attach(&output, mixChanged, this);
    dma_.attach(bus.ram(), bus.ramSize(), &output, dmaScale, soundActiveChanged, this, &lmc_, clock);
    const Wiring dma{dmaFirst,
                     dmaLast,
                     {.context = &dma_,
                      .readByte = onBus<&SteDma::readByte, dmaFirst>,
                      .readWord = onBus<&SteDma::readWord, dmaFirst>,
                      .writeByte = onBus<&SteDma::writeByte, dmaFirst>,
                      .writeWord = onBus<&SteDma::writeWord, dmaFirst>}};
    return bus.mapDevice(dma.first, dma.last, dma.device);
}

void StBoard::reset(std::uint64_t cycle)
{
    ym_.reset(cycle);
    if (model_ == Model::ste) {
        // What TOS leaves: the sound stopped (its active line low), the
        // LMC1992 loud and flat with the YM mixed in.
        dma_.reset(cycle);
        lmc_.reset();
        ym_.setScale(ymScale * lmc_.ymLevel(), cycle);
        mfp_.setGpipInput(soundActiveGpip, colourMonitor, cycle);
    }
    mfp_.reset(cycle);
    configureStTosMfp(mfp_, cycle);
    video_.reset(cycle);
    video_.write(st_video_register::memoryConfiguration, st_memory_configuration::fourMegabytes, cycle);
    const std::uint32_t screen = ramBytes - screenBytes;
    video_.write(st_video_register::baseHigh, std::uint8_t(screen >> 16), cycle);
    video_.write(st_video_register::baseMiddle, std::uint8_t(screen >> 8), cycle);
    interruptChanged(this);
}

void StBoard::prepareMemory(std::uint8_t* ram, std::uint32_t size, std::uint32_t, std::uint32_t dataEnd)
{
    writeStTosRam(ram, size, {.screen = size - screenBytes, .dataEnd = dataEnd, .ste = model_ == Model::ste});
}

// The DMA sound first: what it does before `cycle` (frame ends, LMC1992
// commands) reaches the MFP and the YM at its own cycle.
void StBoard::runDma(std::uint64_t cycle)
{
    if (model_ == Model::ste)
        dma_.runUntil(cycle);
}

void StBoard::runUntil(std::uint64_t cycle)
{
    runDma(cycle);
    ym_.runUntil(cycle);
    mfp_.runUntil(cycle);
    video_.runUntil(cycle);
}

std::uint64_t StBoard::nextInterruptCycle() const
{
    std::uint64_t next = std::min(mfp_.nextInterruptCycle(), video_.nextInterruptCycle());
    if (model_ == Model::ste)
        next = std::min(next, dma_.nextFrameEndCycle());  // the MFP's inputs move there
    return next;
}

void StBoard::enterLevels(std::uint64_t cycle)
{
    ym_.enterLevels(cycle);
    if (model_ == Model::ste)
        dma_.enterLevels(cycle);
}

int StBoard::acknowledge(int level, std::uint64_t cycle)
{
    if (level == Mfp68901::interruptLevel68k) {
        runDma(cycle);
        int vector = mfp_.acknowledge(cycle);
        return vector < 0 ? spuriousVector : vector;
    }
    if (level == StVideo::interruptLevel68k)
        video_.acknowledge(cycle);
    return -1;
}

// The MFP's request and the vertical blank reach the processor's interrupt
// lines, the MFP's level above the blank's.
void StBoard::interruptChanged(void* context)
{
    auto* board = static_cast<StBoard*>(context);
    if (!board->cpu_)
        return;
    int level = board->mfp_.interruptRequested()     ? Mfp68901::interruptLevel68k
                : board->video_.interruptRequested() ? StVideo::interruptLevel68k
                                                     : 0;
    board->cpu_->setInterruptLevel(level);
}

// The log goes straight to the YM: its writes are the register writes.
void StBoard::setRegisterLog(RegisterLog log, void* context)
{
    static_assert(std::is_same_v<RegisterLog, Ym2149::WriteObserver>);
    ym_.setWriteObserver(log, context);
}

// The YM-2149 answers on the upper half of the data bus: the even addresses,
// $FF8800 and its copies selecting and reading, $FF8802 and its copies
// writing. The odd addresses reach nothing.
std::uint8_t StBoard::readYm(void* context, std::uint32_t address, std::uint64_t cycle)
{
    if (address & 1)
        return 0xFF;
    return static_cast<StBoard*>(context)->ym_.read(cycle);
}

void StBoard::writeYm(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle)
{
    auto* board = static_cast<StBoard*>(context);
    board->runDma(cycle);
    switch (address & 3) {
    case 0: board->ym_.select(value); break;
    case 2: board->ym_.write(value, cycle); break;
    default: break;
    }
}

std::uint8_t StBoard::readMfp(void* context, std::uint32_t address, std::uint64_t cycle)
{
    auto* board = static_cast<StBoard*>(context);
    board->runDma(cycle);
    return board->mfp_.read(address - mfpFirst, cycle);
}

void StBoard::writeMfp(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle)
{
    auto* board = static_cast<StBoard*>(context);
    board->runDma(cycle);
    board->mfp_.write(address - mfpFirst, value, cycle);
}

// The STE's DMA sound registers on an ST: nothing there, but the machine
// hears of it. A word write comes as two byte writes; either tells.
void StBoard::writeAbsentDma(void* context, std::uint32_t address, std::uint8_t, std::uint64_t)
{
    auto* board = static_cast<StBoard*>(context);
    if (board->missingRegister_)
        board->missingRegister_(board->missingRegisterContext_, address);
}

// The STE's own video registers (Atari's "STE Developer Information
// Addendum": the video base low byte $FF820D, the line offset $FF820F, the
// pixel scroll $FF8265, its prefetch twin $FF8264) on an ST: they store
// nothing there, and the machine hears of it as of the DMA sound's.
void StBoard::writeVideo(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle)
{
    auto* board = static_cast<StBoard*>(context);
    if (board->model_ != Model::ste && steOnlyRegister(address) && board->missingRegister_)
        board->missingRegister_(board->missingRegisterContext_, address);
    board->video_.write(address - videoFirst, value, cycle);
}

const char* StBoard::steOnlyRegister(std::uint32_t address)
{
    address &= 0xFFFFFF;
    if (address >= dmaFirst && address <= dmaLast)
        return "DMA sound";
    switch (address) {
    case 0xFF820D: return "video base low byte";
    case 0xFF820F: return "line offset";
    case 0xFF8264:
    case 0xFF8265: return "pixel scroll";
    default: return nullptr;
    }
}

void StBoard::setMissingRegisterHook(MissingRegister hook, void* context)
{
    missingRegister_ = hook;
    missingRegisterContext_ = context;
}

// A replay driven by MFP timer A-D is called from that timer's interrupt:
// level 6, the timer's channel in service (with TOS's software end of
// interrupt) until play returns.
int StBoard::replayTimer(char timer)
{
    constexpr int channels[] = {mfp_channel::timerA, mfp_channel::timerB, mfp_channel::timerC, mfp_channel::timerD};
    return timer >= 'A' && timer <= 'D' ? channels[timer - 'A'] : -1;
}

int StBoard::enterReplayInterrupt(char timer, std::uint64_t cycle)
{
    const int channel = replayTimer(timer);
    if (channel < 0)
        return 0;
    runDma(cycle);
    mfp_.enterService(channel, cycle);
    return Mfp68901::interruptLevel68k;
}

void StBoard::leaveReplayInterrupt(char timer, std::uint64_t cycle)
{
    const int channel = replayTimer(timer);
    if (channel < 0)
        return;
    runDma(cycle);
    mfp_.leaveService(channel, cycle);
}

// The STE's DMA sound's active line: GPIP7 through the monitor type, and a
// fall is one event on timer A's input.
void StBoard::soundActiveChanged(void* context, bool active, std::uint64_t cycle)
{
    auto* board = static_cast<StBoard*>(context);
    board->mfp_.setGpipInput(soundActiveGpip, colourMonitor != active, cycle);
    if (!active)
        board->mfp_.timerAEvent(cycle);
}

// The LMC1992's mix switches the YM in or out of the sum.
void StBoard::mixChanged(void* context, std::uint64_t cycle)
{
    auto* board = static_cast<StBoard*>(context);
    board->ym_.setScale(ymScale * board->lmc_.ymLevel(), cycle);
}

}  // namespace sc68
