// Play times as the tools print them: "1:27", "1:02:03"; a track's length
// with what the file says of it: "3:00?" for a guess, "endless".
#pragma once
#include <cstdint>
#include <string>

#include "api68.h"

namespace tool {

// Whole seconds, the fraction dropped.
std::string playTime(std::uint64_t milliseconds);

// The same for `frames` output frames at `rate` Hz, in 64 bits.
std::string framesTime(std::uint64_t frames, unsigned rate);

// A track's length from its record, at the output rate `rate`: "1:27" when
// the file gives it; with a "?" ("3:00?") when the file gives none and the
// configured default time plays, a guess; "endless" when the file says the
// track plays for ever (api68_music_info_t's `endless`).
std::string trackLength(const api68_music_info_t& track, unsigned rate);

// What a list of lengths adds up to, shown the same way: "endless" when one
// is, a "?" when one is a guess.
struct LengthSum {
    std::uint64_t frames = 0;
    bool guessed = false;
    bool endless = false;
    void add(const api68_music_info_t& track);
    std::string text(unsigned rate) const;
};

}  // namespace tool
