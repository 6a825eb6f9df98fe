// The YM-2149's analogue outputs as the Atari ST wires them.
//
// Each channel has a 5-bit logarithmic D/A converter: 32 steps about 1.5 dB
// apart, which the envelope walks through; a fixed volume v (0-15) sits on
// step 2v + 1. The ST ties the three channel pins together into one 1 kOhm
// resistor to ground (with 0.1 uF across it), and each pin behaves like a
// pull-up resistance to the 5 V supply whose value depends on its step. So
// the channels do not add: with G the sum of the three pins' conductances,
// the output is Vcc * G / (G + 1 / 1 kOhm) (described on the Hatari
// developers' list, May 2012, "Improved YM2149 sound").
//
// Where the numbers come from:
// - The 16 fixed volumes of one channel, measured on a Mega ST with an
//   oscilloscope and normalised to $F = 1 (Alive issue 9, "YM Volume
//   Levels"). Steps 0 and 1 are silent: the bottom envelope step and volume
//   0 both measure as the output at rest (measurements of a YM2149 on the
//   page "PSG-jikkenshitsu", d4.princess.ne.jp/msx/psg). The even steps lie
//   on the logarithmic curve between the measured ones, at their
//   neighbours' geometric mean; step 2 continues the slope of steps 3 to 5.
// - One channel at step 31 sets 1 V across the load, of the 5 V supply: the
//   top of the YM2149 data sheet's D/A conversion graph (tabulated on the
//   same PSG-jikkenshitsu page as 1 at step 31, -1.5 dB a step below). This
//   one figure decides how much the load compresses the mix: two channels at
//   step 31 give 1.67 times one, three give 2.14.
// Each step's conductance is the one that makes a channel alone produce its
// level, so one channel reproduces the measurements exactly.
//
// The 0.1 uF capacitor is left out: with the load it would be a low-pass
// near 1.6 kHz (higher while channels conduct); the output here is the
// voltage the pins set, unfiltered.
#pragma once

namespace sc68 {
namespace ym_dac {

constexpr int stepCount = 32;
constexpr int volumeCount = 16;

// One channel's level at each fixed volume, $F = 1 (Alive 9).
constexpr float measuredVolumes[volumeCount] = {
    0.000f, 0.005f, 0.008f, 0.012f, 0.018f, 0.024f, 0.036f, 0.048f,
    0.069f, 0.095f, 0.139f, 0.191f, 0.287f, 0.407f, 0.648f, 1.000f,
};

// One channel at step 31 across the load, as a share of the supply (1 V of 5 V).
constexpr float channelFullScale = 1.0f / 5.0f;

// The envelope step a fixed volume plays at.
constexpr int stepOfVolume(int volume) { return 2 * volume + 1; }

// Each step's conductance, in units of the load's (1 / 1 kOhm).
const float* conductances();

// The output, as a share of the supply, of pins whose conductances add up
// to `sum` (in units of the load's).
inline float loadShare(float sum) { return sum / (sum + 1.0f); }

// loadShare of three pins at steps a, b and c, their conductances summed
// in that order from 0 (the same float as working it out, without the
// division: mixes change at every sample a replay plays through a volume
// register), at stepsIndex(a, b, c).
const float* loadShares();
constexpr int stepsIndex(int a, int b, int c) { return (a * stepCount + b) * stepCount + c; }

}  // namespace ym_dac
}  // namespace sc68
