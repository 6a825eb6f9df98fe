// How long a track plays: its own length when its file gives one, else the
// configuration's "default_time" at the track's replay rate. The one place
// the rule is made: the end of a track in api68_render, the "skip_time" test
// of the track that follows and api68_music_info all take it from here.
#pragma once
#include <cstdint>

#include "api/config68.h"
#include "file/file68.h"

namespace sc68 {

struct TrackLength {
    std::uint64_t passes;        // replay passes: the track's frames
    std::uint64_t milliseconds;  // its length_ms (32-bit: it wraps after 49.7 days) or the default time's
    bool known;                  // the file gives it; else the default time plays, a guess
};

inline TrackLength trackLength(const Config68& config, const music& track)
{
    if (track.frames)
        return {track.frames, track.length_ms, true};
    const std::uint64_t seconds = std::uint64_t(config.defaultTime);
    return {seconds * track.frequency, seconds * 1000, false};
}

// The same length in output frames at `rate` Hz, where playing ends: passes
// / frequency seconds, rounded to the nearest frame (halves up), in 64 bits.
inline std::uint64_t framesAt(const TrackLength& length, const music& track, std::uint32_t rate)
{
    const std::uint64_t frequency = track.frequency ? track.frequency : 1;
    return (2 * length.passes * rate + frequency) / (2 * frequency);
}

}  // namespace sc68
