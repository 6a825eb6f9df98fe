// What the loader's fuzz targets check of every disk loaded: each text is
// read to its end and the data touched, so that a pointer leaving the disk's
// block shows up under AddressSanitizer, and the records' invariants hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "file/file68.h"

inline std::size_t touch(const char* text) { return text ? std::strlen(text) : 0; }

inline void checkDisk(const sc68::disk& loaded)
{
    if (loaded.music_count < 1 || loaded.music_count > sc68::musicLimit)
        __builtin_trap();
    if (loaded.default_music < 0 || loaded.default_music >= loaded.music_count || !loaded.name)
        __builtin_trap();
    std::uint32_t start = 0;
    volatile std::size_t sink = touch(loaded.name);
    for (int i = 0; i < loaded.music_count; ++i) {
        const sc68::music& track = loaded.musics[i];
        if (!track.data || !track.name || !track.author || !track.composer)
            __builtin_trap();
        if (track.frequency == 0 || track.load_address == 0 || track.hardware == 0)
            __builtin_trap();
        if (track.start_ms != start)
            __builtin_trap();
        start += track.length_ms;
        sink = sink + touch(track.name) + touch(track.author) + touch(track.composer) + touch(track.replay);
        if (track.data_size)
            sink = sink + track.data[0] + track.data[track.data_size - 1];
    }
    if (start != loaded.length_ms)
        __builtin_trap();
}
