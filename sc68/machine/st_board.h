// The Atari ST as music needs it (the STE is its variant with DMA sound).
//
// Clocks (PAL machines; each chip takes its own and states the relation):
// - the 68000 at 8021247 Hz: the 32.084988 MHz master clock of the PAL ST,
//   STF, STFM and STE divided by 4 (the master clock as measured on those
//   boards, AtariAge forums, "Mystery of the ST's weird clock oscillator
//   frequency choices"; the GLUE and the 68000 run at master / 4). The
//   video timing counts these cycles;
// - the YM-2149 at 8010613 / 4 = 2002653.25 Hz on the ST and the STE: a
//   tone period P plays at 8010613 / 64P Hz, the pitch recordings of STE
//   music confirm. Whether a plain ST's YM runs from the master clock
//   instead (32.084988 MHz / 16 = 2005311.75 Hz, 0.13% higher) no
//   documentation found here settles: the ST keeps the same clock;
// - the MFP at its own 2.4576 MHz crystal (mfp68901.h);
// - the STE's DMA sound at its own 8010613 Hz oscillator (ste_dma.h).
//
// - 68000 at 8021247 Hz (PAL); 4 MiB of RAM from address 0.
// - The YM-2149 sound chip at $FF8800 (register select and read) and $FF8802
//   (write), repeated every 4 bytes up to $FF88FF, on the upper half of the
//   data bus (odd addresses reach nothing), clocked as above.
// - The MFP 68901 at the odd addresses $FFFA01-$FFFA2F: timers and the
//   interrupts of level 6, vectored; timer B's event input is the display's
//   line ends.
// - The video timing of a PAL colour display at $FF8000-$FF87FF (st_video.h:
//   frames of 313 lines of 512 cycles, 8021247 / 160256 = 50.053 Hz): its
//   vertical blank is the
//   interrupt of level 4, autovectored (vector $70), below the MFP's; its
//   line ends are timer B's events.
// - The keyboard/MIDI ACIAs at $FFFC00 report an empty transmitter, so code
//   that talks to the keyboard does not wait for ever; nothing is received.
// - TOS as music needs it (st_tos.s, in ROM at $FC0000): the vertical blank
//   and 200 Hz timer C handlers, the GEMDOS, BIOS and XBIOS calls replays
//   make, the system variables, and a cookie jar that says which machine
//   this is (_MCH, _SND), placed in RAM as TOS leaves them (st_tos_boot.h).
// Anything else in the I/O area reads 0 and ignores writes: no bus error.
// On the ST, writes into the STE's own registers (the DMA sound at
// $FF8900-$FF893F, the video's $FF820D, $FF820F, $FF8264/5) are told to the
// machine (setMissingRegisterHook): STE music that does not say so plays
// silent DMA sound on an ST.
//
// The chips' output: the YM-2149 in mono, on both sides.
//
// The STE (Model::ste) adds, on the same board:
// - the DMA sound at $FF8900-$FF893F (ste_dma.h), reading the same RAM,
//   with the MicroWire interface and through it the LMC1992 (lmc1992.h);
// - the DMA sound's active line on the MFP: it drives timer A's event input
//   (each fall, at a frame's end or when the program stops the sound, is one
//   event) and, exclusive-or the monitor-type line (high: the colour monitor
//   this board has), GPIP7, channel 15: the line is high while no frame
//   plays and pulses high at each frame's end;
// - the video base's low byte at $FF820D (st_video.h);
// - the output: the YM in mono on both sides, switched by the LMC1992's mix
//   command, summed with the DMA sound (at its level against the YM,
//   SteDma::levelAgainstYm), and the LMC1992 shaping the sum (volumes,
//   treble, bass) as the output stage;
// - the cookie jar says STE: _MCH and _VDO 0x00010000, _SND the YM and DMA
//   sound.
#pragma once
#include <cstdint>

#include "machine/board68.h"
#include "chips/lmc1992.h"
#include "chips/mfp68901.h"
#include "chips/st_video.h"
#include "chips/ste_dma.h"
#include "chips/ym2149.h"

namespace sc68 {

class StBoard final : public Board68 {
public:
    enum class Model : std::uint8_t { st, ste };

    static constexpr std::uint32_t clock = 8021247;     // PAL ST and STE 68000: 32084988 / 4, Hz
    static constexpr std::uint32_t ymSource = 8010613;  // the YM-2149's clock x 4, Hz (see above)
    static constexpr std::uint32_t ramBytes = 4u << 20;
    static constexpr std::uint32_t screenBytes = 32768;
    static constexpr int spuriousVector = 24;

    explicit StBoard(Model model) : model_(model) {}

