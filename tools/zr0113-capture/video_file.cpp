#include "video_file.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* videoQuality = "23";  // x264's constant rate factor
constexpr const char* audioBitRate = "160k";

}  // namespace

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

bool muxMp4(const std::string& ffmpeg, const std::string& framePattern, int fps, const std::string& wavPath,
            const std::string& mp4Path)
{
    // The frames are exactly those of this capture (earlier ones were
    // removed) and the sound lasts exactly as long: every one of both goes
    // in. A frame count given to ffmpeg (-frames:v) would end the whole
    // output at that count of video frames, cutting off the sound the
    // encoders still held (about a second of it).
    const std::string rate = std::to_string(fps);
    std::vector<std::string> arguments = {
        ffmpeg, "-y",         "-hide_banner", "-loglevel",  "error",   "-framerate", rate,
        "-i",   framePattern, "-i",           wavPath,      "-c:v",    "libx264",    "-preset",
        "slow", "-crf",       videoQuality,   "-pix_fmt",   "yuv420p", "-c:a",       "aac",
        "-b:a", audioBitRate, "-movflags",    "+faststart", mp4Path,
    };
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, ffmpeg.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
