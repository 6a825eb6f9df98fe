#include "frame/main_sequence.h"

#include "assets/assets.h"
#include "display/display.h"
#include "display/intro_plane.h"
#include "display/logo.h"
#include "effects/checkerboard.h"
#include "effects/cube_cluster.h"
#include "effects/dot_grid.h"
#include "effects/overlay_bands.h"
#include "effects/text_pages.h"
#include "frame/clock.h"
#include "frame/console_pause.h"
#include "music/music_player.h"
#include "platform/gl.h"

#include <cstdio>
#include <cstdlib>

int32_t dialogAnswer = 0;
double fadeDepth = 0.0;
double fogDensity = 1.0;
double frameStartTime = 0.0;
double introStartTime = 0.0;

namespace {

constexpr const char* startUpQuestion = "QUARVELIN Cracktro By Lumenhaze+Vardo\r\r> RUN IN WINDOWED MODE 800 X 600? <";
constexpr const char* startUpCaption = "  -- QUARVELIN PRESENTS NEW STUFF --";

constexpr double introSeconds = 5.0;
constexpr double minimumFrameSeconds = 0.0055;
constexpr double curtainEndDepth = 10.0;

GridReals newGridReals() { return new double[gridColumns + 1][gridRows + 1](); }
GridIntegers newGridIntegers() { return new int32_t[gridColumns + 1][gridRows + 1](); }

[[noreturn]] void failMusicStart()
{
    std::fputs("Error loading song...\n", stdout);
    std::fflush(stdout);
    pauseForConsoleKey(3000);
    std::exit(-1);
}

}  // namespace

void allocateDotGrid()
{
    dotHomeX = newGridReals();
    dotHomeY = newGridReals();
    dotHomeZ = newGridReals();
    textMatrix = newGridReals();
    dotX = newGridReals();
    dotY = newGridReals();
    dotZ = newGridReals();
    dotDriftSpeed = newGridReals();
    dotLaunched = newGridIntegers();
    dotLaunchDelay = newGridIntegers();
}

void askStartUpQuestion()
{
    dialogAnswer = MessageBoxA(nullptr, startUpQuestion, startUpCaption, MB_YESNO);
    if (dialogAnswer == 0)  // the box could not be shown: there is no display
        failDisplay("cannot ask the start-up question");
}

void prepareIntro()
{
    if (startMusic(tuneFile, int32_t(tuneFileSize), 0) == 0)
        failMusicStart();
    loadFont();
    if (dialogAnswer == IDYES)
        fullScreen = 0;
    allocateDotGrid();
    resetDotGrid();
    openDisplay();
    decodeLogo();
    placeLogo();
    createLogoTexture();
    textLineCount = textRecordCount;
    for (int line = 1; line <= textRecordCount; ++line)
        textLines[line] = textRecords[line - 1];
    resumeMusic();
    layTextPage();
    lastClockTime = clockSeconds();
    introStartTime = clockSeconds();
    introDistance = 10.0;
}

void startUp()
{
    askStartUpQuestion();
    prepareIntro();
}

bool escapePressed()
{
    // Only "down now and pressed since the last poll" ends the program.
    return uint16_t(GetAsyncKeyState(VK_ESCAPE)) == 0x8001;
}

void drawCurtain()
{
    glColor3f(0.0f, 0.0f, 0.0f);
    fadeDepth = fadeDepth + frameDelta / 3.0;
    glTranslatef(0.0f, float(-fadeDepth), float(-fadeDepth));
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}

void drawScene()
{
    glClearColor(0.3f, 0.2f, 0.1f, 0.0f);
    glPushMatrix();
    drawCheckerboard(170.0);
    drawCheckerboard(110.0);
    drawCubeCluster();
    drawOverlayBands();
    drawDotGrid();
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    if (fadeDepth < curtainEndDepth)
        drawCurtain();
    glEnable(GL_DEPTH_TEST);
}

void drawFrame()
{
    glFogf(GL_FOG_DENSITY, float(fogDensity));
    frameStartTime = clockSeconds();
    animationStep();
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double elapsed = clockSeconds() - introStartTime;
    if (elapsed > introSeconds)
        drawScene();
    else
        drawIntroPlane();
    clockStep();
}

bool minimumFrameTimePassed() { return clockSeconds() - frameStartTime > minimumFrameSeconds; }

void paceFrame()
{
    // Spin on the clock: no sleep, no yield.
    while (!minimumFrameTimePassed()) {
    }
}

void presentFrame()
{
    // The GL draws the frame before the wait, not during it: the swap would
    // wait for the drawing anyway, and a software renderer then has every
    // processor to itself instead of sharing them with the spinning wait,
    // which only spins out what is left of the minimum frame time.
    glFinish();
    paceFrame();
    SwapBuffers(windowDC);
}

void runIntro(int, char**)
{
    startUp();
    while (!escapePressed()) {
        drawFrame();
        presentFrame();
    }
    stopMusic();
    std::exit(0);
}
