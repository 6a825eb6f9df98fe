// api68_render: applies track requests, runs replay passes and hands their
// frames out, and moves on to the next track when one ends.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "api/instance68.h"
#include "api/track_length.h"
#include "core/alloc68.h"
#include "core/error68.h"
#include "file/file68.h"

using namespace sc68;

namespace {

// The track that follows `track` by itself: the next one, passing over those
// shorter than "skip_time"; 0 after the last.
int trackAfter(const api68_t* instance, int track)
{
    // skip_time is in seconds, and a music's frequency is passes per second. For example,
    // skip_time 10 at 50 Hz needs 500 passes, so a 400-pass track is passed over. With skip_time
    // 0, the next track is always taken. A result of 0 makes render queue a stop.
    const disk& loaded = *instance->loaded;
    const std::uint64_t shortest = std::uint64_t(instance->config.skipTime);
    for (int next = track + 1; next <= loaded.music_count; ++next) {
        const music& candidate = loaded.musics[next - 1];
        if (trackLength(instance->config, candidate).passes >= shortest * candidate.frequency)
            return next;
    }
    return 0;
}

// Both tables are indexed by the enum's value, so their order must follow Routine and ReplayFault.
constexpr const char* routineNames[] = {"init", "play", "exit", "interrupt"};
constexpr const char* faultNames[] = {"address error",          "illegal instruction",
                                      "privilege violation",    "line A opcode",
                                      "line F opcode",          "double fault (processor halted)",
                                      "did not return in time", "STE register written on an ST"};

// What the track's code ran into since the last look, once per kind: into
// the error list and to the debug handler. Playing goes on.
void reportFaults(api68_t* instance)
{
    // Each fault taken from the machine is both recorded as an error and passed to the debug
    // handler. A pass number is given only for play and interrupt routines. Addresses are shown to
    // 24 bits.
    ReplayFault kind;
    FaultRecord record;
    while (instance->machine.nextFault(kind, record)) {
        char where[64] = "";
        if (record.routine == Routine::play || record.routine == Routine::interrupt)
            std::snprintf(where, sizeof where, ", first in pass %llu", static_cast<unsigned long long>(record.pass));
        char message[errorMessageLimit];
        if (kind == ReplayFault::missingRegister)
            std::snprintf(message, sizeof message,
                          "replay warning: %s ($%06X, %s) in the %s routine%s: nothing changes on an ST; "
                          "the STE plays it",
                          faultNames[int(kind)], record.address & 0xFFFFFF,
                          StBoard::steOnlyRegister(record.address) ? StBoard::steOnlyRegister(record.address)
                                                                   : "STE only",
                          routineNames[int(record.routine)], where);
        else if (kind == ReplayFault::overrun)
            std::snprintf(message, sizeof message, "replay fault: %s routine at $%06X %s%s",
                          routineNames[int(record.routine)], record.pc, faultNames[int(kind)], where);
        else if (kind == ReplayFault::addressError)
            std::snprintf(message, sizeof message, "replay fault: %s at $%06X (access to $%06X) in the %s routine%s",
                          faultNames[int(kind)], record.pc, record.address & 0xFFFFFF,
                          routineNames[int(record.routine)], where);
        else
            std::snprintf(message, sizeof message, "replay fault: %s at $%06X in the %s routine%s",
                          faultNames[int(kind)], record.pc, routineNames[int(record.routine)], where);
        recordError("%s", message);
        sc68::debugMessage(instance, "api68: %s", message);
    }
}

// The buffer only grows. The old block is freed before the new one is asked for, so a failure
// leaves a null buffer with capacity 0, never a stale size. Frames are stereo 16-bit: 882 frames
// take 3528 bytes.
bool reservePassFrames(api68_t* instance, std::uint32_t frames)
{
    if (frames <= instance->passCapacity)
        return true;
    free68(instance->passFrames);
    instance->passCapacity = 0;
    instance->passFrames = static_cast<std::int16_t*>(alloc68(std::size_t(frames) * 2 * sizeof(std::int16_t)));
    if (!instance->passFrames)
        return false;
    instance->passCapacity = frames;
    return true;
}

// Applies the pending request: the status flags it gives, or -1 when the
// track cannot be started (nothing plays then).
int applyRequest(api68_t* instance)
{
    // The request is cleared first, so a start that fails is not tried again on every render call.
    Request request = instance->request;
    instance->request = Request::none;
    // Any playing track is stopped, whether the request is a stop or a new start.
    stopPlaying(instance);
    if (request == Request::stop) {
        sc68::debugMessage(instance, "api68: stopped");
        return API68_CHANGE | API68_STOPPED;
    }
    // Every setter keeps requestedTrack in 1 .. tracks when it queues a start, so it indexes the
    // disk directly.
    int track = instance->requestedTrack;
    const music& chosen = instance->loaded->musics[track - 1];
    MachineSettings settings{instance->samplingRate, std::uint32_t(instance->config.amigaBlend)};
    // On failure track stays 0, so following render calls write silence and report API68_IDLE.
    if (!instance->machine.start(chosen, settings) || !reservePassFrames(instance, instance->machine.passFrames())) {
        recordError("track [%d] cannot be played", track);
        return -1;
    }
    // This reports faults the init routine ran into.
    reportFaults(instance);
    instance->track = track;
    const TrackLength length = trackLength(instance->config, chosen);
    instance->trackPasses = length.passes;
    instance->trackFrames = framesAt(length, chosen, instance->samplingRate);
    instance->trackHanded = 0;
    sc68::debugMessage(instance, "api68: track %d started, %llu passes", track,
                       static_cast<unsigned long long>(instance->trackPasses));
    return API68_CHANGE;
}

}  // namespace

