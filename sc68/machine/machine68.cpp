/*
 * Runs one music at a time on the 68000 and the board of chips its hardware flags name. start
 * picks the board, rebuilds RAM and the bus, and runs the init routine. runPass then calls the
 * play routine once for each pass and idles the processor in the ROM until the pass ends, and stop
 * calls the exit routine. Every routine runs in slices cut at the board's next interrupt cycle,
 * with the board brought up to the processor after each slice. start must succeed before runPass
 * or stop do anything: both check board_, which start sets only on success.
 */
#include "machine/machine68.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/alloc68.h"
#include "core/big_endian.h"
#include "core/error68.h"
#include "core/muldiv68.h"
#include "file/file68.h"

namespace sc68 {
namespace {

// The machine's ROM at romFirst (68000 code, one word an entry).
constexpr std::uint32_t idleEntry = 0x0;         // wait for interrupts, for ever
// Vectors 4 and up point here; the RTE at offset 6 pops the plain exception frame.
constexpr std::uint32_t returnEntry = 0x6;       // where exception vectors point
// Vectors 2 and 3 point here: bus and address errors push eight bytes more, which the addq drops
// before the RTE.
constexpr std::uint32_t faultReturnEntry = 0x8;  // the same for bus and address errors
// The whole range, zeros past the code (what the ROM's handler reads there
// too), so that the processor finds every entry's instruction with the four
// words after it in the bytes and runs it without going through the bus.
constexpr std::uint8_t romBytes[Machine68::romLast - Machine68::romFirst + 1] = {
    0x4E, 0x72, 0x23, 0x00,  // 0: stop #$2300
    0x60, 0xFA,              // 4: bra.s 0
    0x4E, 0x73,              // 6: rte
    0x50, 0x8F,              // 8: addq.l #8,a7   drop the group-0 frame's extra words
    0x4E, 0x73,              // a: rte
};

constexpr int vectorCount = 256;  // exception vectors 0-255 (0x000-0x3FF)
// Caps the number of slices a loop runs, so it ends even when slices keep making no progress.
constexpr int idleSliceGuard = 1 << 20;

}  // namespace

Machine68::~Machine68()
{
    // The RAM is detached from the bus before it is freed, so the bus never holds a freed pointer.
    cpu_.bus().attachRam(nullptr, 0);
    free68(ram_);
}

BoardChoice Machine68::boardChoice(const music& track) const
{
    constexpr std::uint32_t ste = hardwareAtariSt | hardwareSteDma;
    const std::uint32_t hardware = track.hardware;
    if (hardware == hardwareAmiga)
        return {hardwareAmiga, "the file names Paula"};
    // hardwareSteDma alone is accepted too; it counts as STE through the bit test below.
    if (hardware != hardwareAtariSt && hardware != ste && hardware != hardwareSteDma)
        return {0, "hardware not emulated"};
    // Reached only for Atari music: Amiga music has already returned above.
    if (forcedModel_)
        return {*forcedModel_ == AtariModel::ste ? ste : hardwareAtariSt, "forced by the caller"};
    // The STE has the YM-2149 whether the music names it or not.
    const bool onSte = track.model == AtariModel::ste || (hardware & hardwareSteDma);
    // A reason the file gives takes precedence over the generic ones.
    const char* reason = track.modelReason ? track.modelReason
                         : onSte           ? "the file names STE DMA sound"
                                           : "the file names the YM-2149 only";
    return {onSte ? ste : hardwareAtariSt, reason};
}

Board68* Machine68::boardFor(const music& track)
{
    switch (boardChoice(track).hardware) {
    case hardwareAmiga: return &amiga_;
    case hardwareAtariSt: return &st_;
    case hardwareAtariSt | hardwareSteDma: return &ste_;
    default: break;
    }
    // Reached when boardChoice gave 0.
    recordError("hardware not emulated: flags [0x%X]", track.hardware);
    return nullptr;
}

bool Machine68::prepareMemory(const music& track, Board68& board)
{
    if (track.load_address & 1) {
        recordError("music load address [0x%X] is odd", track.load_address);
        return false;
    }
    // Summed in 64 bits so the end cannot wrap: 0xFFFFFF00 + 0x200 gives 0x100000100, which is
    // over 32 bits, so the size is 0 and the music is refused.
    std::uint64_t end = std::uint64_t(track.load_address) + track.data_size;
    std::uint32_t size = end <= 0xFFFFFFFFu ? board.ramSizeFor(std::uint32_t(end)) : 0;
    if (!size || !track.data) {
        recordError("music does not fit in memory [0x%X + 0x%X]", track.load_address, track.data_size);
        return false;
    }
    // RAM is reallocated only when the size changes; otherwise it is cleared in place.
    if (size != ramSize_) {
        cpu_.bus().attachRam(nullptr, 0);
        free68(ram_);
        // Zeroed before allocating, so a failed calloc68 leaves ram_ null with a size of 0.
        ramSize_ = 0;
        ram_ = static_cast<std::uint8_t*>(calloc68(size));  // cleared, untouched
        if (!ram_) {
            recordError("memory allocation [%u bytes of RAM]", size);
            return false;
        }
        ramSize_ = size;
    } else {
        std::memset(ram_, 0, ramSize_);  // the last track's
    }
    // Vectors 0 and 1 (the reset stack and PC) stay 0. For example, vector 3 at 0x00C gets
    // 0xF00008 and vector 5 gets 0xF00006.
    for (int vector = 2; vector < vectorCount; ++vector)
        big_endian::write32(ram_ + 4 * vector, romFirst + (vector < 4 ? faultReturnEntry : returnEntry));
    // The board's system data goes in first, so the music's bytes overwrite any of it that
    // overlaps.
    board.prepareMemory(ram_, ramSize_, track.load_address, std::uint32_t(end));
    std::memcpy(ram_ + track.load_address, track.data, track.data_size);
    return true;
}

bool Machine68::start(const music& track, const MachineSettings& settings)
{
    // Cleared first, so any failure below leaves started() false and runPass returning 0.
    board_ = nullptr;
    if (track.replay) {
        recordError("replay [%s] not available: external replays are not shipped", track.replay);
        return false;
    }
    if (track.frequency < 1 || track.frequency > highestFrequency) {
        recordError("replay frequency [%u] out of range [1-%u]", track.frequency, highestFrequency);
        return false;
    }
    Board68* board = boardFor(track);
    if (!board || !prepareMemory(track, *board))
        return false;

    const std::uint32_t clock = board->cpuClock();
    // Samples in a pass rounded up, plus one. At 44100 Hz and 50 passes a second: (44100 + 49) /
    // 50 = 882, plus 1 gives 883.
    const std::uint32_t longestPass = (settings.samplingRate + track.frequency - 1) / track.frequency + 1;
    if (!output_.configure(settings.samplingRate, clock, longestPass)) {
        recordError("memory allocation [output buffers]");
        return false;
    }

    Bus68& bus = cpu_.bus();
    // The previous track's devices are removed before the RAM, the ROM and this board are mapped.
    bus.unmapDevices();
    bus.attachRam(ram_, ramSize_);
    BusDevice68 rom;
    rom.memory = romBytes;
    rom.memorySize = std::size(romBytes);
    rom.context = this;
    rom.readWord = readRom;
    if (!bus.mapDevice(romFirst, romLast, rom) || !board->plug(cpu_, output_, settings)) {
        recordError("hardware could not be plugged in");
        return false;
    }
    cpu_.setResetHook(resetDevices, this);
    cpu_.setAcknowledgeHook(acknowledge, this);
    cpu_.setFaultHook(faulted, this);
    board->setRegisterLog(registerLog_ ? chipRegisterWritten : nullptr, this);
    board->setMissingRegisterHook(missingRegisterWritten, this);
    board_ = board;
    frequency_ = track.frequency;
    timer_ = track.timer;
    loadAddress_ = track.load_address;
    // The play entry is at +8; stop calls the exit entry at +4.
    playAddress_ = track.load_address + 8;
    for (FaultRecord& record : faults_)
        record = FaultRecord{};
    passIndex_ = 0;
    handlerRunning_ = false;
    // The stack grows down from the load address when at least lowestStackTop lies below it. For
    // example, a load at 0x10000 gives a stack top of 0x10000, while a load at 0x800 gives the top
    // of RAM.
    stackTop_ = track.load_address >= lowestStackTop ? track.load_address : ramSize_;

    // The init routine.
    // Nothing of an earlier track reaches this one: the interrupt input is
    // what this board's chips request from their reset on.
    std::uint64_t now = cpu_.cycles();
    trackStart_ = now;
    // Clears any request left by the previous board before this board's reset sets the interrupt
    // level again.
    cpu_.setInterruptLevel(0);
    board->reset(now);
    output_.restart(now);
    enterRunningState(romFirst + idleEntry);
    cpu_.setD(0, track.d0);
    cpu_.setD(1, board == &ste_ ? 0 : 1);
    cpu_.setD(2, track.data_size);
    cpu_.setA(0, track.load_address);
    // The budget is one second of cycles.
    runRoutine(track.load_address, clock, Routine::init);  // a second at most
    // Set only after init has run, so stop calls the exit routine once for this track.
    exitDue_ = true;

    // The first pass starts where init ended; what the chips did during init
    // stands as the output's starting level.
    origin_ = cpu_.cycles();
    // The chips are brought up to origin_ before the output restarts there, so the levels entered
    // at origin_ are those that init left.
    board->runUntil(origin_);
    output_.restart(origin_);
    board->enterLevels(origin_);
    return true;
}

void Machine68::enterRunningState(std::uint32_t pc)
{
    M68kRegisters registers{};
    registers.sr = runningSr;
    registers.ssp = stackTop_;
    registers.usp = stackTop_ - 0x400;
    registers.pc = pc;
    cpu_.setRegisters(registers);
}

std::uint64_t Machine68::passStart(std::uint64_t pass) const
{
    // Uses the floor of pass × clock / frequency, so pass lengths vary by one cycle but never
    // drift. With 7093790 Hz at 50 passes a second, pass 1 starts 141875 cycles in and pass 2
    // starts 283751 cycles in.
    return origin_ + mulDivFloor(pass, board_->cpuClock(), frequency_);
}

int Machine68::runPass(std::int16_t* frames)
{
    if (!board_)
        return 0;
    const std::uint64_t start = passStart(passIndex_);
    const std::uint64_t end = passStart(passIndex_ + 1);
    output_.beginPass(start);

    bool playReturned = true;
    std::uint64_t now = cpu_.cycles();
    // When the processor is already at or past end (the last instruction ran over), play is
    // skipped this pass and only the board is run.
    if (now < end) {
        if (cpu_.halted()) {  // a double fault in the previous pass: start afresh
            cpu_.setRegisters(cpu_.registers());
            handlerRunning_ = false;
        }
        // The level play runs at: its timer's, else the machine's own.
        const int level = std::max(board_->enterReplayInterrupt(timer_, now), (runningSr >> 8) & 7);
        if (handlerRunning_) {
            // An interrupt handler was running when the last pass ended: the
            // play routine interrupts it, as the timer that calls it would,
            // and the handler goes on when it returns.
            M68kRegisters interrupted = cpu_.registers();
            // The mask is never lowered below the interrupted handler's own: a handler at 4 with
            // play at 3 keeps 4.
            int mask = std::max((interrupted.sr >> 8) & 7, level);
            cpu_.setSr(std::uint16_t(0x2000 | mask << 8));
            playReturned = runRoutine(playAddress_, end - now, Routine::play) == M68kExit::returned;
            board_->leaveReplayInterrupt(timer_, cpu_.cycles());
            // A play routine that was cut off leaves the processor where it stopped instead of
            // restoring the handler.
            if (playReturned)
                cpu_.setRegisters(interrupted);
        } else {
            cpu_.setSr(std::uint16_t(0x2000 | level << 8));
            cpu_.setSsp(stackTop_);
            playReturned = runRoutine(playAddress_, end - now, Routine::play) == M68kExit::returned;
            board_->leaveReplayInterrupt(timer_, cpu_.cycles());
            if (playReturned)
                enterIdle();
        }
    }
    idleUntil(end);
    board_->runUntil(end);
    // True when the pass ended with the processor neither in STOP nor halted, that is, inside some
    // handler; the next pass then interrupts it.
    handlerRunning_ = playReturned && !cpu_.stopped() && !cpu_.halted();
    if (registerLog_)
        registerLog_(registerLogContext_, -1, int(passIndex_), end - trackStart_);
    ++passIndex_;
    return output_.endPass(end, frames, board_->blend(), board_->gain());
}

// Where the processor's next slice ends: at `end`, or just after the cycle
// at which a chip will next interrupt, whichever comes first.
std::uint64_t Machine68::sliceEnd(std::uint64_t end) const
{
    std::uint64_t now = cpu_.cycles();
    std::uint64_t interrupt = board_->nextInterruptCycle();
    if (interrupt == Board68::never)
        return end;
    // The slice is at least one cycle long even when an interrupt is already due. With now at
    // 1000, an interrupt due at 900 and end at 5000, the slice ends at 1001.
    return std::min(end, std::max(interrupt + 1, now + 1));
}

M68kExit Machine68::runRoutine(std::uint32_t address, std::uint64_t budget, Routine routine)
{
    // routineLimit_ caps the routine across all its slices, whatever the pass allows.
    const std::uint64_t end = cpu_.cycles() + std::min(budget, routineLimit_);
    routine_ = routine;
    M68kRun run = cpu_.callSubroutine(address, sliceEnd(end) - cpu_.cycles());
    for (int slice = 0; slice < idleSliceGuard; ++slice) {
        // Only a spent slice or a STOP waiting for an interrupt counts as still running; every
        // other exit ends the routine.
        bool waiting = run.exit == M68kExit::budget || run.exit == M68kExit::stopped;
        if (!waiting || cpu_.cycles() >= end)
            break;
        board_->runUntil(cpu_.cycles());
        run = cpu_.continueSubroutine(sliceEnd(end) - cpu_.cycles());
    }
    // A halt is not counted as an overrun; the fault hook records it.
    if (run.exit != M68kExit::returned && run.exit != M68kExit::halted)
        recordFault(ReplayFault::overrun, address, 0);
    // Anything faulting from here on, between routine calls, is put down to an interrupt handler.
    routine_ = Routine::interrupt;
    return run.exit;
}

void Machine68::enterIdle()
{
    cpu_.setSr(runningSr);
    cpu_.setSsp(stackTop_);
    cpu_.setPc(romFirst + idleEntry);
}

void Machine68::idleUntil(std::uint64_t end)
{
    for (int slice = 0; slice < idleSliceGuard; ++slice) {
        std::uint64_t now = cpu_.cycles();
        if (now >= end)
            break;
        cpu_.run(sliceEnd(end) - now);
        board_->runUntil(cpu_.cycles());
    }
}

void Machine68::stop()
{
    // Does nothing before a successful start or when the exit routine has already been called.
    if (!board_ || !exitDue_)
        return;
    exitDue_ = false;
    if (cpu_.halted())
        cpu_.setRegisters(cpu_.registers());
    cpu_.setSr(runningSr);
    cpu_.setSsp(stackTop_);
    runRoutine(loadAddress_ + 4, board_->cpuClock() / 10, Routine::exit);  // a tenth of a second at most
}

void Machine68::recordFault(ReplayFault kind, std::uint32_t pc, std::uint32_t address)
{
    FaultRecord& record = faults_[int(kind)];
    // Only the first fault of each kind is kept until the next start.
    if (record.seen)
        return;
    record.seen = true;
    record.routine = routine_;
    record.pc = pc & Bus68::addressMask;
    record.address = address;
    record.pass = passIndex_;
}

bool Machine68::nextFault(ReplayFault& kind, FaultRecord& record)
{
    // Faults are handed out in enum order, each once.
    for (int n = 0; n < int(ReplayFault::kinds); ++n) {
        if (faults_[n].seen && !faults_[n].reported) {
            faults_[n].reported = true;
            kind = ReplayFault(n);
            record = faults_[n];
            return true;
        }
    }
    return false;
}

void Machine68::setRegisterLog(RegisterLog log, void* context)
{
    registerLog_ = log;
    registerLogContext_ = context;
    // Before any start there is no board to tell; start passes the log to the board itself.
    if (board_)
        board_->setRegisterLog(log ? chipRegisterWritten : nullptr, this);
}

void Machine68::chipRegisterWritten(void* context, int reg, std::uint8_t value, std::uint64_t cycle)
{
    auto* machine = static_cast<Machine68*>(context);
    if (machine->registerLog_)
        machine->registerLog_(machine->registerLogContext_, reg, value, cycle - machine->trackStart_);
}

void Machine68::missingRegisterWritten(void* context, std::uint32_t address)
{
    auto* machine = static_cast<Machine68*>(context);
    machine->recordFault(ReplayFault::missingRegister, machine->cpu_.pc(), address);
}

int Machine68::acknowledge(void* context, int level)
{
    auto* machine = static_cast<Machine68*>(context);
    // With no board, every level takes its autovector.
    return machine->board_ ? machine->board_->acknowledge(level, machine->cpu_.cycles()) : -1;
}

void Machine68::faulted(void* context, M68kFault fault, std::uint32_t pc, std::uint32_t address)
{
    // Indexed by the M68kFault value, so this order must match that enumeration's.
    static constexpr ReplayFault kinds[] = {ReplayFault::addressError,
                                            ReplayFault::illegalInstruction,
                                            ReplayFault::privilegeViolation,
                                            ReplayFault::lineA,
                                            ReplayFault::lineF,
                                            ReplayFault::doubleFault};
    auto* machine = static_cast<Machine68*>(context);
    // A line-A opcode on a board whose system software handles it, such as the ST's, is not
    // recorded as a fault.
    if (fault == M68kFault::lineA && machine->board_ && machine->board_->lineAIsSystemCall())
        return;
    machine->recordFault(kinds[int(fault)], pc, address);
}

std::uint16_t Machine68::readRom(void*, std::uint32_t address, std::uint64_t)
{
    std::uint32_t offset = address - romFirst;
    // A word read outside the table returns 0: offset 0x1F would need byte 0x20, which is outside
    // the 32-byte table.
    return offset + 1 < std::size(romBytes) ? std::uint16_t(romBytes[offset] << 8 | romBytes[offset + 1]) : 0;
}

void Machine68::resetDevices(void* context)
{
    auto* machine = static_cast<Machine68*>(context);
    // The 68000's RESET instruction resets the board's chips at the present cycle.
    if (machine->board_)
        machine->board_->reset(machine->cpu_.cycles());
}

}  // namespace sc68
