// zr0113-capture [--seconds S] [--fps F] [--size WxH] [--out DIR] [--mp4 FILE]
//
// Records the intro: S (30) seconds of its frames as numbered PNG files
// DIR/frame00000.png... (DIR: "capture") at F (60) frames a second and
// W x H (800 x 600) pixels, and the sound those frames cover as
// DIR/sound.wav; with --mp4, ffmpeg then makes an H.264 + AAC video of them.
// The frames of an earlier capture into DIR go first, so that none is left
// behind the new ones for a "frame%05d.png" pattern to pick up. S is refused
// when its sound would not fit a WAV file's 32-bit sizes (about 6.7 hours).
//
// It runs the intro's own start-up, answered Yes, and its own frame loop on
// the platform's manual clock, which stands still while a frame is drawn and
// moves on by exactly 1/F between frames, so the pacing wait never spins.
// The music player plays through a recording wave device (recorded_wave_out.h)
// that the capture moves on by the frame's share of the sound after each
// frame: the first buffers, the refills and the restart at the tune's end
// happen exactly as in the intro, at the same points of the sound. Drawing is
// off screen with Mesa's software renderer, unless SDL_VIDEODRIVER or
// LIBGL_ALWAYS_SOFTWARE say otherwise. The same arguments give the same
// files, byte for byte.
#include "frame_files.h"
#include "png_file.h"
#include "recorded_wave_out.h"
#include "video_file.h"

#include "display/display.h"
#include "frame/main_sequence.h"
#include "music/music_player.h"
#include "platform/extensions.h"
#include "platform/gl.h"

#include "command_line.h"
#include "printable_text.h"
#include "wav_writer.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double defaultSeconds = 30.0;
constexpr long defaultFps = 60;
constexpr long defaultWidth = 800;
constexpr long defaultHeight = 600;
constexpr const char* defaultDirectory = "capture";
// The pacing wait lets a frame go after 5.5 ms: more than 180 frames a
// second would make it spin on the standing clock.
constexpr long highestFps = 180;
constexpr long smallestSide = 16;
constexpr long largestSide = 4096;
constexpr double longestSeconds = 24 * 3600;
// Seconds between progress reports: rewritten in place on a terminal, a line
// each in a log.
constexpr double terminalProgressInterval = 0.25;
constexpr double logProgressInterval = 5.0;

