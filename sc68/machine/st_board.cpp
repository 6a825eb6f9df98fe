#include "machine/st_board.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "machine/st_tos_rom.h"
#include "cpu/m68k.h"

namespace sc68 {
namespace {

// Address ranges on the bus.
constexpr std::uint32_t videoFirst = 0xFF8000, videoLast = 0xFF87FF;
constexpr std::uint32_t ymFirst = 0xFF8800, ymLast = 0xFF88FF;
constexpr std::uint32_t dmaFirst = 0xFF8900, dmaLast = dmaFirst + ste_sound_register::last;  // STE only
constexpr std::uint32_t mfpFirst = 0xFFFA00, mfpLast = 0xFFFA3F;
constexpr std::uint32_t aciaFirst = 0xFFFC00, aciaLast = 0xFFFC07;

// Video and system control registers, as offsets from $FF8000.
namespace video_register {
constexpr std::uint32_t memoryConfiguration = 0x001;
constexpr std::uint32_t baseHigh = 0x201, baseMiddle = 0x203, baseLow = 0x20D;  // low: STE only
constexpr std::uint32_t counterHigh = 0x205, counterMiddle = 0x207, counterLow = 0x209;
constexpr std::uint32_t syncMode = 0x20A;
}  // namespace video_register

constexpr std::uint8_t fourMegabytes = 0x0A;  // memory configuration: two banks of 2 MiB
constexpr std::uint8_t fiftyHertz = 0x02;     // sync mode bit 1
constexpr std::uint8_t aciaTransmitterEmpty = 0x02;

// System variables TOS keeps in low RAM.
namespace system_variable {
constexpr std::uint32_t memvalid = 0x420, memcntlr = 0x424, phystop = 0x42E, membot = 0x432, memtop = 0x436;
constexpr std::uint32_t memval2 = 0x43A, vBasAd = 0x44E, vblsem = 0x452, nvbls = 0x454, vblQueue = 0x456;
constexpr std::uint32_t vblList = 0x4CE, sysbase = 0x4F2, memval3 = 0x51A, pCookies = 0x5A0;
}  // namespace system_variable

// What st_tos.s keeps in RAM, and where its cookie jar lies.
constexpr std::uint32_t poolNext = 0xA08, poolEnd = 0xA0C;
constexpr std::uint32_t cookieJar = 0xA20;
constexpr std::uint32_t cookieSlots = 8;
constexpr std::uint32_t tosRamEnd = 0x1000;
constexpr std::uint32_t poolGap = 0x40000;  // room behind a music's data for work areas it does not declare

// Vectors of the TOS routines.
struct TosVector {
    std::uint32_t vector;
    std::uint32_t entry;
};
constexpr TosVector tosVectors[] = {
    {0x28, st_tos::lineA},        {0x70, st_tos::verticalBlank}, {0x84, st_tos::gemdos},
    {0xB4, st_tos::bios},         {0xB8, st_tos::xbios},         {0x114, st_tos::timerC},
};

// The MFP as TOS leaves it: vectors from $100 with software end of interrupt,
// timer C at 200 Hz (prescale 64, data 192), timer D as the serial port's
// clock (prescale 4, data 2) with no interrupt, the serial and keyboard
// channels enabled (nothing drives them here) and timer C's.
struct MfpSetting {
    std::uint32_t reg;
    std::uint8_t value;
};
constexpr MfpSetting tosMfp[] = {
    {mfp_register::vr, 0x48},   {mfp_register::tcdr, 192}, {mfp_register::tddr, 2},
    {mfp_register::tcdcr, 0x51}, {mfp_register::iera, 0x1E}, {mfp_register::imra, 0x1E},
    {mfp_register::ierb, 0x64}, {mfp_register::imrb, 0x64},
};

void putLong(std::uint8_t* at, std::uint32_t value)
{
    at[0] = std::uint8_t(value >> 24);
    at[1] = std::uint8_t(value >> 16);
    at[2] = std::uint8_t(value >> 8);
    at[3] = std::uint8_t(value);
}

void putWord(std::uint8_t* at, std::uint16_t value)
{
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value);
}

constexpr std::uint32_t cookie(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint8_t(name[3]);
}

}  // namespace

