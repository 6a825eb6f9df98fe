// api68_render: applies track requests, runs replay passes and hands their
// frames out, and moves on to the next track when one ends.
#include <algorithm>
#include <cstring>

#include "api/instance68.h"
#include "core/alloc68.h"
#include "core/error68.h"
#include "file/file68.h"

using namespace sc68;

namespace {

std::uint64_t passesOf(const api68_t* instance, const music& track)
{
    if (track.frames)
        return track.frames;
    return std::uint64_t(instance->config.defaultTime) * track.frequency;
}

// The track that follows `track` by itself: the next one, passing over those
// shorter than "skip_time"; 0 after the last.
int trackAfter(const api68_t* instance, int track)
{
    const disk& loaded = *instance->loaded;
    std::uint64_t shortest = std::uint64_t(instance->config.skipTime) * 1000;
    for (int next = track + 1; next <= loaded.music_count; ++next) {
        const music& candidate = loaded.musics[next - 1];
        std::uint64_t length = candidate.frames ? candidate.length_ms : std::uint64_t(instance->config.defaultTime) * 1000;
        if (length >= shortest)
            return next;
    }
    return 0;
}

void stopPlaying(api68_t* instance)
{
    instance->track = 0;
    instance->passCount = instance->passHanded = 0;
}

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
    Request request = instance->request;
    instance->request = Request::none;
    stopPlaying(instance);
    if (request == Request::stop) {
        sc68::debugMessage(instance, "api68: stopped");
        return API68_CHANGE | API68_STOPPED;
    }
    int track = instance->requestedTrack;
    const music& chosen = instance->loaded->musics[track - 1];
    MachineSettings settings{instance->samplingRate, std::uint32_t(instance->config.amigaBlend)};
    if (!instance->machine.start(chosen, settings) || !reservePassFrames(instance, instance->machine.passFrames())) {
        recordError("track [%d] cannot be played", track);
        return -1;
    }
    instance->track = track;
    instance->trackPasses = passesOf(instance, chosen);
    sc68::debugMessage(instance, "api68: track %d started, %llu passes", track,
                       static_cast<unsigned long long>(instance->trackPasses));
    return API68_CHANGE;
}

}  // namespace

extern "C" int api68_render_counted(api68_t* instance, void* buffer, int frames, int* written)
{
    int count = 0;
    if (written)
        *written = 0;
    if (!instance || frames < 0 || !buffer)
        return -1;
    if (!instance->loaded) {
        recordError("no disk loaded");
        return -1;
    }
    auto* out = static_cast<std::int16_t*>(buffer);
    int status = 0;
    while (count < frames) {
        if (instance->request != Request::none) {
            int applied = applyRequest(instance);
            status = applied < 0 ? -1 : status | applied;
            break;
        }
        if (!instance->track) {
            std::memset(out + 2 * count, 0, std::size_t(frames - count) * 2 * sizeof(std::int16_t));
            count = frames;
            status |= API68_IDLE;
            break;
        }
        if (instance->passHanded == instance->passCount) {
            instance->passCount = std::uint32_t(instance->machine.runPass(instance->passFrames));
            instance->passHanded = 0;
        }
        std::uint32_t take = std::min<std::uint32_t>(std::uint32_t(frames - count), instance->passCount - instance->passHanded);
        std::memcpy(out + 2 * count, instance->passFrames + 2 * instance->passHanded, take * 2 * sizeof(std::int16_t));
        count += int(take);
        instance->passHanded += take;
        instance->framesPlayed += take;
        if (instance->passHanded == instance->passCount && instance->machine.passesDone() >= instance->trackPasses) {
            status |= API68_END;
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

extern "C" int api68_render(api68_t* instance, void* buffer, int frames)
{
    return api68_render_counted(instance, buffer, frames, nullptr);
}
