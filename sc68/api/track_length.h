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
    std::uint64_t milliseconds;
};

inline TrackLength trackLength(const Config68& config, const music& track)
{
    if (track.frames)
        return {track.frames, track.length_ms};
    const std::uint64_t seconds = std::uint64_t(config.defaultTime);
    return {seconds * track.frequency, seconds * 1000};
}

}  // namespace sc68
