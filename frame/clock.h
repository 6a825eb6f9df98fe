// The frame clock and the shared animation parameters every effect reads.
// Main thread only.
#pragma once

extern double lastClockTime;
extern double frameDelta;
extern double easeA, easeB, easeC;
extern double slowPhaseA, slowPhaseB;
extern double phaseA, phaseB, phaseC;
extern double waveA, waveB, waveC, waveD;

// Seconds from an arbitrary origin: the performance counter, or the
// millisecond tick count where there is no counter (chosen at the first call).
double clockSeconds();

// Advance the accumulators and waves by the previous frame's frameDelta.
void animationStep();

// Measure the frame: the grid's approach factors, then frameDelta, then the
// new lastClockTime, each from its own clock reading.
void clockStep();
