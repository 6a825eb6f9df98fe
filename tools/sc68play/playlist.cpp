/*
 * Turns a position in the list into frames. Moves only change file_, track_ and direction_ through
 * moveTo and clear active_, so they take effect at the next render. When no track is active,
 * render calls startNext, which loads the file, passes over failures and starts the track in the
 * library. render then pulls frames, sending those before skipTo_ into scratch_ unheard. At a
 * track's end it repeats the track or steps forward. states_ is kept parallel to settings_.files,
 * including when shuffling.
 */
#include "playlist.h"

#include <algorithm>
#include <climits>
#include <random>
#include <utility>

#include "library_messages.h"
#include "printable_text.h"

namespace {

// 4096 frames use 8192 samples of scratch.
constexpr int skipBlock = 4096;  // frames rendered at a time while passing over

}  // namespace

Playlist::Playlist(api68_t* instance, PlaylistSettings settings, PlaylistEvents events)
    : instance_(instance), settings_(std::move(settings)), events_(std::move(events)), states_(settings_.files.size())
{
    // An empty list is finished from the start, so render returns 0 at once.
    finished_ = settings_.files.empty();
    track_ = firstTrack();
    playing_.files = int(settings_.files.size());
    if (settings_.shuffle)
        shuffleFiles();
}

// The files in a new order, the same for the same seed and pass (a
// generator of the standard's own definition, the same on every system).
void Playlist::shuffleFiles()
{
    // Seeding with the seed plus the pass count gives a new order on each loop pass that is still
    // reproducible for a given seed.
    std::mt19937 draw(settings_.shuffleSeed + shuffleDraw_++);
    // The swap partner is drawn from 0 .. i-1. With 3 files, the third swaps with one of indexes
    // 0..2, then the second with 0..1.
    for (std::size_t i = settings_.files.size(); i > 1; --i) {
        const std::size_t other = std::size_t(draw() % i);
        std::swap(settings_.files[i - 1], settings_.files[other]);
        // Swapping both arrays together keeps each file's failed mark and track count with it.
        std::swap(states_[i - 1], states_[other]);
    }
    loaded_ = -1;  // the index it had may name another file now
}

// A setting of 0 means every track, so the first is track 1.
int Playlist::firstTrack() const { return settings_.track ? settings_.track : 1; }

int Playlist::defaultTrack() const
{
    api68_music_info_t info{};
    // Reads the info for track 1 and falls back to 1 if the call fails or gives a value below 1.
    return api68_music_info(instance_, &info, 1) == 0 && info.default_track >= 1 ? info.default_track : 1;
}

int Playlist::finalTrack(int file) const
{
    // An out-of-range file gives 0, so stepForward's test fails and it moves on to the next file.
    if (file < 0 || file >= int(states_.size()))
        return 0;
    // With -t, the asked track is both the first and the final one, so each file plays only it.
    return settings_.track ? settings_.track : states_[std::size_t(file)].tracks;
}

void Playlist::report(const std::string& what)
{
    // Set even without a listener, because it decides the exit status.
    anyFailed_ = true;
    if (events_.failed)
        events_.failed(what);
}

bool Playlist::load(int file)
{
    if (loaded_ == file)
        return true;
    // A track count of 0 or more is taken to mean something is loaded.
    if (api68_tracks(instance_) >= 0)
        api68_unload(instance_);  // whatever the library holds
    // Cleared before loading, so a failed load leaves no file marked as held.
    loaded_ = -1;
    FileState& state = states_[std::size_t(file)];
    const std::string& path = settings_.files[std::size_t(file)];
    if (api68_load_path(instance_, path.c_str()) != 0) {
        state.failed = true;
        report(tool::loadFailure(path, instance_));
        return false;
    }
    loaded_ = file;
    state.tracks = api68_tracks(instance_);
    // With -t 5 and a file of 3 tracks, the file is marked failed and is then passed over on every
    // later pass as well.
    if (settings_.track > state.tracks) {
        state.failed = true;
        report(tool::printable(path) + ": no track " + std::to_string(settings_.track) + " (it has " +
               std::to_string(state.tracks) + ")");
        return false;
    }
    return true;
}

void Playlist::moveTo(int file, int track, int direction)
{
    // A move starts a new play, so the repeat count restarts and any pending seek is dropped.
    repeatsDone_ = 0;
    pendingSkip_ = -1;
    file_ = file;
    track_ = track;
    direction_ = direction;
    // With active_ false, the next render calls startNext for the new position.
    active_ = false;
    finished_ = false;
}

