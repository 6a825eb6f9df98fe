// The machine a music runs on: RAM, the 68000 and the board of chips that
// the music's hardware flags name, and the replay passes that make its sound.
//
// Starting a music: the board is chosen and plugged in, RAM is cleared, the
// exception vectors point at a return-from-exception in the machine's own
// small ROM, the board places what its system software leaves in RAM, the
// music's data is placed at its load address and its init routine is called
// there with D0 = d0, D1 = 0 on the STE (else 1), D2 = the data's size and
// A0 = the data's address.
//
// The board: the Amiga's for Amiga music; for Atari music the ST's or the
// STE's, as the music's file asks (file68.h: music.model) unless the caller
// forces one (forceModel). Every track starts on a machine in the same
// state whatever played before: the 68000's interrupt input is the board's
// own, the chips count their clocks from the track's start, and the faults
// recorded are the track's.
//
// A replay pass: the play routine (load address + 8) is called at the pass's
// start with a budget of what is left of the pass; a routine that does not
// return in time is cut off there and the next pass calls it afresh. A music
// driven by one of the board's timers (the ST's MFP timers A-D) has its play
// routine called as that timer's interrupt would call it: at the interrupt's
// level with its channel in service, so that an interrupt of a lower level
// due at the same moment (the vertical blank) waits until play returns. For
// the rest of the pass the processor waits in the ROM on STOP #$2300. When a pass
// ends inside an interrupt handler, the next play call interrupts the handler
// (as the timer that calls a replay on the real machine would), with every
// register kept, and the handler goes on once play returns. The
// processor always runs in slices that end where a chip will next interrupt,
// so the chips' interrupts (Paula's audio interrupts; the ST's vertical blank
// and MFP timers) are taken at their own cycles, while a routine runs as
// while the processor waits. Passes are cpuClock / frequency cycles long
// (exactly, on average), and each completes the output samples that fall
// into it. When a track stops, its exit routine (load address + 4) is called.
//
// Every call runs under a budget: no music can hang the caller. What the
// music's routines run into (faults, a pass overrun) is recorded, the first
// time of each kind, for the caller to report.
#pragma once
#include <cstdint>
#include <optional>

#include "machine/amiga_board.h"
#include "machine/st_board.h"
#include "machine/board68.h"
#include "chips/step_synth.h"
#include "cpu/m68k.h"
#include "file/file68.h"

namespace sc68 {

// Where the processor was when something went wrong.
enum class Routine : std::uint8_t { init, play, exit, interrupt };

// What a music's code can run into.
enum class ReplayFault : std::uint8_t {
    addressError,
    illegalInstruction,
    privilegeViolation,
    lineA,
    lineF,
    doubleFault,
    overrun,          // a routine did not return within its budget
    missingRegister,  // a write into a register only another model has (the STE's on an ST)
    kinds
};

// The first time a fault of one kind happened since the track started.
struct FaultRecord {
    bool seen = false;
    bool reported = false;
    Routine routine = Routine::init;
    std::uint32_t pc = 0;       // the faulting instruction, or the routine's entry for an overrun
    std::uint32_t address = 0;  // the address an address error formed, or the missing register's
    std::uint64_t pass = 0;     // replay passes done before it
};

// The board a track gets and why.
struct BoardChoice {
    std::uint32_t hardware;  // the board's: hardwareAmiga, hardwareAtariSt or hardwareAtariSt | hardwareSteDma; 0: none
    const char* reason;      // in a few words
};

class Machine68 {
public:
    static constexpr std::uint32_t romFirst = 0xF00000;  // the machine's own code
    static constexpr std::uint32_t romLast = 0xF0001F;
    static constexpr std::uint16_t runningSr = 0x2300;       // supervisor, interrupts above level 3
    static constexpr std::uint32_t highestFrequency = 1000;  // replay passes a second
    static constexpr std::uint32_t lowestStackTop = 0x1000;

    Machine68() = default;
    Machine68(const Machine68&) = delete;
    Machine68& operator=(const Machine68&) = delete;
    ~Machine68();

    // Starts `track`: hardware, memory, init routine. False, with the reason
    // in the error list, when it cannot be played here.
    bool start(const music& track, const MachineSettings& settings);

