#include "file/disk_block.h"

#include <cmath>

#include "core/alloc68.h"
#include "core/error68.h"

namespace sc68 {
namespace {

constexpr const char* unknownText = "???";

// a × b / c on the 32-bit values in double precision, truncated toward zero;
// the result keeps its low 32 bits.
std::uint32_t scaled(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    double exact = std::trunc(double(a) * double(b) / double(c));
    return std::uint32_t(std::uint64_t(exact));
}

// The passes decide where they are given; else the seconds. A length of
// endlessSeconds or more is "for ever" (only a "TI" of 0xFFFFFFFF, or
// 0xFFFFFFFF passes at 1 Hz, reach it).
void completeTiming(music& track)
{
    if (track.frames != 0) {
        track.length_ms = scaled(track.frames, 1000, track.frequency);
        track.endless = track.frames / track.frequency >= endlessSeconds;
    } else {
        track.frames = scaled(track.length_ms, track.frequency, 1000);
    }
}

// Texts and data a music takes over when its own chunk is absent.
void inherit(music& track, const music* previous, const disk& loaded)
{
    if (!track.name)
        track.name = previous ? previous->name : loaded.name;
    if (!track.author)
        track.author = previous ? previous->author : unknownText;
    if (!track.composer)
        track.composer = previous && previous->composer ? previous->composer : track.author;
    if (!track.data && previous) {
        track.data = previous->data;
        track.data_size = previous->data_size;
    }
}

}  // namespace

disk* allocateDisk(std::size_t bodySize)
{
    if (bodySize > SIZE_MAX - sizeof(disk) - bodyPadding)
        return nullptr;
    return static_cast<disk*>(calloc68(sizeof(disk) + bodySize + bodyPadding));
}

std::uint8_t* diskBody(disk* loaded) { return reinterpret_cast<std::uint8_t*>(loaded + 1); }

bool validateDisk(disk& loaded)
{
    if (loaded.music_count <= 0) {
        recordError("No music defined");
        return false;
    }
    if (loaded.default_music < 0 || loaded.default_music >= loaded.music_count)
        loaded.default_music = 0;
    if (!loaded.name)
        loaded.name = unknownText;
    loaded.length_ms = 0;
    loaded.hardware = 0;

    for (int i = 0; i < loaded.music_count; ++i) {
        music& track = loaded.musics[i];
        if (track.load_address == 0)
            track.load_address = defaultLoadAddress;
        if (track.frequency == 0)
            track.frequency = defaultFrequency;
        completeTiming(track);
        track.start_ms = loaded.length_ms;
        loaded.length_ms += track.length_ms;
        if (track.hardware == 0)
            track.hardware = hardwareAtariSt;
        if (!track.modelReason) {
            // An SC68 file names its hardware in its "TY" chunk.
            const bool ste = track.hardware & hardwareSteDma;
            track.model = ste ? AtariModel::ste : AtariModel::st;
            track.modelReason = ste ? "the file names STE DMA sound" : "the file names the YM-2149 only";
        }
        loaded.hardware |= track.hardware;
        inherit(track, i > 0 ? &loaded.musics[i - 1] : nullptr, loaded);
        if (!track.data) {
            recordError("music #%d as no data", i);
            return false;
        }
    }
    return true;
}

}  // namespace sc68
