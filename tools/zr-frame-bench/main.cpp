// zr-frame-bench [-n|--frames N] [-s|--scene-seconds S]
//
// Opens the intro's 800 x 600 window, as the answer Yes does, and prints:
// - start-up: the time from the answer to the start-up question to the first
//   presented frame (the music's first two buffers, the font, the dot grid,
//   the window and GL context, the logo's texture and mipmaps, one frame),
//   with the largest of those steps on their own;
// - memory: the peak resident memory after S (30) seconds of the scene, and
//   what holds the memory resident at that moment (0 leaves this out);
// - speed: N (1200) frames of the intro's own frame loop drawing the scene
//   from its start (the curtain, the dot grid forming its first page and
//   holding it, every effect), and N frames of a bare loop that draws the
//   same geometry from vertex arrays recorded from those frames, with no work
//   of its own on the CPU and no pacing wait. The two take turns every 30
//   frames, so that both meet the same load from elsewhere on the machine;
//   the reference draws the middle frame of the scene's turn before it, and
//   the intro's clock stands still meanwhile. For each loop: frames per
//   second and the main thread's CPU time per frame; then the ratio of the
//   two frame rates.
// The sound goes to SDL's dummy driver unless SDL_AUDIODRIVER names another.
// Escape (or closing the window) ends the run early.
#include "gl_recording.h"
#include "process_figures.h"
#include "start_up_steps.h"

#include "command_line.h"
#include "cpu_time.h"
#include "printable_text.h"

#include "display/display.h"
#include "effects/dot_grid.h"
#include "effects/text_pages.h"
#include "frame/clock.h"
#include "frame/main_sequence.h"
#include "music/music_player.h"
#include "platform/crt_random.h"
#include "platform/gl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr long defaultFrames = 1200;
constexpr long longestRun = 1000000;
constexpr int blockFrames = 30;
constexpr double defaultSceneSeconds = 30.0;
constexpr double longestScene = 3600.0;
constexpr double introSeconds = 5.0;  // the logo's time before the scene
constexpr size_t mappingsShown = 6;

struct BenchOptions {
    long frames = defaultFrames;
    double sceneSeconds = defaultSceneSeconds;
};

struct LoopFigures {
    int frames = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;      // the main thread's, whole loop
    double drawingSeconds = 0;  // of which in drawFrame (the scene loop only)
    int pageFormedAt = -1;      // the frame on which the first page stood formed

    double framesPerSecond() const { return frames / wallSeconds; }
    double cpuMillisecondsPerFrame(double seconds) const { return 1000.0 * seconds / frames; }
};

enum OptionId { framesOption, sceneSecondsOption };

constexpr tool::Option options[] = {
    {framesOption, 'n', "frames", "N", "frames of each timed loop, 1 to 1000000 (default 1200)"},
    {sceneSecondsOption, 's', "scene-seconds", "S",
     "seconds of the scene before the memory figure, at most 3600; 0 for none (default 30)"},
};

constexpr tool::Tool description = {
    "zr-frame-bench",
    "[OPTIONS]",
    "Times the intro's start-up, measures its memory after S seconds of the scene, and\n"
    "compares its frame loop with a bare loop drawing the same geometry.",
    options,
    "It opens the intro's 800 x 600 window (under xvfb-run -a without a display). The\n"
    "two loops take turns every 30 frames; for each it prints frames per second and\n"
    "the main thread's CPU time per frame, then the ratio of the two frame rates.\n"
    "The sound goes to SDL's dummy driver unless SDL_AUDIODRIVER names another.\n"
    "Escape (or closing the window) ends the run early.\n",
};

int readSettings(int argc, char** argv, BenchOptions& settings)
{
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options) {
        switch (given.option->id) {
        case framesOption:
            if (!tool::readInteger(given.value, 1, longestRun, settings.frames))
                return tool::badValue(description, given, "a number of frames from 1 to 1000000");
            break;
        case sceneSecondsOption:
            if (std::strcmp(given.value, "0") == 0)
                settings.sceneSeconds = 0;
            else if (!tool::readSeconds(given.value, longestScene, settings.sceneSeconds))
                return tool::badValue(description, given, "a length in seconds (0 to 3600)");
            break;
        default: break;
        }
    }
    if (!line.operands.empty())
        return tool::usageError(description, "unexpected argument '%s'", tool::printable(line.operands[0]).c_str());
    return tool::keepGoing;
}

void stopOnEscape()
{
    if (!escapePressed())
        return;
    std::printf("stopped by Escape\n");
    stopMusic();
    std::exit(0);
}

// Start-up as the intro runs it after the answer Yes, and its first frame.
void timeStartUp()
{
    // The question's message box brings up the display before it is
    // answered; so does this, outside the time.
    GetSystemMetrics(SM_CXSCREEN);
    double start = wallSeconds();
    dialogAnswer = IDYES;
    prepareIntro();
    double prepared = wallSeconds();
    drawFrame();
    presentFrame();
    double presented = wallSeconds();
    const double setUp = 1000 * (prepared - start);
    const StartUpSteps& steps = startUpSteps;
    std::printf("start-up: %.1f ms from the answer to the first presented frame\n"
                "  music %.1f ms, display %.1f ms, logo texture %.1f ms, the rest of the set-up "
                "%.1f ms, first frame %.1f ms\n",
                1000 * (presented - start), steps.music, steps.display, steps.logoTexture,
                setUp - steps.music - steps.display - steps.logoTexture, 1000 * (presented - prepared));
}

