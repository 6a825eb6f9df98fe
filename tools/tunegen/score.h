// The tune's score: waves, instruments, tracks, sections and the order, as
// read from the text format described in assets/tune/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tunegen {

constexpr int channelCount = 4;
constexpr int noteCount = 96;  // C-0 .. B-7

// A failure in the score, reported as "<file>:<line>: <message>".
class ScoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Wave {
    std::string name;
    bool noise = false;                // the replay's generated noise block
    std::vector<std::int8_t> samples;  // one cycle, even length
    int line = 0;
};

// Envelope and modulation values as the replay keeps them: volumes times 256.
struct Instrument {
    std::string name;
    int wave = -1;
    int switchWave = -1;  // wave after switchTick ticks (-1: none)
    int switchTick = 0;
    int transpose = 0;
    int peak = 64 * 256;
    int attack = 0;
    int decay = 0;
    int sustain = 64 * 256;
    int release = 64 * 256;
    int vibratoDelay = 0;
    int vibratoSpeed = 0;
    int vibratoDepth = 0;
    int drop = 0;
    int glide = 0;
    char hit = 0;      // single-letter shorthand in tracks
    int hitNote = -1;  // the note that shorthand plays
    int line = 0;
};

// One row of a track: commands that take effect at the row, then what the
// row does.
struct Row {
    enum class Kind { hold, note, glide, release };
    std::optional<int> instrument;
    std::optional<int> arpeggio;  // xy: semitones x and y above the note
    std::optional<int> volume;    // channel volume 0..64
    Kind kind = Kind::hold;
    int note = 0;
    int line = 0;
};

struct Track {
    std::string name;
    std::vector<Row> rows;
    int line = 0;
};

struct TrackRef {
    int track = -1;  // -1: an empty bar for that channel
    int transpose = 0;
};

struct Bar {
    std::array<TrackRef, channelCount> tracks;
    int line = 0;
};

struct Section {
    std::string name;
    std::vector<Bar> bars;
    int line = 0;
};

struct Score {
    std::string title;
    std::string composer;
    int speed = 6;
    int rowsPerBar = 16;
    std::array<std::string, channelCount> channelNames{"0", "1", "2", "3"};
    std::vector<Wave> waves;
    std::vector<Instrument> instruments;
    std::vector<Track> tracks;
    std::vector<Section> sections;
    std::vector<int> order;  // sections, in playing order
    int loopStart = 0;       // index into order where playing returns
    int orderLine = 0;
};

// Parses the score text; `fileName` only names the file in messages.
Score parseScore(const std::string& text, const std::string& fileName);

// "C-4" -> 48, "A#2" -> 34; nullopt if the text is no note.
std::optional<int> parseNote(const std::string& text);
std::string noteName(int note);

}  // namespace tunegen