// The intro's sound: what a length is checked against, and what the wave
// device plays when it was never opened. sound.wav holds 16-bit stereo.
constexpr WAVEFORMATEX introFormat{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

struct CaptureOptions {
    double seconds = defaultSeconds;
    long fps = defaultFps;
    long width = defaultWidth;
    long height = defaultHeight;
    std::string directory = defaultDirectory;
    std::string mp4;
};

enum OptionId { secondsOption, fpsOption, sizeOption, outOption, mp4Option };

constexpr tool::Option options[] = {
    {secondsOption, 's', "seconds", "S", "length of the capture (\"90\", \"1.5\", \"1:30\"; default 30)"},
    {fpsOption, 'f', "fps", "F", "frames a second, a whole number from 1 to 180 (default 60)"},
    {sizeOption, 0, "size", "WxH", "picture size, each side 16 to 4096 (default 800x600)"},
    {outOption, 'o', "out", "DIR", "where the frames and sound.wav go (default capture)"},
    {mp4Option, 0, "mp4", "FILE", "also an H.264 + AAC video of them (needs ffmpeg)"},
};

constexpr tool::Tool description = {
    "zr0113-capture",
    "[OPTIONS]",
    "Records the intro as PNG frames, DIR/frame00000.png, DIR/frame00001.png, ..., and\n"
    "the sound those frames cover, DIR/sound.wav.",
    options,
    "Frames an earlier capture left in DIR (files named frameNNNNN.png) are removed\n"
    "first; other files there stay. The intro draws off screen (no display needed);\n"
    "a WAV file holds at most 24347 s of its sound. The same arguments give the same\n"
    "files, byte for byte.\n",
};

// "800x600": each side from smallestSide to largestSide.
bool readSize(const char* text, long& width, long& height)
{
    const char* times = std::strchr(text, 'x');
    if (!times)
        return false;
    const std::string widthText(text, times);
    return tool::readInteger(widthText.c_str(), smallestSide, largestSide, width) &&
           tool::readInteger(times + 1, smallestSide, largestSide, height);
}

// Sound frames from the start to the start of video frame `frame`.
int64_t soundFramesBefore(int64_t frame, uint32_t rate, int fps) { return frame * rate / fps; }

int frameCount(const CaptureOptions& options)
{
    return std::max(1, int(std::lround(options.seconds * double(options.fps))));
}

int readSettings(int argc, char** argv, CaptureOptions& settings)
{
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    std::string secondsGiven;  // "--seconds 90000", for a length too long
    for (const tool::GivenOption& given : line.options) {
        switch (given.option->id) {
        case secondsOption:
            if (!tool::readSeconds(given.value, longestSeconds, settings.seconds))
                return tool::badValue(description, given, "a length in seconds (above 0, at most 86400)");
            secondsGiven = given.spelling + " " + given.value;
            break;
        case fpsOption:
            if (!tool::readInteger(given.value, 1, highestFps, settings.fps))
                return tool::badValue(description, given, "a frame rate, a whole number from 1 to 180");
            break;
        case sizeOption:
            if (!readSize(given.value, settings.width, settings.height))
                return tool::badValue(description, given, "a size WxH, each side from 16 to 4096");
            break;
        case outOption: settings.directory = given.value; break;
        case mp4Option: settings.mp4 = given.value; break;
        default: break;
        }
    }
    if (!line.operands.empty())
        return tool::usageError(description, "unexpected argument '%s'", tool::printable(line.operands[0]).c_str());
    if (!settings.mp4.empty() && (settings.width % 2 != 0 || settings.height % 2 != 0))
        return tool::usageError(description, "an H.264 video needs an even width and height");
    // A WAVE file's sizes are 32-bit.
    const uint32_t rate = introFormat.nSamplesPerSec;
    const int64_t soundFrames = soundFramesBefore(frameCount(settings), rate, int(settings.fps));
    if (const std::string tooLong = WavWriter::tooLong(uint64_t(soundFrames), rate); !tooLong.empty())
        return tool::usageError(description, "%s: %s; capture less", tool::printable(secondsGiven).c_str(),
                                tooLong.c_str());
    return tool::keepGoing;
}

// The back buffer, rows top first.
void readFrame(int width, int height, std::vector<uint8_t>& rows, std::vector<uint8_t>& scratch)
{
    const size_t rowBytes = size_t(width) * 3;
    scratch.resize(rowBytes * size_t(height));
    rows.resize(scratch.size());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, scratch.data());
    for (int y = 0; y < height; ++y)
        std::memcpy(&rows[rowBytes * size_t(y)], &scratch[rowBytes * size_t(height - 1 - y)], rowBytes);
}

class Progress {
public:
    explicit Progress(int total) : total_(total), start_(now()), last_(start_) {}

    void frameDone(int done)
    {
        const double time = now();
        const double interval = interactive_ ? terminalProgressInterval : logProgressInterval;
        if (done < total_ && time - last_ < interval)
            return;
        last_ = time;
        const double rate = done / std::max(time - start_, 1e-9);
        std::fprintf(stderr, "%sframe %d/%d, %.1f frames/s, %.0f s left%s", interactive_ ? "\r" : "", done, total_,
                     rate, (total_ - done) / rate, interactive_ ? "   " : "\n");
        if (done == total_ && interactive_)
            std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    static double now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    int total_;
    double start_, last_;
    bool interactive_ = isatty(STDERR_FILENO) != 0;
};

}  // namespace

