#include "frame_files.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "printable_text.h"

namespace {

constexpr std::string_view namePrefix = "frame";
constexpr std::string_view nameSuffix = ".png";

std::string frameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", frame);
    return name;
}

// Whether framePath gives this name for some frame: "frame00042.png" and
// "frame123456.png", not "frame42.png", "frame000042.png" nor "Frame00042.png".
bool isFrameName(const std::string& name)
{
    if (name.size() <= namePrefix.size() + nameSuffix.size() || !name.starts_with(namePrefix) ||
        !name.ends_with(nameSuffix))
        return false;
    const std::string digits = name.substr(namePrefix.size(), name.size() - namePrefix.size() - nameSuffix.size());
    long frame = 0;
    return tool::readInteger(digits.c_str(), 0, INT_MAX, frame) && frameName(int(frame)) == name;
}

}  // namespace

std::string framePath(const std::string& directory, int frame) { return directory + "/" + frameName(frame); }

int removeEarlierFrames(const std::string& directory, std::string& problem)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> frames;
    fs::directory_iterator entry(directory, error), end;
    for (; !error && entry != end; entry.increment(error))
        if (isFrameName(entry->path().filename().string()) && !entry->is_directory(error))
            frames.push_back(entry->path());
    for (size_t i = 0; !error && i < frames.size(); ++i)
        fs::remove(frames[i], error);
    if (!error)
        return int(frames.size());
    problem = "cannot remove the frames of an earlier capture from " + tool::printable(directory) + ": " +
              error.message();
    return -1;
}
