// The MC68901 multi-function peripheral (MFP) of the Atari ST: its four
// timers and its interrupt controller, as music needs them.
//
// Registers: 24 bytes at the odd addresses $FFFA01-$FFFA2F (the chip sits on
// the low half of the data bus). A byte read at an even address finds nothing
// driving the bus and reads $FF; so do the offsets past the last register.
// The USART's five registers (SCR, UCR, RSR, TSR, UDR) read 0 and ignore
// writes: nothing here sends or receives.
//
// Timers. A timer counts pulses on an 8-bit main counter: each pulse takes one
// off it, and the pulse that finds it at 1 is a timeout instead: the counter
// is reloaded from the data register (0 counts 256) and the timer's interrupt
// channel is raised. In delay mode the pulses come from the prescaler, which
// divides the MFP's own 2457600 Hz clock by 4, 10, 16, 50, 64, 100 or 200, so a
// timer with prescale p and data d times out 2457600 / (p * d) times a second.
// In event mode (timers A and B only, control 8) each active transition of
// the timer's input is a pulse: timer A's input TAI (on the STE the DMA
// sound's end of frame), timer B's input TBI (the display-enable signal: with
// AER bit 3 at 0, the end of each displayed line). Pulse-width mode (controls
// 9-15) counts here as delay mode with the same prescale. Control values:
// TACR/TBCR bits 3-0 (bit 4, which resets the timer output, has nothing to
// act on), TCDCR bits 6-4 timer C and 2-0 timer D.
//   - Reading a data register gives the main counter as it runs.
//   - Writing it while the timer is stopped loads the counter too; while it
//     runs, only the register: the counter takes the new value at its next
//     timeout.
//   - Control 0 stops a timer: the counter keeps its value, the prescaler's
//     residual count is lost, so a timer started again counts a whole
//     prescale to its next pulse, from the counter where it stopped.
//   - A change of prescale without a stop keeps the prescaler's count: the
//     next pulse comes when that count reaches the new division (at the next
//     timer clock if it already has).
//
// Interrupts. 16 channels with fixed priorities, each a bit of the A (channels
// 15-8) or B (7-0) registers: GPIP7 15, GPIP6 14, timer A 13, receive buffer
// full 12, receive error 11, transmit buffer empty 10, transmit error 9,
// timer B 8, GPIP5 7, GPIP4 6, timer C 5, timer D 4, GPIP3-GPIP0 3-0. An event
// on a channel enabled in IER sets its pending bit (IPR); disabling a channel
// clears its pending bit, and events on a disabled channel are ignored.
// Writing IPR or ISR clears the bits written 0 and leaves the others. A
// pending channel requests an interrupt (IRQ, 68000 level 6) when IMR lets it
// through and no channel of its own or a higher priority is in service. The
// interrupt acknowledge takes the highest such channel: it passes the vector
// VR[7:4] * 16 + channel and clears the pending bit; with VR bit 3 (S,
// software end of interrupt) it also sets the channel's in-service bit (ISR),
// which the program clears by writing 0 to it; with S at 0 nothing stays in
// service (clearing S clears ISR). GPIP lines raise their channels on the
// transition AER selects (bit 1: 0 to 1, bit 0: 1 to 0); the transition
// detector sees the line's level exclusive-or its AER bit, so writing AER can
// cause a transition too. Lines DDR makes outputs take the GPIP register's
// bits; the others read the inputs the board drives (all high until it
// does: every GPIP source of the ST is active low).
//
// Time is the 68000's cycle count. The MFP's clock runs on its own crystal
// of 2.4576 MHz on every ST and STE, apart from the 32 MHz master clock
// (Atari's ST hardware documentation; TOS's 200 Hz system timer is timer C
// at prescale 64, data 192: 2457600 / 12288 = 200 exactly). Its clock is
// counted from the chip's reset, so a track's timers start in the same
// phase whatever ran before: timer clock n falls in CPU cycle reset +
// floor(n * cpuClock / 2457600), and the clocks before cycle reset + c are
// the first ceil(c * 2457600 / cpuClock); every timeout is placed from these
// two exact integer conversions, so there is no
// drift however long a music runs. A timer started at cycle c counts from the
// first timer clock at or after c. The chip runs lazily: each access first
// brings it up to the access's cycle, and runUntil(c) applies everything that
// happens before c, so a timeout at cycle t is seen from runUntil(t + 1) on
// (nextInterruptCycle() tells t in advance). A timer in delay mode has the
// cycle of its next timeout worked out when it starts, changes prescale or
// times out, and kept until then: bringing the chip up to a cycle before the
// earliest of them costs one comparison. Timer B counting the board's events
// asks the board at every step instead (its events are the board's to move).
#pragma once
#include <bit>
#include <cstdint>