bool StBoard::plug(M68k& cpu, StepSynth& output, const MachineSettings&)
{
    cpu_ = &cpu;
    ym_.attach(&output, ymScale, ymSource);
    mfp_.attach(clock, mfpChanged, this);
    mfp_.setTimerBEvents(Mfp68901::EventSource{this, lineEndsBefore, cycleOfLineEnd});

    Bus68& bus = cpu.bus();
    const BusDevice68 video{.context = this, .readByte = readVideo, .writeByte = writeVideo};
    const BusDevice68 ym{.context = this, .readByte = readYm, .writeByte = writeYm};
    const BusDevice68 mfp{.context = this, .readByte = readMfp, .writeByte = writeMfp};
    const BusDevice68 acia{.context = this, .readByte = readAcia};
    const BusDevice68 tos{.context = this, .readWord = readTos};
    const bool plugged = bus.mapDevice(videoFirst, videoLast, video) && bus.mapDevice(ymFirst, ymLast, ym) &&
                         bus.mapDevice(mfpFirst, mfpLast, mfp) && bus.mapDevice(aciaFirst, aciaLast, acia) &&
                         bus.mapDevice(st_tos::base, st_tos::base + ((stTosRomSize + 1) & ~1u) - 1, tos);
    if (!plugged)
        return false;
    if (model_ != Model::ste) {
        const BusDevice68 absentDma{.context = this, .writeByte = writeAbsentDma};
        return bus.mapDevice(dmaFirst, dmaLast, absentDma);
    }

    lmc_.attach(&output, mixChanged, this);
    dma_.attach(bus.ram(), bus.ramSize(), &output, dmaScale, soundActiveChanged, this, &lmc_, clock);
    const BusDevice68 dma{.context = this, .readByte = readDmaByte, .readWord = readDmaWord,
                          .writeByte = writeDmaByte, .writeWord = writeDmaWord};
    return bus.mapDevice(dmaFirst, dmaLast, dma);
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
    configureTosMfp(cycle);
    std::fill(std::begin(video_), std::end(video_), std::uint8_t(0));
    video_[video_register::memoryConfiguration] = fourMegabytes;
    video_[video_register::syncMode] = fiftyHertz;
    std::uint32_t screen = ramBytes - screenBytes;
    video_[video_register::baseHigh] = std::uint8_t(screen >> 16);
    video_[video_register::baseMiddle] = std::uint8_t(screen >> 8);
    origin_ = cycle;
    nextBlank_ = cycle + cyclesPerFrame;
    blankPending_ = false;
    interruptLevelChanged();
}

void StBoard::configureTosMfp(std::uint64_t cycle)
{
    for (const MfpSetting& setting : tosMfp)
        mfp_.write(setting.reg, setting.value, cycle);
}