    // From the next start on, every Atari music plays on `model` whatever
    // its file asks for; none: as its file asks.
    void forceModel(std::optional<AtariModel> model) { forcedModel_ = model; }
    std::optional<AtariModel> forcedModel() const { return forcedModel_; }

    // The board `track` gets, and why.
    BoardChoice boardChoice(const music& track) const;

    // Runs the next replay pass and writes the frames it completes into
    // `frames` (room for passFrames() frames); returns their count.
    int runPass(std::int16_t* frames);

    // Frames a pass completes at most.
    std::uint32_t passFrames() const { return output_.passSamples(); }

    // Calls the exit routine of the track started last, once.
    void stop();

    // Every sound-chip register write from now on goes to `log` with the
    // cycle counted from the track's start, and the end of each pass as
    // register -1 with the pass number as the value; none: no log. The
    // type is api68_register_log_t's, so the library's handler comes here as it is.
    using RegisterLog = void (*)(void* context, int reg, int value, unsigned long long cycle);
    void setRegisterLog(RegisterLog log, void* context);

    // The next fault not yet reported (marked reported now); false when none.
    bool nextFault(ReplayFault& kind, FaultRecord& record);

    // The most cycles a routine call (init, play, exit) runs, in all its
    // slices, whatever its pass gives it; M68k::noLimit (the default) for
    // none. For a caller that must bound its work more tightly than the
    // music's own timing would, such as a fuzzer: a routine cut off early
    // counts as one that did not return in time.
    void limitRoutineCycles(std::uint64_t cycles) { routineLimit_ = cycles; }

    std::uint64_t passesDone() const { return passIndex_; }
    std::uint32_t frequency() const { return frequency_; }
    bool started() const { return board_ != nullptr; }

    M68k& cpu() { return cpu_; }

private:
    Board68* boardFor(const music& track);
    M68kExit runRoutine(std::uint32_t address, std::uint64_t budget, Routine routine);
    std::uint64_t sliceEnd(std::uint64_t end) const;
    void recordFault(ReplayFault kind, std::uint32_t pc, std::uint32_t address);
    static int acknowledge(void* context, int level);
    static void chipRegisterWritten(void* context, int reg, std::uint8_t value, std::uint64_t cycle);
    static void faulted(void* context, M68kFault fault, std::uint32_t pc, std::uint32_t address);
    static void missingRegisterWritten(void* context, std::uint32_t address);
    bool prepareMemory(const music& track, Board68& board);
    std::uint64_t passStart(std::uint64_t pass) const;
    void enterIdle();
    void idleUntil(std::uint64_t end);
    void enterRunningState(std::uint32_t pc);
    static std::uint16_t readRom(void* context, std::uint32_t address, std::uint64_t cycle);
    static void resetDevices(void* context);

    M68k cpu_;
    StepSynth output_;
    AmigaBoard amiga_;
    StBoard st_{StBoard::Model::st};
    StBoard ste_{StBoard::Model::ste};
    Board68* board_ = nullptr;

    std::uint8_t* ram_ = nullptr;
    std::uint32_t ramSize_ = 0;
    std::uint32_t loadAddress_ = 0;
    std::uint32_t playAddress_ = 0;
    std::uint32_t stackTop_ = 0;
    std::uint32_t frequency_ = 0;
    char timer_ = 0;  // what calls the replay on its machine (music.timer)
    std::optional<AtariModel> forcedModel_;
    std::uint64_t origin_ = 0;     // cycle at which the first pass starts
    std::uint64_t passIndex_ = 0;  // passes done since the start
    bool exitDue_ = false;         // the track's exit routine has not been called yet
    bool handlerRunning_ = false;  // the last pass ended inside an interrupt handler
    std::uint64_t routineLimit_ = M68k::noLimit;
    std::uint64_t trackStart_ = 0;  // cycle at which the init routine was called
    RegisterLog registerLog_ = nullptr;
    void* registerLogContext_ = nullptr;
    Routine routine_ = Routine::interrupt;  // what the processor runs now
    FaultRecord faults_[int(ReplayFault::kinds)];
};

}  // namespace sc68