#include "core/muldiv68.h"
#include "core/ratio68.h"

namespace sc68 {

// Registers, as offsets from $FFFA00.
namespace mfp_register {
constexpr std::uint32_t gpip = 0x01, aer = 0x03, ddr = 0x05, iera = 0x07, ierb = 0x09, ipra = 0x0B, iprb = 0x0D,
                        isra = 0x0F, isrb = 0x11, imra = 0x13, imrb = 0x15, vr = 0x17, tacr = 0x19, tbcr = 0x1B,
                        tcdcr = 0x1D, tadr = 0x1F, tbdr = 0x21, tcdr = 0x23, tddr = 0x25, scr = 0x27, ucr = 0x29,
                        rsr = 0x2B, tsr = 0x2D, udr = 0x2F;
}  // namespace mfp_register

// Interrupt channels, as their priorities.
namespace mfp_channel {
constexpr int gpip0 = 0, gpip1 = 1, gpip2 = 2, gpip3 = 3, timerD = 4, timerC = 5, gpip4 = 6, gpip5 = 7, timerB = 8,
              transmitError = 9, transmitEmpty = 10, receiveError = 11, receiveFull = 12, timerA = 13, gpip6 = 14,
              gpip7 = 15;
constexpr int count = 16;
}  // namespace mfp_channel

class Mfp68901 {
public:
    static constexpr std::uint32_t timerClock = 2457600;  // Hz
    static constexpr int interruptLevel68k = 6;
    static constexpr std::uint64_t never = ~std::uint64_t{0};
    static constexpr int timerCount = 4;                          // A, B, C, D
    static constexpr std::uint8_t softwareEndOfInterrupt = 0x08;  // VR bit 3 (S)

    // Called whenever interruptRequested() may have changed.
    using InterruptChanged = void (*)(void* context);

    // Timer B's event input, from the board's video timing: the count of
    // active transitions before `cycle` (those at cycles < cycle), and the
    // cycle of transition `index` (from 0, in time order). Null functions:
    // the input never moves.
    struct EventSource {
        void* context;
        std::uint64_t (*eventsBefore)(void* context, std::uint64_t cycle);
        std::uint64_t (*cycleOfEvent)(void* context, std::uint64_t index);
    };

    // The processor's clock (cycles a second) that the timer clock is placed
    // against, and who hears of interrupts. Resets the chip at cycle 0 and
    // sets every GPIP input high; timer B's input does not move.
    void attach(std::uint32_t cpuClock, InterruptChanged interruptChanged, void* context);

    // Connects timer B's event input (takes effect from the chip's present
    // cycle).
    void setTimerBEvents(const EventSource& source);

    // The 68901 after RESET, from `cycle` on: every register 0, timers
    // stopped, nothing pending or in service (the GPIP inputs are the board's
    // and stay as they are).
    void reset(std::uint64_t cycle);

    // Register access at `cycle` (offset from $FFFA00). Offsets that are no
    // register read $FF and ignore writes.
    std::uint8_t read(std::uint32_t offset, std::uint64_t cycle);
    void write(std::uint32_t offset, std::uint8_t value, std::uint64_t cycle);

    // Applies everything that happens before `cycle` (at every access and
    // every slice of the processor's: the way to the first timeout is short).
    void runUntil(std::uint64_t cycle)
    {
        if (cycle <= now_)
            return;
        now_ = cycle;
        if (cycle > firstTimeout_)
            runTimeouts(cycle);
    }

    // The earliest cycle at which the IRQ output may become active if no
    // register is written before (a timer's timeout on a channel that could
    // request); `never` when none will. Inputs the board drives are its own
    // to foresee.
    std::uint64_t nextInterruptCycle() const;

    // The IRQ output: a channel requests an interrupt now. (Every change of
    // what decides it ends in interruptsChanged(), which keeps the answer.)
    bool interruptRequested() const { return presentedRequest_; }

    // The interrupt acknowledge cycle at `cycle`: the vector number the chip
    // passes, with the pending and in-service bookkeeping; -1 when no channel
    // requests (the acknowledge finds nothing: spurious).
    int acknowledge(std::uint64_t cycle);

    // A handler of `channel` entered at `cycle` as its interrupt acknowledge
    // would leave it: in service with software end of interrupt (VR bit 3),
    // else nothing stays in service. The channel's pending bit is left alone.
    void enterService(int channel, std::uint64_t cycle);

    // The handler's end of interrupt at `cycle`: `channel` leaves service.
    void leaveService(int channel, std::uint64_t cycle);