void StBoard::prepareMemory(std::uint8_t* ram, std::uint32_t size, std::uint32_t, std::uint32_t dataEnd)
{
    using namespace system_variable;
    for (const TosVector& v : tosVectors)
        putLong(ram + v.vector, v.entry);

    const std::uint32_t screen = size - screenBytes;
    putLong(ram + memvalid, 0x752019F3);
    ram[memcntlr] = fourMegabytes;
    putLong(ram + phystop, size);
    putLong(ram + membot, tosRamEnd);
    putLong(ram + memtop, screen);
    putLong(ram + memval2, 0x237698AA);
    putLong(ram + vBasAd, screen);
    putWord(ram + vblsem, 1);
    putWord(ram + nvbls, 8);
    putLong(ram + vblQueue, vblList);
    putLong(ram + sysbase, st_tos::osHeader);
    putLong(ram + memval3, 0x5555AAAA);

    // Malloc's pool: from well behind the music to the screen.
    std::uint32_t pool = std::min(screen, (dataEnd + poolGap + 15) & ~15u);
    putLong(ram + poolNext, pool);
    putLong(ram + poolEnd, screen);

    // The cookie jar: the machine and its sound hardware.
    const bool ste = model_ == Model::ste;
    const std::uint32_t cookies[][2] = {
        {cookie("_CPU"), 0},
        {cookie("_VDO"), ste ? 0x00010000u : 0u},
        {cookie("_MCH"), ste ? 0x00010000u : 0u},
        {cookie("_SND"), ste ? 0x3u : 0x1u},  // bit 0 the YM-2149, bit 1 8-bit DMA sound
        {0, cookieSlots},
    };
    std::uint32_t at = cookieJar;
    for (const auto& entry : cookies) {
        putLong(ram + at, entry[0]);
        putLong(ram + at + 4, entry[1]);
        at += 8;
    }
    putLong(ram + pCookies, cookieJar);
}

std::uint32_t StBoard::videoCounter(std::uint64_t cycle) const
{
    using namespace video_register;
    std::uint32_t base = std::uint32_t(video_[baseHigh]) << 16 | std::uint32_t(video_[baseMiddle]) << 8;
    if (model_ == Model::ste)
        base |= video_[baseLow] & 0xFE;
    std::uint64_t inFrame = (cycle - origin_) % cyclesPerFrame;
    std::uint32_t line = std::uint32_t(inFrame / cyclesPerLine);
    std::uint32_t inLine = std::uint32_t(inFrame % cyclesPerLine);
    if (line < firstDisplayedLine)
        return base;
    if (line >= firstDisplayedLine + displayedLines)
        return base + displayedLines * 160;
    std::uint32_t fetched = inLine <= displayStart ? 0 : std::min<std::uint32_t>(inLine - displayStart, 320) / 2;
    return base + (line - firstDisplayedLine) * 160 + (fetched & ~1u);
}

void StBoard::raiseVerticalBlanks(std::uint64_t cycle)
{
    if (cycle <= nextBlank_)
        return;
    std::uint64_t blanks = (cycle - 1 - nextBlank_) / cyclesPerFrame + 1;
    nextBlank_ += blanks * cyclesPerFrame;
    if (!blankPending_) {
        blankPending_ = true;
        interruptLevelChanged();
    }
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
    raiseVerticalBlanks(cycle);
}

std::uint64_t StBoard::nextInterruptCycle() const
{
    std::uint64_t next = std::min(mfp_.nextInterruptCycle(), nextBlank_);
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
    if (level == verticalBlankLevel) {
        blankPending_ = false;
        interruptLevelChanged();
    }
    return -1;
}

void StBoard::interruptLevelChanged()
{
    if (!cpu_)
        return;
    int level = mfp_.interruptRequested() ? Mfp68901::interruptLevel68k : blankPending_ ? verticalBlankLevel : 0;
    cpu_->setInterruptLevel(level);
}

// The log goes straight to the YM: its writes are the register writes.
void StBoard::setRegisterLog(RegisterLog log, void* context)
{
    static_assert(std::is_same_v<RegisterLog, Ym2149::WriteObserver>);
    ym_.setWriteObserver(log, context);
}

std::uint8_t StBoard::readVideo(void* context, std::uint32_t address, std::uint64_t cycle)
{
    using namespace video_register;
    auto* board = static_cast<StBoard*>(context);
    std::uint32_t offset = address - videoFirst;
    switch (offset) {
    case counterHigh: return std::uint8_t(board->videoCounter(cycle) >> 16);
    case counterMiddle: return std::uint8_t(board->videoCounter(cycle) >> 8);
    case counterLow: return std::uint8_t(board->videoCounter(cycle));
    case syncMode: return board->video_[offset] | fiftyHertz;
    case baseLow: return board->model_ == Model::ste ? board->video_[offset] : 0;
    default: return board->video_[offset];
    }
}