// The exit routine runs only when a track plays. Resetting the pass counters keeps the old pass's
// frames from being handed out after a stop or a new start.
void sc68::stopPlaying(api68_t* instance)
{
    if (instance->track) {
        instance->machine.stop();
        reportFaults(instance);
    }
    instance->track = 0;
    instance->passCount = instance->passHanded = 0;
}

extern "C" int api68_render_counted(api68_t* instance, void* buffer, int frames, int* written)
{
    int count = 0;
    if (written)
        *written = 0;
    if (!instance || frames < 0 || !buffer)
        return -1;
    InstanceCall call(instance);
    if (!instance->loaded) {
        recordError("no disk loaded");
        return -1;
    }
    auto* out = static_cast<std::int16_t*>(buffer);
    int status = 0;
    // Each frame is two interleaved 16-bit samples, left then right.
    while (count < frames) {
        // Once a request is applied, the call returns early with fewer frames, so the caller sees
        // API68_CHANGE before the new track's frames. If a track ended earlier in the same call,
        // END and CHANGE come together.
        if (instance->request != Request::none) {
            int applied = applyRequest(instance);
            // A failed start turns the status into -1, even though written still counts the frames
            // copied before it.
            status = applied < 0 ? -1 : status | applied;
            break;
        }
        if (!instance->track) {
            std::memset(out + 2 * count, 0, std::size_t(frames - count) * 2 * sizeof(std::int16_t));
            count = frames;
            status |= API68_IDLE;
            break;
        }
        // A new pass runs only when every frame of the last one has been handed out.
        if (instance->passHanded == instance->passCount) {
            instance->passCount = std::uint32_t(instance->machine.runPass(instance->passFrames));
            instance->passHanded = 0;
            reportFaults(instance);
        }
        // The track ends at its length, which may fall before its last pass's end.
        const std::uint64_t left = instance->trackFrames - instance->trackHanded;
        // Frames taken are the smallest of: the room left, the pass's unhanded frames and the
        // track's remaining frames. For example, with 1000 wanted, 882 in the pass and 300 left in
        // the track, 300 are taken and the track ends.
        std::uint32_t take = std::min<std::uint32_t>(std::uint32_t(frames - count),
                                                     instance->passCount - instance->passHanded);
        take = std::uint32_t(std::min<std::uint64_t>(take, left));
        std::memcpy(out + 2 * count, instance->passFrames + 2 * instance->passHanded, take * 2 * sizeof(std::int16_t));
        count += int(take);
        instance->passHanded += take;
        instance->trackHanded += take;
        instance->framesPlayed += take;
        // The track also ends when the machine has run all its passes and the last pass is used
        // up, even if the rounded frame count is not reached yet.
        const bool lastPassDone = instance->passHanded == instance->passCount &&
                                  instance->machine.passesDone() >= instance->trackPasses;
        if (instance->trackHanded == instance->trackFrames || lastPassDone) {
            status |= API68_END;
            // The next track, or a stop after the last, is queued. The loop's next turn applies it
            // in this same call.
            int next = trackAfter(instance, instance->track);
            instance->request = next ? Request::start : Request::stop;
            instance->requestedTrack = next;
            sc68::debugMessage(instance, "api68: track %d ended", instance->track);
        }
    }
    if (written)
        *written = count;
    return status;
}

// Same as api68_render_counted, without the count of frames written.
extern "C" int api68_render(api68_t* instance, void* buffer, int frames)
{
    return api68_render_counted(instance, buffer, frames, nullptr);
}