int main(int argc, char** argv)
{
    CaptureOptions options;
    if (int status = readSettings(argc, argv, options); status != tool::keepGoing)
        return status;
    const std::string directory = tool::printable(options.directory);
    std::string ffmpeg;
    if (!options.mp4.empty() && (ffmpeg = findProgram("ffmpeg")).empty())
        return tool::failure(description, "--mp4 needs ffmpeg, which is not on PATH (Debian package ffmpeg); "
                                          "without --mp4 the frames and the sound are still written");
    std::error_code error;
    std::filesystem::create_directories(options.directory, error);
    if (error)
        return tool::failure(description, "cannot make %s: %s", directory.c_str(), error.message().c_str());
    std::string problem;
    const int removed = removeEarlierFrames(options.directory, problem);
    if (removed < 0)
        return tool::failure(description, "%s", problem.c_str());
    if (removed > 0)
        std::printf("removed %d frames of an earlier capture from %s\n", removed, directory.c_str());

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const int fps = int(options.fps);
    const int width = int(options.width), height = int(options.height);
    useManualClock(true, fps);  // the counter counts frames
    setManualClock(0, 0);
    viewWidth = width;
    viewHeight = height;
    dialogAnswer = IDYES;
    prepareIntro();

    const WAVEFORMATEX& format = playedWaveFormat() ? *playedWaveFormat() : introFormat;
    if (format.nChannels != introFormat.nChannels || format.wBitsPerSample != introFormat.wBitsPerSample)
        return tool::failure(description, "the intro plays %u-bit sound in %u channels; sound.wav holds 16-bit stereo",
                             unsigned(format.wBitsPerSample), unsigned(format.nChannels));
    const int frames = frameCount(options);
    const std::string wavPath = options.directory + "/sound.wav";
    WavWriter wav;
    if (!wav.open(wavPath, format.nSamplesPerSec, uint64_t(soundFramesBefore(frames, format.nSamplesPerSec, fps))))
        return tool::failure(description, "%s: %s", tool::printable(wavPath).c_str(), wav.reason().c_str());

    std::vector<uint8_t> rows, scratch;
    std::vector<int16_t> sound;  // left, right
    Progress progress(frames);
    for (int frame = 0; frame < frames; ++frame) {
        drawFrame();
        readFrame(width, height, rows, scratch);
        const std::string png = framePath(options.directory, frame);
        if (!writePng(png, width, height, rows.data()))
            return tool::failure(description, "cannot write %s", tool::printable(png).c_str());
        setManualClock(frame + 1, 0);
        presentFrame();
        const int64_t soundFrames = soundFramesBefore(frame + 1, format.nSamplesPerSec, fps) -
                                    soundFramesBefore(frame, format.nSamplesPerSec, fps);
        sound.resize(size_t(soundFrames) * 2);
        playWave(reinterpret_cast<uint8_t*>(sound.data()), uint32_t(soundFrames) * format.nBlockAlign);
        if (!wav.write(sound.data(), uint32_t(soundFrames)))
            return tool::failure(description, "%s: %s", tool::printable(wavPath).c_str(), wav.reason().c_str());
        progress.frameDone(frame + 1);
    }
    stopMusic();
    if (!wav.close())
        return tool::failure(description, "%s: %s", tool::printable(wavPath).c_str(), wav.reason().c_str());
    std::printf("%d frames of %d x %d at %d a second and %.3f s of sound in %s\n", frames, width, height, fps,
                double(wav.frames()) / format.nSamplesPerSec, directory.c_str());

    if (!options.mp4.empty()) {
        if (!muxMp4(ffmpeg, options.directory + "/frame%05d.png", fps, wavPath, options.mp4))
            return tool::failure(description, "ffmpeg could not make %s", tool::printable(options.mp4).c_str());
        std::printf("video: %s\n", tool::printable(options.mp4).c_str());
    }
    return tool::exitSuccess;
}