void StBoard::writeVideo(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t)
{
    static_cast<StBoard*>(context)->video_[address - videoFirst] = value;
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

std::uint8_t StBoard::readAcia(void*, std::uint32_t address, std::uint64_t)
{
    bool status = (address & 3) == 0;  // $FFFC00 keyboard, $FFFC04 MIDI; the data registers at +2
    return status ? aciaTransmitterEmpty : 0;
}

std::uint16_t StBoard::readTos(void*, std::uint32_t address, std::uint64_t)
{
    std::uint32_t offset = address - st_tos::base;
    std::uint8_t high = offset < stTosRomSize ? stTosRom[offset] : 0;
    std::uint8_t low = offset + 1 < stTosRomSize ? stTosRom[offset + 1] : 0;
    return std::uint16_t(high << 8 | low);
}

void StBoard::mfpChanged(void* context)
{
    static_cast<StBoard*>(context)->interruptLevelChanged();
}

// The display-enable signal falls at the end of each displayed line: timer
// B's events in its event mode.
std::uint64_t StBoard::lineEndsBefore(void* context, std::uint64_t cycle)
{
    auto* board = static_cast<StBoard*>(context);
    if (cycle <= board->origin_)
        return 0;
    std::uint64_t elapsed = cycle - board->origin_;
    std::uint64_t frames = elapsed / cyclesPerFrame;
    std::uint64_t inFrame = elapsed % cyclesPerFrame;
    // Line ends of this frame at cycles first * 512 + 376 + k * 512, k < 200, before inFrame.
    std::uint64_t firstEnd = std::uint64_t(firstDisplayedLine) * cyclesPerLine + displayEnd;
    std::uint64_t inThisFrame = inFrame <= firstEnd ? 0 : std::min<std::uint64_t>((inFrame - firstEnd - 1) / cyclesPerLine + 1, displayedLines);
    return frames * displayedLines + inThisFrame;
}

std::uint64_t StBoard::cycleOfLineEnd(void* context, std::uint64_t index)
{
    auto* board = static_cast<StBoard*>(context);
    std::uint64_t frame = index / displayedLines;
    std::uint64_t line = firstDisplayedLine + index % displayedLines;
    return board->origin_ + frame * cyclesPerFrame + line * cyclesPerLine + displayEnd;
}

// The STE's DMA sound registers on an ST: nothing there, but the machine
// hears of it. A word write comes as two byte writes; either tells.
void StBoard::writeAbsentDma(void* context, std::uint32_t address, std::uint8_t, std::uint64_t)
{
    auto* board = static_cast<StBoard*>(context);
    if (board->missingRegister_)
        board->missingRegister_(board->missingRegisterContext_, address);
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

// The STE's DMA sound, its active line and the LMC1992's mix.

std::uint8_t StBoard::readDmaByte(void* context, std::uint32_t address, std::uint64_t cycle)
{
    return static_cast<StBoard*>(context)->dma_.readByte(address - dmaFirst, cycle);
}

std::uint16_t StBoard::readDmaWord(void* context, std::uint32_t address, std::uint64_t cycle)
{
    return static_cast<StBoard*>(context)->dma_.readWord(address - dmaFirst, cycle);
}

void StBoard::writeDmaByte(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle)
{
    static_cast<StBoard*>(context)->dma_.writeByte(address - dmaFirst, value, cycle);
}

void StBoard::writeDmaWord(void* context, std::uint32_t address, std::uint16_t value, std::uint64_t cycle)
{
    static_cast<StBoard*>(context)->dma_.writeWord(address - dmaFirst, value, cycle);
}

// The active line: GPIP7 through the monitor type, and a fall is one event
// on timer A's input.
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
