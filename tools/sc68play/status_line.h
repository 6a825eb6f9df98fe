// What sc68play prints about the track playing: the status line a terminal
// shows (redrawn in place) and the line each track gets when the output is
// not a terminal. Texts from the files are escaped.
#pragma once
#include <string>

#include "playlist.h"

// "[1/2] tune.sc68  track 1/3  Title - Composer  0:12 / 3:00 [####------]  50 Hz, Amiga (Paula)",
// fitted into `columns` columns: the title is shortened first, then the
// progress bar and the replay rate and hardware give way. A length that is
// a guess (the default time) shows as "3:00?"; an endless track shows
// "0:12 / endless" and no progress bar.
std::string statusLine(const NowPlaying& playing, unsigned rate, bool paused, int columns);

// "tune.sc68: track 1/3: Title - Composer (3:00, 50 Hz, Amiga (Paula))".
std::string trackLine(const NowPlaying& playing, unsigned rate);
