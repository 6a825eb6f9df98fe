// What sc68play plays, in order: the files as given, each one's tracks in
// turn from the file's default track (or only the track asked for; the tracks
// before the default are reached by moving back), rendered back to back through the one
// library instance, with no gap between tracks or files.
//
// A track plays to its end as the library says it (API68_END), or for the
// seconds asked for if that is less. A file is loaded when its first track
// is to be rendered (the one before is released); a file that does not load
// is reported once and passed over, as is a track that cannot be played.
// After the last track the list ends, or with `loop` starts again, unless
// nothing in it could be played. Moves (next or previous track or file) take
// effect at the next render.
//
// A track may start `start` seconds in, and be played again `repeat` times
// (-1: for ever) before the next one. With `shuffle` the files play in an
// order drawn from `shuffleSeed`, a new one at each pass of a loop; each
// file's tracks stay in turn. Seeking goes to a point of a track: forward
// within the track being rendered it renders on to the point, otherwise it
// starts the track again and renders up to the point; either way as fast as
// the library goes, and none of the frames passed over are heard.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api68.h"

struct PlaylistSettings {
    std::vector<std::string> files;
    int track = 0;       // 1 .. 99: only that track of each file; 0: every track
    double seconds = 0;  // the longest a track plays; 0: to its end
    bool loop = false;
    double start = 0;  // seconds into each track where it starts
    int repeat = 0;    // plays of each track after its first; -1: for ever
    bool shuffle = false;
    unsigned shuffleSeed = 0;
};

// What is playing, as the status line shows it.
struct NowPlaying {
    int file = -1;  // index in the list; -1: nothing yet
    int files = 0;
    std::string path;
    int track = 0;
    int tracks = 0;
    std::string title;
    std::string composer;
    std::string hardware;
    unsigned frequency = 0;   // replay passes a second
    long long position = 0;   // frames of the track rendered
    long long length = 0;     // frames the track plays
    bool lengthKnown = true;  // false: the file gives none, the default time plays (a guess)
    bool endless = false;     // the file says the track plays for ever (and no -s cuts it)
};

struct PlaylistEvents {
    std::function<void(const NowPlaying&)> trackStarted;  // as its first frames are rendered
    std::function<void(const std::string&)> failed;       // "FILE: what: reasons"
    std::function<void(const std::string&)> warned;       // "FILE: track N: what the library noted"
};

class Playlist {
public:
    Playlist(api68_t* instance, PlaylistSettings settings, PlaylistEvents events);

    // Writes up to `frames` stereo frames: the current track, then the
    // following ones. Fewer only when the list ends.
    int render(std::int16_t* out, int frames);

    // Moves count from the track being rendered, or from the one given to
    // countFrom just before: the track being heard, which the rendering,
    // some buffers ahead, may have left already.
    void countFrom(int file, int track);
    void nextTrack();
    void previousTrack();  // from a file's first track: the previous file's last
    void nextFile();
    void previousFile();
    // Goes to `frames` from the start of `track` of `file` (as the heard
    // track's stamp names them).
    void seek(int file, int track, long long frames);
    // Repeats from now on: -1 for ever, 0 none.
    void setRepeat(int repeat);
    int repeat() const { return settings_.repeat; }

    bool finished() const { return finished_; }
    bool anyFailed() const { return anyFailed_; }
    // The track being rendered and how far.
    const NowPlaying& playing() const { return playing_; }

private:
    struct FileState {
        bool failed = false;  // did not load, or has not the track asked for
        int tracks = 0;       // once loaded
    };
    static constexpr int lastTrack = -1;  // the position's track before the file is loaded

    bool startNext();
    bool load(int file);  // releases what the library holds first
    int firstTrack() const;
    int defaultTrack() const;  // of the loaded file, from 1
    int finalTrack(int file) const;
    void moveTo(int file, int track, int direction);
    void stepForward();
    void report(const std::string& what);
    void shuffleFiles();

    api68_t* instance_;
    PlaylistSettings settings_;
    PlaylistEvents events_;
    std::vector<FileState> states_;
    int loaded_ = -1;       // the file the library holds
    int file_ = 0;          // where the next track to start is
    int track_ = 0;         // 0: the first track
    int direction_ = 1;     // which way to pass over files that do not play
    bool active_ = false;   // a track is requested or rendering
    bool started_ = false;  // its request was applied
    long long wanted_ = 0;  // frames it plays at most
    bool finished_ = false;
    bool anyFailed_ = false;
    bool playedThisPass_ = false;
    std::vector<long long> reported_;  // file * 100 + track of tracks reported as failing
    NowPlaying playing_;
    long long skipTo_ = 0;        // frames of the track rendering passes over unheard
    long long pendingSkip_ = -1;  // the next track's skipTo_; -1: its start
    int repeatsDone_ = 0;         // of the track rendering
    bool gaveFrames_ = false;     // this play of it has given frames to hear
    unsigned shuffleDraw_ = 0;    // the passes shuffled so far
    std::vector<std::int16_t> scratch_;
};
