#include "music/music_player.h"

int startMusic(const void*, int32_t, int32_t) { return 1; }
void resumeMusic() {}
void stopMusic() {}