    // One pulse on timer A's input TAI at `cycle`.
    void timerAEvent(std::uint64_t cycle);

    // The level of GPIP input `bit` (0-7) from `cycle` on.
    void setGpipInput(int bit, bool high, std::uint64_t cycle);

private:
    enum class Pulses : std::uint8_t {
        none,         // stopped, or an input that does not move
        prescaler,    // delay mode: one pulse every `prescale` timer clocks
        timerBInput,  // event mode on timer B: the event source's transitions
        timerAInput,  // event mode on timer A: timerAEvent calls
    };

    struct Timer {
        std::uint8_t control = 0;  // mode bits as written (0-15)
        std::uint8_t data = 0;     // the data register (0 counts 256)
        int counter = 256;         // the main counter (1-256) when pulse `base` was still to come
        Pulses pulses = Pulses::none;
        std::uint64_t base = 0;   // pulses are numbered from the last change of mode
        std::uint64_t phase = 0;  // prescaler: the timer clock of pulse 0
        std::uint32_t prescale = 1;
        // Delay mode: the cycle of the next timeout (cycleOfPulse of pulse
        // base + counter - 1), never when stopped or counting calls; 0 in
        // event mode on timer B (worked out at every step).
        std::uint64_t timeoutCycle = never;
    };

    static int timerChannel(int timer);
    static int reload(const Timer& timer) { return timer.data ? timer.data : 256; }

    // The largest a whose a × b / c fits 64 bits.
    static constexpr std::uint64_t largestScalable(std::uint32_t b, std::uint32_t c)
    {
        return b > c ? mulDivFloor(never, c, b) : never;
    }
    static constexpr std::uint32_t unattachedClock = 8000000;  // Hz, until attach() says

    std::uint64_t clocksBefore(std::uint64_t cycle) const;
    std::uint64_t cycleOfClock(std::uint64_t clock) const;
    // `clocks`: clocksBefore(cycle), looked at only when the prescaler counts.
    std::uint64_t pulsesBefore(const Timer& timer, std::uint64_t cycle, std::uint64_t clocks) const;
    std::uint64_t pulsesBefore(const Timer& timer, std::uint64_t cycle) const;
    std::uint64_t cycleOfPulse(const Timer& timer, std::uint64_t index) const;
    int runningCount(const Timer& timer, std::uint64_t cycle) const;
    void runTimer(int n, std::uint64_t cycle);
    void runTimeouts(std::uint64_t cycle);  // the timers whose timeout lies before `cycle`
    void placeTimeout(Timer& timer);
    void timeoutsChanged();
    void setControl(int n, std::uint8_t control, std::uint64_t cycle);
    void writeData(int n, std::uint8_t value);

    std::uint8_t gpipLevels() const;
    void gpipChanged(std::uint8_t before);
    void raise(int channel);
    // The channels in service and all below them wait (none in service:
    // bit_width 0, nothing waits).
    std::uint16_t belowService() const { return std::uint16_t((1u << std::bit_width(unsigned(isr_))) - 1); }
    // Channels that request an interrupt now.
    std::uint16_t requesting() const { return ipr_ & imr_ & ~belowService(); }
    // Enabled, unmasked, above those in service.
    std::uint16_t channelsThatCanRequest() const { return ier_ & imr_ & ~belowService(); }
    void interruptsChanged();

    Timer timers_[timerCount];
    std::uint8_t gpip_ = 0, aer_ = 0, ddr_ = 0, vr_ = 0;
    std::uint8_t inputs_ = 0xFF;                           // the GPIP lines as the board drives them
    std::uint16_t ier_ = 0, ipr_ = 0, isr_ = 0, imr_ = 0;  // A in bits 15-8, B in 7-0
    std::uint64_t now_ = 0;                                // everything before this cycle has been applied
    std::uint64_t clockOrigin_ = 0;                        // the reset's cycle: timer clock 0 falls there
    std::uint64_t firstTimeout_ = never;                   // the earliest timeoutCycle of the four
    bool presentedRequest_ = false;

    std::uint32_t cpuClock_ = unattachedClock;
    std::uint64_t lastClockedCycle_ = largestScalable(timerClock, unattachedClock);  // clocksBefore() past it: never
    std::uint64_t lastCycledClock_ = largestScalable(unattachedClock, timerClock);   // cycleOfClock() past it: never
    Ratio toClock_{timerClock, unattachedClock};                                     // timer clocks per cycle
    Ratio toCycle_{unattachedClock, timerClock};                                     // cycles per timer clock
    EventSource timerBEvents_ = {};
    InterruptChanged interruptChanged_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace sc68
