#include "play_time.h"

#include <cinttypes>
#include <cstdio>

namespace tool {

namespace {

constexpr const char* endlessText = "endless";
constexpr const char* guessMark = "?";

}  // namespace

std::string playTime(std::uint64_t milliseconds)
{
    const std::uint64_t seconds = milliseconds / 1000;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u", seconds / 3600, unsigned(seconds / 60 % 60),
                      unsigned(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", unsigned(seconds / 60), unsigned(seconds % 60));
    return text;
}

std::string framesTime(std::uint64_t frames, unsigned rate)
{
    return playTime(rate ? frames / rate * 1000 + frames % rate * 1000 / rate : 0);
}

std::string trackLength(const api68_music_info_t& track, unsigned rate)
{
    LengthSum one;
    one.add(track);
    return one.text(rate);
}

void LengthSum::add(const api68_music_info_t& track)
{
    frames += track.length_frames;
    guessed = guessed || !track.length_known;
    endless = endless || track.endless;
}

std::string LengthSum::text(unsigned rate) const
{
    if (endless)
        return endlessText;
    return framesTime(frames, rate) + (guessed ? guessMark : "");
}

}  // namespace tool
