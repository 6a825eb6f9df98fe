// The entry routine: the start-up question, the set-up in its fixed order,
// the frame loop until Escape, and the stop.
#pragma once
#include <cstdint>

extern int32_t dialogAnswer;
extern double fadeDepth;
extern double fogDensity;
extern double frameStartTime;
extern double introStartTime;

// Runs the intro and ends the process: status 0 after Escape, -1 when the
// music cannot be started.
[[noreturn]] void runIntro(int argumentCount, char** arguments);

// The pieces of runIntro, for tests and tools that drive frames themselves.
void askStartUpQuestion();  // sets dialogAnswer; without a display, says so and ends
void prepareIntro();        // everything after the question, up to the first frame
void startUp();             // the two above
void allocateDotGrid();
bool escapePressed();
void drawFrame();               // loop steps 2 to 7: fog, clock, clear, intro or scene, clock step
void paceFrame();               // wait until more than 5.5 ms have passed since frameStartTime
bool minimumFrameTimePassed();  // more than 5.5 ms since frameStartTime
void presentFrame();            // let the GL draw the frame, wait as paceFrame does, swap
void drawScene();
void drawCurtain();