    std::uint32_t cpuClock() const override { return clock; }
    std::uint32_t ramSizeFor(std::uint32_t needed) const override { return needed <= ramBytes ? ramBytes : 0; }
    bool plug(M68k& cpu, StepSynth& output, const MachineSettings& settings) override;
    void prepareMemory(std::uint8_t* ram, std::uint32_t size, std::uint32_t dataFirst, std::uint32_t dataEnd) override;
    int acknowledge(int level, std::uint64_t cycle) override;
    void reset(std::uint64_t cycle) override;
    void runUntil(std::uint64_t cycle) override;
    std::uint64_t nextInterruptCycle() const override;
    void enterLevels(std::uint64_t cycle) override;
    float blend() const override { return 0.0f; }
    float gain() const override { return model_ == Model::ste ? steOutputGain : stOutputGain; }
    bool lineAIsSystemCall() const override { return true; }
    void setRegisterLog(RegisterLog log, void* context) override;
    void setMissingRegisterHook(MissingRegister hook, void* context) override;

    // What an STE-only register at `address` is ("DMA sound", "video base low
    // byte", ...), or none when the plain ST has it too.
    static const char* steOnlyRegister(std::uint32_t address);
    int enterReplayInterrupt(char timer, std::uint64_t cycle) override;
    void leaveReplayInterrupt(char timer, std::uint64_t cycle) override;

    Ym2149& ym() { return ym_; }
    Mfp68901& mfp() { return mfp_; }

private:
    // The sound output stage.
    //
    // It is AC-coupled: the step synthesiser's high-pass at 5 Hz
    // (StepSynth), so the output carries no DC and a YM square settles
    // symmetric around 0. The corner is an estimate: no figure for the
    // coupling was found. The one description of the ST's audio circuit
    // found ("doit ST" hardware archive, chapter 19.1 "Audio",
    // mikrosk.github.io/doitarchive/doit_st/1301.htm) names the parts (C12
    // and C17 1 uF, Q1 2N3904, R13 8.2 kOhm, R17 3 kOhm, R12 820 Ohm, C7 47 uF
    // to the monitor) but not unambiguously how they are wired, and nothing
    // was found for the STE's outputs behind its LMC1992.
    //
    // The loudest the machine can make is a change over the whole swing,
    // held: through the coupling it swings the output by the whole swing,
    // up and down alike, plus the band-limited step's overshoot (at most
    // Gibbs' 8.95 % of an ideal band limit; 6 to 8 % measured here). That
    // sum is outputPeak (-0.07 dBFS), so the loudest sound is never clipped
    // and reaches above -1 dBFS both ways. On the ST
    // the whole swing is the YM's (three channels at step 31), on the STE
    // the YM's and the DMA sound's (255 of its 256 steps, at
    // SteDma::levelAgainstYm of the YM's).
    static constexpr float outputPeak = 32500.0f;
    static constexpr float stepOvershoot = 1.09f;  // a band-limited step's highest sample, its height 1 (Gibbs: 8.95 %)
    static constexpr float stOutputGain = outputPeak / stepOvershoot;
    static constexpr float steOutputGain = stOutputGain / (1.0f + SteDma::levelAgainstYm * 255.0f / 256.0f);
    // The YM's full swing and a DMA sample's step, in the chips' units.
    static constexpr float ymScale = 1.0f;
    static constexpr float dmaScale = ymScale * SteDma::levelAgainstYm / 256.0f;
    static constexpr int soundActiveGpip = 7;    // GPIP7: monitor type exclusive-or sound active
    static constexpr bool colourMonitor = true;  // the monitor-type line is high

    void runDma(std::uint64_t cycle);

    // The handlers the chips and the bus call, where the board has a part
    // in the answer (the DMA sound runs first, the YM's bus halves, the
    // interrupt level); the other devices' handlers are the chips' own.
    static std::uint8_t readYm(void* context, std::uint32_t address, std::uint64_t cycle);
    static void writeYm(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle);
    static std::uint8_t readMfp(void* context, std::uint32_t address, std::uint64_t cycle);
    static void writeMfp(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle);
    static void interruptChanged(void* context);
    static void soundActiveChanged(void* context, bool active, std::uint64_t cycle);
    static void mixChanged(void* context, std::uint64_t cycle);
    static void writeAbsentDma(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle);
    static void writeVideo(void* context, std::uint32_t address, std::uint8_t value, std::uint64_t cycle);
    static int replayTimer(char timer);  // the MFP channel of timer 'A'-'D', else -1

    Model model_;
    Ym2149 ym_;
    Mfp68901 mfp_;
    StVideo video_;
    SteDma dma_;  // the STE's; an ST's stays unattached
    Lmc1992 lmc_;
    M68k* cpu_ = nullptr;
    MissingRegister missingRegister_ = nullptr;  // told of the STE's registers written on an ST
    void* missingRegisterContext_ = nullptr;
};

}  // namespace sc68
