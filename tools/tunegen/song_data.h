// Turns a Score into the song block that follows the replay code: header,
// order, track table, instruments, tables, waves and the track bytes. The
// layout is the one replay.s reads (described in assets/tune/README.md).
#pragma once

#include "score.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tunegen {

constexpr int paulaClock = 3546895;  // PAL: sample rate = paulaClock / period
constexpr int minPeriod = 124;       // fastest rate Paula's DMA can fetch
constexpr int noiseBytes = 2048;     // the noise block that init generates (NOISE_BYTES)
constexpr int replayRate = 50;       // play calls per second

// Period of `note` (0 = C-0) for a 32-sample cycle at the note's pitch.
int notePeriod(int note);

struct Song {
    std::vector<std::uint8_t> bytes;
    int bars = 0;
    int loopBar = 0;
    int trackCount = 0;  // distinct tracks after merging equal ones
    double introSeconds = 0;
    double loopSeconds = 0;
};

// Checks every note the order plays (range, Paula's fastest rate) and builds
// the block; throws ScoreError naming the score line on failure.
Song buildSong(const Score& score, const std::string& fileName);

}  // namespace tunegen
