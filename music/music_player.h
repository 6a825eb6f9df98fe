// The music player: the tune rendered by the music library and streamed to the
// wave-output device in two alternating quarter-second buffers.
#pragma once
#include <cstdint>

// kind 0: source is an SC68 file in memory of `length` bytes; otherwise a file name.
int startMusic(const void* source, int32_t length, int32_t kind);
void resumeMusic();
void stopMusic();