void Playlist::stepForward()
{
    // lastTrack is not yet resolved to a number. On track 3 of 3, the next step goes to the next
    // file's first track.
    if (track_ != lastTrack && track_ < finalTrack(file_))
        moveTo(file_, track_ + 1, 1);
    else
        moveTo(file_ + 1, firstTrack(), 1);
}

void Playlist::countFrom(int file, int track)
{
    // Ignores a stamp of "nothing yet" (file -1) or a bad index, keeping the current position.
    if (file < 0 || file >= int(states_.size()) || track < 1)
        return;
    file_ = file;
    track_ = track;
}

void Playlist::nextTrack() { stepForward(); }

void Playlist::seek(int file, int track, long long frames)
{
    frames = std::max(frames, 0LL);
    // A forward seek within the active track only raises skipTo_. From 441000 to 661500 frames at
    // 44100 Hz, render passes over 220500 frames unheard.
    if (active_ && playing_.file == file && playing_.track == track && frames >= playing_.position) {
        skipTo_ = frames;  // on from here
        return;
    }
    if (file < 0 || file >= int(states_.size()) || track < 1)
        return;
    // moveTo zeroes the repeat count; it is restored so that a seek does not count as a new play.
    const int repeats = repeatsDone_;
    moveTo(file, track, 1);
    repeatsDone_ = repeats;  // the same play of the track, from elsewhere
    // startNext uses this as the new track's skipTo_ in place of the start point.
    pendingSkip_ = frames;
}

void Playlist::setRepeat(int repeat)
{
    settings_.repeat = repeat;
    repeatsDone_ = 0;
}

void Playlist::previousTrack()
{
    // Track 3 goes to track 2. Track 1 of file 2 goes to file 1's lastTrack, which startNext
    // resolves once that file is loaded.
    if (track_ > firstTrack())
        moveTo(file_, track_ - 1, -1);
    else if (file_ > 0)
        moveTo(file_ - 1, lastTrack, -1);
    else
        moveTo(file_, track_, 1);  // the first of all: from its start again
}

void Playlist::nextFile() { moveTo(file_ + 1, firstTrack(), 1); }

// From the first file, this restarts its first track going forward.
void Playlist::previousFile() { moveTo(std::max(file_ - 1, 0), firstTrack(), file_ > 0 ? -1 : 1); }

bool Playlist::startNext()
{
    const int files = int(states_.size());
    for (;;) {
        // Reached after passing backwards over failing files beyond the list's start.
        if (file_ < 0)
            moveTo(0, firstTrack(), 1);  // passed over everything before: go on forwards
        if (file_ >= files) {
            // Looping needs something to have played this pass; otherwise a list where every file
            // fails would cycle for ever.
            if (!settings_.loop || !playedThisPass_) {
                finished_ = true;
                return false;
            }
            playedThisPass_ = false;
            if (settings_.shuffle)
                shuffleFiles();
            moveTo(0, firstTrack(), 1);
        }
        // Computed before load, because load changes loaded_.
        const bool entering = loaded_ != file_;
        if (states_[std::size_t(file_)].failed || !load(file_)) {
            // Files that fail are passed over the way the move went: forward into the next file's
            // first track, or back into the previous file's last.
            moveTo(file_ + direction_, direction_ > 0 ? firstTrack() : lastTrack, direction_);
            continue;
        }
        // A file is entered at its default track only when moving forward to track 1 without -t;
        // moving back reaches the tracks before the default.
        if (track_ == lastTrack)
            track_ = finalTrack(file_);
        else if (entering && !settings_.track && direction_ > 0 && track_ == 1)
            track_ = defaultTrack();  // a file is entered at its default track
        if (api68_play(instance_, track_) != 0) {
            report(tool::withReasons(tool::printable(settings_.files[std::size_t(file_)]) + ": no track " +
                                         std::to_string(track_),
                                     instance_));
            // A failing track steps forward whatever direction_ is.
            stepForward();
            continue;
        }
        break;
    }

    api68_music_info_t info{};
    api68_music_info(instance_, &info, track_);
    const unsigned rate = api68_sampling_rate(instance_);
    const long long ownLength = static_cast<long long>(info.length_frames);
    // --start 30 at 44100 Hz gives 1323000 frames.
    const long long startFrames = static_cast<long long>(settings_.start * rate);
    // The -s length counts from the start point. With --start 30 and -s 60, the cap is 3969000
    // frames.
    const long long cap = startFrames + static_cast<long long>(settings_.seconds * rate);
    // The cap sets the shown length only if it comes before the track's own end, or if the track
    // is endless.
    const bool capped = settings_.seconds > 0 && (cap < ownLength || info.endless);
    // LLONG_MAX means the track plays until the library ends it.
    wanted_ = settings_.seconds > 0 ? cap : LLONG_MAX;
    skipTo_ = pendingSkip_ >= 0 ? pendingSkip_ : startFrames;
    pendingSkip_ = -1;
    gaveFrames_ = false;
    active_ = true;
    // started_ stays false until the library reports API68_CHANGE for this track.
    started_ = false;

    playing_.file = file_;
    playing_.path = settings_.files[std::size_t(file_)];
    playing_.track = track_;
    playing_.tracks = info.tracks;
    playing_.title = info.title ? info.title : "";
    // The composer falls back to the author, then to an empty string.
    playing_.composer = info.composer ? info.composer : info.author ? info.author : "";
    playing_.hardware = info.hardware_name ? info.hardware_name : "";
    playing_.frequency = info.frequency;
    playing_.position = 0;
    playing_.length = capped ? cap : ownLength;
    playing_.lengthKnown = capped || info.length_known;
    playing_.endless = !capped && info.endless;
    if (events_.trackStarted)
        events_.trackStarted(playing_);
    return true;
}

