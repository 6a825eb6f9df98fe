// The library's configuration: a few numbers kept between runs in the text
// file "config.txt", one "key=value" a line ('#' starts a comment line).
//
// Reading never fails: each key that cannot be read (missing, malformed, out
// of range, a file that is not there or not text) keeps its default. Only the
// file's first longestConfigFile bytes are read: a larger file (a mistake, or
// 4 GiB of junk) costs no more than that, its line cut at the bound is not
// read, and the rest is ignored. A line longer than longestConfigLine is
// skipped whole, never read in part.
//
// Writing goes to a temporary file beside the file, flock()ed while it is
// written, which is renamed over the old one: a crash leaves either the old
// file or the new one. When "config.txt" is a symbolic link, the file it
// leads to is the one replaced. A temporary file a killed write left behind
// ("config.txt.sc68-" and six letters or digits, a small regular file of our
// user, untouched for a minute and locked by nobody) is removed by the next
// write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zr_version.h"

namespace sc68 {

struct Config68 {
    std::int64_t version;
    std::int64_t samplingRate;  // output rate, Hz
    std::int64_t amigaBlend;    // 65536ths of the other side mixed into each side of Amiga music
    std::int64_t forceTrack;    // the track loading requests (0: the disk's default track)
    std::int64_t skipTime;      // seconds: tracks shorter are passed over when the next one starts by itself
    std::int64_t defaultTime;   // seconds of play for a music without a length
    std::int64_t totalTime;     // seconds of music played, over all runs
};

struct ConfigKey {
    const char* name;
    std::int64_t Config68::*field;
    std::int64_t fallback;
    std::int64_t lowest;
    std::int64_t highest;
};

constexpr std::int64_t libraryVersion = zr::versionNumber;  // written as "version"
constexpr std::int64_t longestTime = 24 * 60 * 60;

// Every key, in the file's order, with its default and the values it takes.
constexpr ConfigKey configKeys[] = {
    {"version", &Config68::version, libraryVersion, 0, INT32_MAX},
    {"sampling_rate", &Config68::samplingRate, 44100, 8000, 192000},
    {"amiga_blend", &Config68::amigaBlend, 20480, 0, 65536},
    {"force_track", &Config68::forceTrack, 1, 0, 99},
    {"skip_time", &Config68::skipTime, 0, 0, longestTime},
    {"default_time", &Config68::defaultTime, 180, 1, longestTime},
    {"total_time", &Config68::totalTime, 0, 0, INT64_MAX / 2},
};

// The key of that name (which must be one of the table's).
constexpr const ConfigKey& configKey(std::string_view name)
{
    for (const ConfigKey& key : configKeys)
        if (name == key.name)
            return key;
    return configKeys[0];
}

constexpr const char* configFileName = "config.txt";
constexpr std::size_t longestConfigLine = 4096;  // bytes, line end not included
// Bytes of the file read at most. The file written is about 130 bytes; the
// bound leaves room for any file a person writes with long comments, and is
// read in about a millisecond.
constexpr std::size_t longestConfigFile = std::size_t(2) << 20;

Config68 defaultConfig();

// What reading the file met besides its keys.
struct ConfigReading {
    std::uint32_t skippedLines = 0;  // lines too long to read
    bool cut = false;                // the file is longer than longestConfigFile: the rest was ignored
};

// Reads `directory`/config.txt over `config`. False when there is no
// directory or no readable regular file (`config` is left alone then).
// `reading`, if given, receives what the reading met.
bool readConfig(Config68& config, const char* directory, ConfigReading* reading = nullptr);

// Writes `config` as `directory`/config.txt, creating the directory (its
// last level) when it is missing. False, with a message in the error list,
// on failure; the old file is then untouched.
bool writeConfig(const Config68& config, const char* directory);

// Parses one file's text over `config` (exposed for tests and fuzzing).
// Returns the count of lines too long to read.
std::uint32_t parseConfig(Config68& config, const char* text, std::size_t size);

}  // namespace sc68