// The intro's frame loop until `seconds` of the scene have passed.
void runScene(double seconds)
{
    while (clockSeconds() - introStartTime < introSeconds + seconds) {
        stopOnEscape();
        drawFrame();
        presentFrame();
    }
}

void printMemory(double sceneSeconds)
{
    MemoryUse use = readMemoryUse(mappingsShown);
    std::printf("memory: peak resident %.1f MB after %g s of the scene; resident now %.1f MB, "
                "most of it in\n",
                use.peakMegabytes, sceneSeconds, use.residentMegabytes);
    for (const MappingUse& mapping : use.largest)
        std::printf("  %7.1f MB  %s\n", mapping.megabytes, mapping.name.c_str());
}

// The scene from its beginning, the same every time: the curtain closed, the
// first page to form from the random numbers the intro starts with, the
// clock as before the first frame, the logo's time already over.
void restartScene()
{
    crtSrand(1);
    pageLineBase = 0;
    resetDotGrid();
    layTextPage();
    fadeDepth = 0.0;
    frameDelta = 0.0;
    lastClockTime = clockSeconds();
    introStartTime = clockSeconds() - introSeconds - 0.001;
}

// The scene's clock stands still while the reference draws: every time the
// intro keeps moves on by the reference's time.
void holdSceneClock(double seconds)
{
    lastClockTime += seconds;
    introStartTime += seconds;
    pageHoldUntil += seconds;
}

// The two loops in turns of blockFrames frames, so that both meet the same
// load from elsewhere on the machine: the intro's frames, the middle one of
// each turn recorded (the scene's load changes steadily while the page
// forms: the middle frame stands for the whole turn), then the reference
// drawing that recorded frame as often.
void compareLoops(int frames, LoopFigures& scene, LoopFigures& reference, RecordedFrame& recorded)
{
    restartScene();
    for (int done = 0; done < frames; done += blockFrames) {
        const int count = std::min(blockFrames, frames - done);
        const int recordedAt = count / 2;
        glFinish();
        double wallStart = wallSeconds(), cpuStart = tool::threadCpuSeconds();
        for (int i = 0; i < count; ++i) {
            stopOnEscape();
            double drawStart = tool::threadCpuSeconds();
            if (i == recordedAt)
                startRecording(&recorded);
            drawFrame();
            if (i == recordedAt)
                stopRecording();
            scene.drawingSeconds += tool::threadCpuSeconds() - drawStart;
            if (pageFormed == 1 && scene.pageFormedAt < 0)
                scene.pageFormedAt = done + i;
            presentFrame();
        }
        glFinish();
        scene.wallSeconds += wallSeconds() - wallStart;
        scene.cpuSeconds += tool::threadCpuSeconds() - cpuStart;

        const double held = clockSeconds();
        wallStart = wallSeconds();
        cpuStart = tool::threadCpuSeconds();
        for (int i = 0; i < count; ++i) {
            stopOnEscape();
            replayFrame(recorded);
            SwapBuffers(windowDC);
        }
        glFinish();
        reference.wallSeconds += wallSeconds() - wallStart;
        reference.cpuSeconds += tool::threadCpuSeconds() - cpuStart;
        holdSceneClock(clockSeconds() - held);
    }
    scene.frames = reference.frames = frames;
}

void printLoop(const char* name, const LoopFigures& figures, bool withDrawing)
{
    std::printf("%-32s %5d frames  %6.1f fps  main thread CPU %.2f ms a frame", name, figures.frames,
                figures.framesPerSecond(), figures.cpuMillisecondsPerFrame(figures.cpuSeconds));
    if (withDrawing)
        std::printf(" (drawing %.2f ms)", figures.cpuMillisecondsPerFrame(figures.drawingSeconds));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    BenchOptions options;
    if (int status = readSettings(argc, argv, options); status != tool::keepGoing)
        return status;
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    timeStartUp();
    std::printf("display: %d x %d, %s, %u processors\n", viewWidth, viewHeight,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), std::thread::hardware_concurrency());
    if (options.sceneSeconds > 0) {
        runScene(options.sceneSeconds);
        printMemory(options.sceneSeconds);
    }

    LoopFigures scene, reference;
    RecordedFrame recorded;
    compareLoops(int(options.frames), scene, reference, recorded);
    printLoop("scene loop (the intro's frames)", scene, true);
    if (scene.pageFormedAt >= 0)
        std::printf("  the first page stood formed from frame %d\n", scene.pageFormedAt);
    printLoop("reference loop (vertex arrays)", reference, false);
    std::printf("  the reference draws %zu vertices in %zu draws a frame (the last one recorded)\n",
                recordedVertices(recorded), recordedDraws(recorded));
    std::printf("ratio scene / reference: %.3f\n", scene.framesPerSecond() / reference.framesPerSecond());

    stopMusic();
    return 0;
}