int Playlist::render(std::int16_t* out, int frames)
{
    int filled = 0;
    while (filled < frames && !finished_) {
        if (!active_ && !startNext())
            break;
        // Frames before skipTo_ go into the scratch buffer, unheard.
        const bool skipping = playing_.position < skipTo_;
        if (skipping && scratch_.empty())
            scratch_.resize(2 * skipBlock);
        // While skipping, the request goes up to one block and stops at skipTo_. Otherwise it
        // fills what remains of out.
        const long long room = skipping ? std::min<long long>(skipBlock, skipTo_ - playing_.position) : frames - filled;
        // Never crosses the cap: with wanted_ 100, position 90 and room 4096, it asks for 10.
        const int ask = int(std::min<long long>(room, wanted_ - playing_.position));
        int written = 0;
        // out is indexed by 2 × filled because each frame is two samples.
        int status = api68_render_counted(instance_, skipping ? scratch_.data() : out + 2 * filled, ask, &written);
        if (status == -1 && started_) {
            // The track ended in this call and the library could not start
            // the one it requested next by itself: our track is done; the next
            // is requested anew below, and tells its own failure.
            tool::libraryReasons(instance_);
            status = API68_END;
        }
        if (status == -1) {
            // Tracks go up to 99, so file × 100 + track is different for each pair: file 2, track
            // 5 gives 205.
            const long long key = playing_.file * 100LL + playing_.track;
            const std::string what = tool::printable(playing_.path) + ": track " + std::to_string(playing_.track) +
                                     " cannot be played";
            // Each failing track is reported once; on later attempts its reasons are read and
            // dropped.
            if (std::find(reported_.begin(), reported_.end(), key) == reported_.end()) {
                reported_.push_back(key);
                report(tool::withReasons(what, instance_));
            } else {
                tool::libraryReasons(instance_);  // said already
            }
            stepForward();
            continue;
        }
        // Library notes are read even with no listener, so they do not pile up.
        for (const std::string& note : tool::libraryNotes(instance_))
            if (events_.warned)
                events_.warned(tool::printable(playing_.path) + ": track " + std::to_string(playing_.track) + ": " +
                               note);
        if (!skipping)
            filled += written;
        gaveFrames_ = gaveFrames_ || (!skipping && written > 0);
        playing_.position += written;
        playedThisPass_ = playedThisPass_ || written > 0;
        const bool changed = (status & API68_CHANGE) != 0;
        // A second API68_CHANGE after the first means the library has moved on to another track,
        // so this one is over.
        const bool over = (status & API68_END) || playing_.position >= wanted_ || (changed && started_);
        // Updated after over is computed, so the first change, which is this track starting, does
        // not end it.
        started_ = started_ || changed;
        // A track that gave nothing is not played again: it would never end.
        const bool again = settings_.repeat < 0 || repeatsDone_ < settings_.repeat;
        // A track that gave no frames is never repeated, because it would never end.
        if (over && again && gaveFrames_) {
            const int repeats = repeatsDone_ + 1;  // the track again, from where tracks start
            // Restarts the track with pendingSkip_ at -1, so it begins again at the --start point.
            moveTo(file_, track_, direction_);
            repeatsDone_ = repeats;
        } else if (over) {
            stepForward();  // the track's end: what follows belongs to the next
        }
    }
    return filled;
}
